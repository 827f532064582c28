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

}  // namespace marlin::control
