/*
 * Answers questions about the certificate that CertContext() returns, and fails when there is
 * none. Subject and issuer share one path: the name is rendered to text, then either measured or
 * copied. Variable-size results are meant to be fetched in two steps, first the length and then
 * the data. Calls through g_pCapi come only after CapiEnsureBound() has succeeded.
 */
#include "MarlinTk.h"

#include "CapiTable.h"
#include "Certificates.h"

#include <cstring>
#include <string>

using marlintk::g_pCapi;

namespace {

constexpr DWORD kKeyAlgorithm = 0x00070A00;

// A name rendered in X.500 form, as CertNameToStr shows it.
bool RenderName(const CERT_NAME_BLOB& name, std::string* text) {
  if (!marlintk::CapiEnsureBound()) return false;
  const DWORD type = CERT_X500_NAME_STR;
  // With no buffer the call returns the size needed, terminator included.
  const DWORD size = g_pCapi->CertNameToStrA(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name),
                                             type, nullptr, 0);
  if (size == 0) return false;
  std::string rendered(size, '\0');
  g_pCapi->CertNameToStrA(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name), type, &rendered[0],
                          size);
  // Drops the terminator, so that size() is the text length the callers count on.
  rendered.resize(std::strlen(rendered.c_str()));
  *text = std::move(rendered);
  return true;
}

VekResult CopyName(PCCERT_CONTEXT cert, const CERT_NAME_BLOB& name, char* buffer, DWORD capacity) {
  std::string text;
  if (!cert || !buffer || capacity == 0 || !RenderName(name, &text)) return MTK_E_FAILED;
  // A long name is cut, not refused: with a capacity of 10, a 25-character name yields 9
  // characters and a terminator, and still MTK_OK. Callers needing the whole name size the buffer
  // with NameLength.
  const size_t copied = std::min<size_t>(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return MTK_OK;
}

VekResult NameLength(PCCERT_CONTEXT cert, const CERT_NAME_BLOB& name, DWORD* length) {
  std::string text;
  if (!cert || !length || !RenderName(name, &text)) return MTK_E_FAILED;
  *length = static_cast<DWORD>(text.size() + 1);
  return MTK_OK;
}

}  // namespace

// The number is zero-based as in the encoding: 0 means v1 and 2 means v3.
VekResult VekCertReader::GetCertVersion(DWORD* version) {
  const PCCERT_CONTEXT cert = CertContext();
  if (!cert || !version) return MTK_E_FAILED;
  *version = cert->pCertInfo->dwVersion;
  return MTK_OK;
}

// Reports a fixed constant for any certificate; the certificate's own key information is not
// consulted.
VekResult VekCertReader::GetCertKeyAlg(DWORD* algorithm) {
  if (!CertContext() || !algorithm) return MTK_E_FAILED;
  *algorithm = kKeyAlgorithm;
  return MTK_OK;
}

VekResult VekCertReader::GetCertSubject(char* buffer, DWORD capacity) {
  const PCCERT_CONTEXT cert = CertContext();
  // The null test has to come first here, since the Subject argument is read through cert before
  // CopyName can check it.
  return cert ? CopyName(cert, cert->pCertInfo->Subject, buffer, capacity) : MTK_E_FAILED;
}

VekResult VekCertReader::GetCertSubjectLength(DWORD* length) {
  const PCCERT_CONTEXT cert = CertContext();
  return cert ? NameLength(cert, cert->pCertInfo->Subject, length) : MTK_E_FAILED;
}

VekResult VekCertReader::GetCertIssuer(char* buffer, DWORD capacity) {
  const PCCERT_CONTEXT cert = CertContext();
  return cert ? CopyName(cert, cert->pCertInfo->Issuer, buffer, capacity) : MTK_E_FAILED;
}

VekResult VekCertReader::GetCertIssuerLength(DWORD* length) {
  const PCCERT_CONTEXT cert = CertContext();
  return cert ? NameLength(cert, cert->pCertInfo->Issuer, length) : MTK_E_FAILED;
}

VekResult VekCertReader::GetCertValidityPeriod(SYSTEMTIME* notBefore, SYSTEMTIME* notAfter) {
  const PCCERT_CONTEXT cert = CertContext();
  if (!cert || !notBefore || !notAfter) return MTK_E_FAILED;
  // Both times, in UTC, are converted into locals first, so a failure leaves the caller's two
  // values untouched.
  SYSTEMTIME from, to;
  if (!FileTimeToSystemTime(&cert->pCertInfo->NotBefore, &from) ||
      !FileTimeToSystemTime(&cert->pCertInfo->NotAfter, &to))
    return MTK_E_FAILED;
  *notBefore = from;
  *notAfter = to;
  return MTK_OK;
}

// Bytes are copied in CryptoAPI's order, least significant first. A null buffer asks for the size
// only.
VekResult VekCertReader::GetCertSerialNumber(BYTE* buffer, DWORD* length) {
  const PCCERT_CONTEXT cert = CertContext();
  if (!cert || !length) return MTK_E_FAILED;
  const CRYPT_INTEGER_BLOB& serial = cert->pCertInfo->SerialNumber;
  if (!buffer) {
    *length = serial.cbData;
    return MTK_OK;
  }
  // The needed size is reported even on failure: a 16-byte serial with *length 8 sets *length to
  // 16, fails and leaves the buffer alone.
  const bool fits = *length >= serial.cbData;
  *length = serial.cbData;
  if (!fits) return MTK_E_FAILED;
  std::memcpy(buffer, serial.pbData, serial.cbData);
  return MTK_OK;
}

VekResult VekCertReader::GetCertThumbprint(BYTE* buffer, DWORD* length, DWORD algorithm) {
  const PCCERT_CONTEXT cert = CertContext();
  if (!cert || !length) return MTK_E_FAILED;
  ALG_ID hashAlgorithm = 0;
  DWORD size = 0;
  // Only bits 4 to 7 select the hash; other bits are ignored. An unknown choice sets *length to 0.
  switch (algorithm & 0xF0) {
    case marlintk::kHashMd5:
      hashAlgorithm = CALG_MD5;
      size = 16;
      break;
    case marlintk::kHashSha1:
      hashAlgorithm = CALG_SHA1;
      size = 20;
      break;
    default:
      *length = 0;
      return MTK_E_FAILED;
  }
  if (!buffer) {
    *length = size;
    return MTK_OK;
  }
  // Unlike the serial number query, a buffer that is too small leaves *length unchanged.
  if (*length < size || !marlintk::CapiEnsureBound()) return MTK_E_FAILED;
  DWORD written = *length;
  // The hash covers the whole encoded certificate, signature included.
  if (!g_pCapi->CryptHashCertificate(0, hashAlgorithm, 0, cert->pbCertEncoded, cert->cbCertEncoded,
                                     buffer, &written))
    return MTK_E_FAILED;
  *length = written;
  return MTK_OK;
}

bool VekCertReader::SubjectCommonNameIs(const char* name) const {
  const PCCERT_CONTEXT cert = CertContext();
  if (!cert || !name || !marlintk::CapiEnsureBound()) return false;
  // The first common-name attribute of the subject, converted to the ANSI code page.
  char* oid = const_cast<char*>(szOID_COMMON_NAME);
  const DWORD size = g_pCapi->CertGetNameStringA(cert, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
  if (size == 0) return false;
  std::string commonName(size, '\0');
  if (g_pCapi->CertGetNameStringA(cert, CERT_NAME_ATTR_TYPE, 0, oid, &commonName[0], size) != size)
    return false;
  // The returned size counts the terminator: "Ann" gives 4, cut to 3. Left in, it would make the
  // exact, case-sensitive comparison below fail.
  commonName.resize(size - 1);
  return commonName == name;
}
