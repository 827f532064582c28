// Reading a certificate information record (the toolkit's BuildCertificateInfo and Verify write
// it) into the texts the certificate dialog shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace marlin::certinfo {

// The six values of a certificate, as the dialog shows them.
struct CertificateTexts {
  std::string serialNumber;
  std::string issuer;
  std::string validFrom;
  std::string validTo;
  std::string subject;
  // Ten groups of four upper-case hexadecimal digits, each followed by a space.
  std::string thumbprint;
};

// The certificate as the record holds it.
struct CertificateFields {
  uint8_t thumbprint[20] = {};       // SHA-1 of the encoded certificate
  uint32_t validFrom = 0xFFFFFFFFu;  // seconds since 1970 in UTC; 0xFFFFFFFF for none
  uint32_t validTo = 0xFFFFFFFFu;
  std::string serialNumber;
  std::string issuer;
  std::string subject;
};

// The thumbprint as the dialog shows it: ten groups of four upper-case hexadecimal digits, each
// followed by a space.
std::string ThumbprintText(const uint8_t (&thumbprint)[20]);

// `seconds` since 1970 as ISO 8601 in UTC ("2026-12-14T16:26:10Z"); empty when the C runtime
// cannot break it down.
std::string IsoUtcTime(int64_t seconds);

// A validity date of the record as ISO 8601 in UTC, or empty for none.
std::string ValidityIsoText(uint32_t seconds);

// `seconds` since 1970 broken down as local time and formatted with strftime's `format` (at most
// 127 characters); empty when the C runtime cannot break it down.
std::string FormatLocalTime(int64_t seconds, const char* format);

// The long form the dialogs show: "Monday, April 13, 2000 09:30:00 AM".
std::string LongLocalTime(int64_t seconds);

// A validity date of the record (unsigned seconds, 0xFFFFFFFF for none) in the long form, or
// "unknown".
std::string ValidityText(uint32_t seconds);

// Reads the record in `record`. False, with `fields` untouched, when the block is missing or does
// not hold a whole record: the thumbprint, the two dates and three terminated texts.
bool ReadCertificateFields(HGLOBAL record, CertificateFields* fields);

// Reads the record in `record`. False, with `texts` untouched, when the block is missing or does
// not hold a whole record: the thumbprint, the two dates and three terminated texts.
bool ReadCertificateRecord(HGLOBAL record, CertificateTexts* texts);

}  // namespace marlin::certinfo
