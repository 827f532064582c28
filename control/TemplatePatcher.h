// Registering the control installs the macro that makes every opened document verify itself:
// the normal template patcher, started from the system folder.
#pragma once

#include <windows.h>

namespace marlin::control {

// Starts "<system folder>\normpatch.exe" without arguments and without waiting for it. The
// program is named by its full path, as the application and quoted on the command line, so that
// no other program can be started in its place. False when it could not be started.
bool StartTemplatePatcher();

}  // namespace marlin::control
