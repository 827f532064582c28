// Early returns on failed HRESULTs, so that a sequence of COM calls reads as a sequence.
#pragma once

#include <windows.h>

// Returns the HRESULT of `expression` from the calling function when it is a failure.
#define MARLIN_RETURN_IF_FAILED(expression)    \
  do {                                         \
    const HRESULT marlin_hr_ = (expression);   \
    if (FAILED(marlin_hr_)) return marlin_hr_; \
  } while (false)

namespace marlin {

// The HRESULT of the calling thread's last Win32 error; E_FAIL when there is none to report.
inline HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace marlin
