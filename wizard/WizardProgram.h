// One run of the signature wizard: start-up, the sheet (or the viewer), shutdown.
#pragma once

#include "CommandLine.h"
#include "WizardData.h"

namespace wizard {

// Marks that a wizard runs; a second one refuses to start.
constexpr char kInstanceMutexName[] = "Lumeda Signature Wizard is running";

// The command line's services as far as this wizard offers them: input files and the signature
// file viewer, but no handheld software yet (its checks answer "not installed").
class WizardStartServices : public StartServices {
 public:
  bool HandheldApplicationInstalled(Handheld) override { return false; }
  bool FindDeliveredSignature(Handheld, WizardData&) override { return false; }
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
