#include "ControlModule.h"

#include <marlin/Settings.h>

namespace marlin::control {
namespace {

std::string& InstallPathText() {
  static std::string path;
  return path;
}

}  // namespace

void ControlModule::ReadInstallPath() {
  marlin::GetSettingString("InstallPath", &InstallPathText());
}

const std::string& ControlModule::InstallPath() { return InstallPathText(); }

ToolkitBinding& ControlModule::Toolkit() {
  static ToolkitBinding binding;
  return binding;
}

void ControlModule::Shutdown() {
  Toolkit().UnloadToolkit();
  UninitMarlinTk();
}

}  // namespace marlin::control
