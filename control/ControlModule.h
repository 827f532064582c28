// What the controls of the module share for the module's lifetime.
#pragma once

#include <string>

namespace marlin::control {

class ControlModule {
 public:
  ControlModule() = delete;

  // Reads the installation folder ("InstallPath" of the settings) when a control is made; the
  // content extraction writes its timing log there.
  static void ReadInstallPath();
  static const std::string& InstallPath();
};

}  // namespace marlin::control
