// The user's choice of signature file and its password, made in the toolkit's dialog.
#pragma once

#include <windows.h>

namespace marlin::control {

struct SignatureChoice {
  // The dialog takes 260 characters of file name but asks for a path buffer of 520 bytes.
  static constexpr int kPathCapacity = 260;
  static constexpr int kPasswordCapacity = 260;

  SignatureChoice() = default;
  SignatureChoice(const SignatureChoice&) = delete;
  SignatureChoice& operator=(const SignatureChoice&) = delete;
  ~SignatureChoice() { SecureZeroMemory(password, sizeof password); }

  char path[2 * kPathCapacity] = {};
  char password[kPasswordCapacity] = {};
};

// Shows the toolkit's signature-file dialog over `parent`, starting with the file used last (and
// its password when it was remembered) or else the signature-file folder. On confirmation the
// choice is filled in and remembered for the next time: true. False when the toolkit cannot be
// loaded (after telling the user) or the user cancels.
bool ChooseSignatureFile(HWND parent, SignatureChoice* choice);

}  // namespace marlin::control
