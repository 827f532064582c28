#include "CertificateInfo.h"

#include "LocalTime.h"

#include <marlin/ByteOrder.h>
#include <marlin/ScopedHandle.h>

#include <cstring>
#include <string>

namespace marlintk {
namespace {

constexpr DWORD kSha1Algorithm = 32;
constexpr size_t kThumbprintSize = 20;
constexpr size_t kSerialOffset = 28;
constexpr DWORD kSerialCapacity = 250;

// Serial number bytes in the order the certificate reader gives them (least significant first) as
// upper-case hexadecimal, cut to fit `capacity` with its terminator.
void FormatSerial(const BYTE* serial, DWORD count, char* out, size_t capacity) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (DWORD i = 0; i < count; ++i) {
    text += digits[serial[i] >> 4];
    text += digits[serial[i] & 15];
    if (i % 2 == 1 && i + 1 < count) text += ' ';
  }
  if (capacity == 0) return;
  const size_t copied = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
}

// The certificate's UTC date taken as a local time: shown again as local time it gives back the
// UTC wall-clock value. The field is unsigned, so that dates past 2038 (a certificate valid for
// twenty years) still show; one it cannot hold is stored as 0xFFFFFFFF.
DWORD WallClockSeconds(const SYSTEMTIME& utc) {
  const int64_t seconds = SecondsFromLocal(utc, -1);
  return seconds < 0 || seconds > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(seconds);
}

}  // namespace

VekResult WriteCertificateInfo(IVekCertRead& certificate, HGLOBAL* block) {
  DWORD serialCount = 0, subjectLength = 0, issuerLength = 0;
  VekResult rc;
  if ((rc = certificate.GetCertSerialNumber(nullptr, &serialCount)) != MTK_OK ||
      (rc = certificate.GetCertSubjectLength(&subjectLength)) != MTK_OK ||
      (rc = certificate.GetCertIssuerLength(&issuerLength)) != MTK_OK)
    return rc;
  if (serialCount > kSerialCapacity) return MTK_E_FAILED;
  const SIZE_T serialText = 2 * serialCount + (serialCount + 1) / 2;
  const SIZE_T size = kSerialOffset + serialText + issuerLength + subjectLength;
  HGLOBAL resized = GlobalReAlloc(*block, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!resized) return MTK_E_OUTOFMEMORY;
  *block = resized;

  marlin::GlobalLockGuard memory(*block);
  BYTE* p = memory.Bytes();
  if (!p || memory.Size() < size) return MTK_E_OUTOFMEMORY;
  std::memset(p, 0, size);
  DWORD length = static_cast<DWORD>(size);
  if ((rc = certificate.GetCertThumbprint(p, &length, kSha1Algorithm)) != MTK_OK) return rc;
  if (length != kThumbprintSize) return MTK_E_FAILED;
  SYSTEMTIME notBefore, notAfter;
  if ((rc = certificate.GetCertValidityPeriod(&notBefore, &notAfter)) != MTK_OK) return rc;
  marlin::StoreU32LE(p + 20, WallClockSeconds(notBefore));
  marlin::StoreU32LE(p + 24, WallClockSeconds(notAfter));

  BYTE serial[kSerialCapacity];
  length = sizeof serial;
  if ((rc = certificate.GetCertSerialNumber(serial, &length)) != MTK_OK) return rc;
  FormatSerial(serial, length, reinterpret_cast<char*>(p + kSerialOffset), serialText);

  size_t used = kSerialOffset + serialText;
  char* issuer = reinterpret_cast<char*>(p + used);
  if ((rc = certificate.GetCertIssuer(issuer, static_cast<DWORD>(size - used))) != MTK_OK)
    return rc;
  used += strnlen(issuer, size - used) + 1;
  if (used >= size) return MTK_E_FAILED;
  char* subject = reinterpret_cast<char*>(p + used);
  return certificate.GetCertSubject(subject, static_cast<DWORD>(size - used));
}

}  // namespace marlintk

HGLOBAL MARLINTK_CALL BuildCertificateInfo(IVekCertRead* certificate, HGLOBAL block) {
  if (!certificate || !block) return nullptr;
  return marlintk::WriteCertificateInfo(*certificate, &block) == MTK_OK ? block : nullptr;
}
