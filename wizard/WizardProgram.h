// One run of the signature wizard: start-up, the sheet (or the viewer), shutdown.
#pragma once

#include "CommandLine.h"
#include "WizardData.h"

namespace wizard {

// Marks that a wizard runs; a second one refuses to start.
constexpr char kInstanceMutexName[] = "Lumeda Signature Wizard is running";

// The command line's services: the handheld checks, input files and the signature file viewer.
class WizardStartServices : public StartServices {
 public:
  bool HandheldApplicationInstalled(Handheld device) override;
  bool FindDeliveredSignature(Handheld device, WizardData& data) override;
  bool LoadInputFile(const char* path, WizardData& data) override;
  int RunViewer(const char* path) override;
};

class WizardProgram {
 public:
  // Runs the wizard for `commandLine` (the text after the program name) and gives the exit code.
  int Run(const char* commandLine, StartServices& services);

  const WizardData& Data() const { return data_; }

 private:
  WizardData data_;
};

}  // namespace wizard
