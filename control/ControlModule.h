// What the controls of the module share for the module's lifetime.
#pragma once

#include "ToolkitBinding.h"

#include <string>

namespace marlin::control {

class ControlModule {
 public:
  ControlModule() = delete;

  // Reads the installation folder ("InstallPath" of the settings) when a control is made; the
  // content extraction writes its timing log there.
  static void ReadInstallPath();
  static const std::string& InstallPath();

  // MarlinTk.dll, bound by the first signing run and kept until the module shuts down.
  static ToolkitBinding& Toolkit();

  // The module is about to go: frees the toolkit DLL and the compiled-in toolkit's CryptoAPI
  // binding. No control may be alive.
  static void Shutdown();
};

}  // namespace marlin::control
