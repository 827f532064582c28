#include "WizardStart.h"

#include <marlin/AnsiText.h>
#include <marlin/Settings.h>
#include <marlin/StartProgram.h>

#include <string>

namespace marlin::signentry {

bool StartSignatureWizard() {
  std::string folder;
  if (!GetSettingString("InstallPath", &folder) || folder.empty()) return false;
  // Settings are ANSI; the path may hold any character of the user's code page.
  return StartProgram(WideFromAnsi(folder + "\\SigWizard.exe"));
}

}  // namespace marlin::signentry
