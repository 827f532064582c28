// The demo's one shortcut for late-bound calls: the object a call returned.
#pragma once

#include <marlin/Automation.h>
#include <marlin/ComPtr.h>

namespace demo {

inline marlin::ComPtr<IDispatch> Object(const marlin::CallResult& result) {
  return result.value.AsObject();
}

}  // namespace demo
