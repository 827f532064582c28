#include "SignatureInfoDialog.h"

#include "Resource.h"

#include <certinfo/CertificateDialog.h>
#include <certinfo/CertificateRecord.h>
#include <marlin/ByteOrder.h>
#include <marlin/ScopedHandle.h>

#include <cstdint>
#include <utility>

namespace marlin::control {
namespace {

// The signing time as a local date ("April 13, 2000"); empty when it has none.
std::string LocalDate(int32_t seconds) {
  return marlin::certinfo::FormatLocalTime(seconds, "%B %d, %Y");
}

}  // namespace

bool ReadSignerRecord(HGLOBAL nameBlock, std::string* name, int32_t* seconds) {
  if (!nameBlock) return false;
  const marlin::GlobalLockGuard memory(nameBlock);
  if (!memory.Bytes()) return false;
  marlin::ByteReader reader(memory.Bytes(), memory.Size());
  const char* text = nullptr;
  size_t length = 0;
  uint32_t time = 0;
  if (!reader.ReadCString(&text, &length) || !reader.ReadU32(&time)) return false;
  name->assign(text, length);
  *seconds = static_cast<int32_t>(time);
  return true;
}

SignerFacts ReadSignerFacts(HGLOBAL nameBlock, bool verified) {
  SignerFacts facts;
  std::string name;
  int32_t seconds = 0;
  if (!verified || !ReadSignerRecord(nameBlock, &name, &seconds)) return facts;
  facts.name = std::move(name);
  const std::string date = LocalDate(seconds);
  if (!date.empty()) facts.date = date;
  return facts;
}

SignatureInfoDialog::SignatureInfoDialog(SignerFacts facts, bool verified, HGLOBAL certificateInfo)
    : facts_(std::move(facts)), verified_(verified), certificateInfo_(certificateInfo) {}

INT_PTR SignatureInfoDialog::Run(HINSTANCE instance, HWND owner) {
  instance_ = instance;
  return ModalDialog::Run(instance, IDD_SIGNATURE_INFO, owner);
}

INT_PTR SignatureInfoDialog::OnMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  return message == WM_COMMAND && OnCommand(dialog, LOWORD(wparam)) ? TRUE : FALSE;
}

void SignatureInfoDialog::OnInit(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_SIGNER_NAME, facts_.name.c_str());
  SetDlgItemTextA(dialog, IDC_SIGNING_DATE, facts_.date.c_str());
  ShowWindow(GetDlgItem(dialog, verified_ ? IDC_MODIFIED_PICTURE : IDC_AUTHENTIC_PICTURE), SW_HIDE);
  SetDlgItemTextA(dialog, IDC_SIGNATURE_STATUS,
                  verified_ ? "This document is authentic."
                            : "This document was modified since it was signed.");
  // The certificate of a signature that does not hold says nothing about this document.
  if (!verified_) EnableWindow(GetDlgItem(dialog, IDC_CERTIFICATE_BUTTON), FALSE);
}

bool SignatureInfoDialog::OnCommand(HWND dialog, WORD id) {
  switch (id) {
    case IDC_CERTIFICATE_BUTTON:
      marlin::certinfo::ShowCertificateInfo(instance_, dialog, certificateInfo_);
      return true;
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, id);
      return true;
    default:
      return false;
  }
}

}  // namespace marlin::control
