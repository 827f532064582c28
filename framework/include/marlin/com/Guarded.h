// COM methods report failures as HRESULTs: nothing thrown may cross an interface.
#pragma once

#include <windows.h>

#include <new>

namespace marlin::com {

// Runs `body` (which returns an HRESULT) and turns what it throws into a result: E_OUTOFMEMORY
// for a failed allocation, E_UNEXPECTED for anything else.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace marlin::com
