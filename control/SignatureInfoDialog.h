// The Signature Information dialog: whether the document is as it was signed, who signed it and
// when, and the way to the signer's certificate.
#pragma once

#include <certinfo/ModalDialog.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace marlin::control {

// Who signed and when, as the dialog shows them.
struct SignerFacts {
  std::string name = "Unknown";
  std::string date = "Unknown";
};

// The name block Verify fills: the signer's name, a zero, then the signing time as a
// little-endian 32-bit C time. False, with `name` and `seconds` untouched, when the name has no
// zero inside the block or the time does not fit after it.
bool ReadSignerRecord(HGLOBAL nameBlock, std::string* name, int32_t* seconds);

// The facts of the name block Verify fills: the signer's name, a zero, then the signing time as a
// little-endian 32-bit C time, shown as a local date ("April 13, 2000"). Only a verified control's
// block is read. A name without its zero inside the block, or a time that does not fit after it,
// leaves both facts unknown; a time without a local date leaves the date unknown.
SignerFacts ReadSignerFacts(HGLOBAL nameBlock, bool verified);

class SignatureInfoDialog : public marlin::certinfo::ModalDialog<SignatureInfoDialog> {
 public:
  // `certificateInfo` is the control's certificate information record, shown by the certificate
  // button; the dialog only reads it.
  SignatureInfoDialog(SignerFacts facts, bool verified, HGLOBAL certificateInfo);

  // Shows the dialog modally, owned by `owner`, from the dialog template of `instance`.
  INT_PTR Run(HINSTANCE instance, HWND owner);

  void OnInit(HWND dialog);
  INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  bool OnCommand(HWND dialog, WORD id);

  SignerFacts facts_;
  bool verified_;
  HGLOBAL certificateInfo_;
  HINSTANCE instance_ = nullptr;
};

}  // namespace marlin::control
