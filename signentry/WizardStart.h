// Starting the signature wizard of the installation.
#pragma once

namespace marlin::signentry {

// Starts "<InstallPath>\SigWizard.exe" and does not wait for it. False when the installation
// folder is not known or the program cannot be started.
bool StartSignatureWizard();

}  // namespace marlin::signentry
