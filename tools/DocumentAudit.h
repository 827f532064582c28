// What `marlin verify` finds in one document: the signing controls in it, each verified against
// the document as it is, and the document's state from theirs.
#pragma once

#include <oaidl.h>

#include <string>
#include <vector>

namespace marlin::tools {

// Ordered from best to worst: a document is as bad as its worst control.
enum class AuditState { kValid, kUnsigned, kModified, kError };

// "VALID", "UNSIGNED", "MODIFIED", "ERROR".
const char* AuditStateName(AuditState state);

// One signing control, as its automation members describe it after Verify.
struct SignatureAudit {
  AuditState state = AuditState::kError;
  std::wstring signer;
  std::wstring signingTime;  // ISO 8601 in UTC
  std::wstring subject;
  std::wstring issuer;
  std::wstring serialNumber;
  std::wstring validFrom;
  std::wstring validTo;
  std::wstring thumbprint;
};

struct DocumentAudit {
  std::wstring path;
  AuditState state = AuditState::kError;
  std::vector<SignatureAudit> signatures;
  std::wstring error;  // why the document could not be verified

  // The first signature that names a signer, or null.
  const SignatureAudit* Signed() const;
};

// Opens `path` read-only in Word and verifies every signing control in it. A document without one
// is unsigned; one Word cannot open, or whose control cannot be reached, is an error.
DocumentAudit AuditDocument(IDispatch* application, const std::wstring& path);

}  // namespace marlin::tools
