// A stand-in hsapi.dll, the HotSync manager's control library, for the wizard's tests: it only
// records what it is told.
#include "StandInLog.h"

#include <string>

extern "C" int WINAPI HsSetAppStatus(int status, unsigned long flags);

int WINAPI HsSetAppStatus(int status, unsigned long flags) {
  handheld_standin::Record("HsSetAppStatus status=" + std::to_string(status) +
                           " flags=" + std::to_string(flags));
  return handheld_standin::ShouldFail("HsSetAppStatus") ? -1 : 0;
}
