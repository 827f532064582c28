// The result of a sequence of steps that all run even when one fails: the first failure.
#pragma once

#include <windows.h>

namespace marlin::com {

class FirstFailure {
 public:
  void Keep(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(result_)) result_ = hr;
  }
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_ = S_OK;
};

}  // namespace marlin::com
