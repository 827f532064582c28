#include "DocumentAudit.h"

#include "WordAccess.h"

#include <marlin/Automation.h>

#include <windows.h>

#include <algorithm>

namespace marlin::tools {
namespace {

// InlineShape.Type of an embedded object and of an ActiveX control.
constexpr long kEmbeddedOleObject = 1;
constexpr long kOleControlObject = 5;
// The control's ProgID without its version.
constexpr wchar_t kControlProgId[] = L"MARLIN.MarlinCtrl";

bool IsSigningControl(const std::wstring& progId) {
  const size_t length = sizeof kControlProgId / sizeof kControlProgId[0] - 1;
  if (progId.size() < length) return false;
  if (CompareStringOrdinal(progId.c_str(), static_cast<int>(length), kControlProgId,
                           static_cast<int>(length), TRUE) != CSTR_EQUAL)
    return false;
  // "MARLIN.MarlinCtrl" or a versioned "MARLIN.MarlinCtrl.1".
  return progId.size() == length || progId[length] == L'.';
}

// The control's MarlinSignatureState as the document's state.
AuditState StateOf(long verified) {
  switch (verified) {
    case 0:
      return AuditState::kUnsigned;
    case 1:
      return AuditState::kValid;
    case 2:
      return AuditState::kModified;
    default:
      return AuditState::kError;
  }
}

std::wstring Text(IDispatch* control, const wchar_t* name) {
  return marlin::Get(control, name).value.AsText();
}

SignatureAudit AuditControl(IDispatch* control) {
  SignatureAudit audit;
  const marlin::CallResult verified = marlin::Call(control, L"Verify");
  if (!verified.Ok()) return audit;
  audit.state = StateOf(verified.value.AsLong(-1));
  audit.signer = Text(control, L"SignerName");
  audit.signingTime = Text(control, L"SigningTime");
  audit.subject = Text(control, L"CertificateSubject");
  audit.issuer = Text(control, L"CertificateIssuer");
  audit.serialNumber = Text(control, L"CertificateSerialNumber");
  audit.validFrom = Text(control, L"CertificateValidFrom");
  audit.validTo = Text(control, L"CertificateValidTo");
  audit.thumbprint = Text(control, L"CertificateThumbprint");
  return audit;
}

// The automation object of inline shape `index` when it is a signing control; null otherwise.
// False when Word cannot tell.
bool SigningControlAt(IDispatch* shapes, long index, marlin::ComPtr<IDispatch>* control,
                      std::wstring* error) {
  const marlin::ComPtr<IDispatch> shape =
      marlin::Call(shapes, L"Item", {marlin::Variant(index)}).value.AsObject();
  if (!shape) {
    *error = L"Word cannot read the document's inline shapes.";
    return false;
  }
  const long type = marlin::Get(shape.Get(), L"Type").value.AsLong();
  if (type != kEmbeddedOleObject && type != kOleControlObject) return true;
  const marlin::ComPtr<IDispatch> format = marlin::Get(shape.Get(), L"OLEFormat").value.AsObject();
  if (!format || !IsSigningControl(marlin::Get(format.Get(), L"ProgID").value.AsText()))
    return true;
  const marlin::CallResult object = marlin::Get(format.Get(), L"Object");
  *control = object.value.AsObject();
  if (!*control) {
    *error = object.error.empty() ? L"The signing control cannot be loaded." : object.error;
    return false;
  }
  return true;
}

}  // namespace

const char* AuditStateName(AuditState state) {
  switch (state) {
    case AuditState::kValid:
      return "VALID";
    case AuditState::kUnsigned:
      return "UNSIGNED";
    case AuditState::kModified:
      return "MODIFIED";
    default:
      return "ERROR";
  }
}

const SignatureAudit* DocumentAudit::Signed() const {
  for (const SignatureAudit& signature : signatures)
    if (!signature.signer.empty()) return &signature;
  return nullptr;
}

DocumentAudit AuditDocument(IDispatch* application, const std::wstring& path) {
  DocumentAudit audit;
  audit.path = FullPath(path);
  if (audit.path.empty()) audit.path = path;
  const DWORD attributes = GetFileAttributesW(audit.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    audit.error = L"The file does not exist.";
    return audit;
  }
  ReadOnlyDocument document;
  if (FAILED(document.Open(application, audit.path, &audit.error))) return audit;

  const marlin::ComPtr<IDispatch> shapes =
      marlin::Get(document.Get(), L"InlineShapes").value.AsObject();
  if (!shapes) {
    audit.error = L"Word cannot read the document's inline shapes.";
    return audit;
  }
  const long count = marlin::Get(shapes.Get(), L"Count").value.AsLong();
  for (long i = 1; i <= count; ++i) {
    marlin::ComPtr<IDispatch> control;
    if (!SigningControlAt(shapes.Get(), i, &control, &audit.error)) {
      audit.state = AuditState::kError;
      return audit;
    }
    if (control) audit.signatures.push_back(AuditControl(control.Get()));
  }
  audit.state = AuditState::kUnsigned;
  if (!audit.signatures.empty()) {
    audit.state = std::max_element(audit.signatures.begin(), audit.signatures.end(),
                                   [](const SignatureAudit& a, const SignatureAudit& b) {
                                     return a.state < b.state;
                                   })
                      ->state;
  }
  if (audit.state == AuditState::kError && audit.error.empty())
    audit.error = L"A signing control could not verify the document.";
  return audit;
}

}  // namespace marlin::tools
