// SigWizard.exe: creates a user's personal signature file.
#include "WizardProgram.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  wizard::WizardStartServices services;
  static wizard::WizardProgram program;
  return program.Run(commandLine, services);
}
