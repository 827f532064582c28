// The members scripts audit a control with: a verification they can run, and what the last one
// found. They come after the control's first members and only read; their DISPIDs never change
// (the type library documents them).
#pragma once

#include "SignatureRuns.h"

#include <oaidl.h>

#include <optional>
#include <string>

namespace marlin::control {

namespace dispid {
constexpr DISPID kVerify = 3;
constexpr DISPID kSignatureState = 4;
constexpr DISPID kSignerName = 5;
constexpr DISPID kSigningTime = 6;
constexpr DISPID kCertificateSubject = 7;
constexpr DISPID kCertificateIssuer = 8;
constexpr DISPID kCertificateSerialNumber = 9;
constexpr DISPID kCertificateValidFrom = 10;
constexpr DISPID kCertificateValidTo = 11;
constexpr DISPID kCertificateThumbprint = 12;
}  // namespace dispid

// The text property `id` reads from the state: empty unless the last verification held (what a
// signature that does not hold names is not known to be true); nullopt when `id` is no text
// property. Times are ISO 8601 in UTC, the thumbprint 40 upper-case hexadecimal digits.
std::optional<std::string> SignatureFactText(DISPID id, const SignatureState& state);

}  // namespace marlin::control
