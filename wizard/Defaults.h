// What the wizard proposes before the user types anything, and what it remembers afterwards.
#pragma once

#include <windows.h>

namespace wizard {

struct WizardData;

// The installation folder ("InstallPath", without a trailing backslash) is read into buffers of
// this size.
constexpr DWORD kInstallPathSize = 261;

// The user name, when none is known yet: the name given at Office setup, else the Windows account.
void FillDefaultUserName(WizardData& data);

// The remembered signature folder and file, and when there is no file yet, a file named after the
// user in that folder.
void FillDefaultSignatureFile(WizardData& data);

// The installation folder from the settings key; false when it cannot be read.
bool ReadInstallPath(char (&path)[kInstallPathSize]);

// Remembers the folder and the file just saved in the settings key, which is never created here.
void RememberSignatureFile(const WizardData& data);

}  // namespace wizard
