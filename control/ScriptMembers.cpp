#include "ScriptMembers.h"

#include "SignatureInfoDialog.h"

#include <certinfo/CertificateRecord.h>
#include <marlin/HexText.h>

namespace marlin::control {
namespace {

std::string SignerText(DISPID id, const SignatureState& state) {
  std::string name;
  int32_t seconds = 0;
  if (!ReadSignerRecord(state.m_hSignerInfo.Get(), &name, &seconds)) return std::string();
  return id == dispid::kSignerName ? name : marlin::certinfo::IsoUtcTime(seconds);
}

std::string CertificateText(DISPID id, const SignatureState& state) {
  marlin::certinfo::CertificateFields fields;
  if (!marlin::certinfo::ReadCertificateFields(state.m_hCertInfo.Get(), &fields))
    return std::string();
  switch (id) {
    case dispid::kCertificateSubject:
      return fields.subject;
    case dispid::kCertificateIssuer:
      return fields.issuer;
    case dispid::kCertificateSerialNumber:
      return fields.serialNumber;
    case dispid::kCertificateValidFrom:
      return marlin::certinfo::ValidityIsoText(fields.validFrom);
    case dispid::kCertificateValidTo:
      return marlin::certinfo::ValidityIsoText(fields.validTo);
    default:
      return marlin::HexText(fields.thumbprint, sizeof fields.thumbprint, true);
  }
}

}  // namespace

std::optional<std::string> SignatureFactText(DISPID id, const SignatureState& state) {
  if (id < dispid::kSignerName || id > dispid::kCertificateThumbprint) return std::nullopt;
  if (!state.m_bVerified) return std::string();
  if (id == dispid::kSignerName || id == dispid::kSigningTime) return SignerText(id, state);
  return CertificateText(id, state);
}

}  // namespace marlin::control
