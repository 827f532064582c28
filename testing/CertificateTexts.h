// A signature file identity's certificate as CryptoAPI reads it, and its values in the forms the
// certificate dialog and marlin.exe show, for tests to compare with what the system shows.
// Header-only: each test program includes it with the toolkit it links (DLL or static).
#pragma once

#include <MarlinTk.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace marlin_testing {

// The DER certificate of `identity`, or none. Its blob is u32 version, u32 key tag, u32 K, K key
// bytes, u32 certificate tag (3), u32 C, C certificate bytes; the key bytes are wiped after use.
inline std::vector<uint8_t> IdentityCertificate(VekDigId& identity) {
  DWORD length = 0;
  if (identity.GetObjLen(&length) != MTK_OK) return {};
  std::vector<uint8_t> blob(length);
  if (identity.GetObjectA(blob.data(), &length) != MTK_OK || blob.size() < 12) return {};
  auto u32 = [&blob](size_t at) {
    return static_cast<uint32_t>(blob[at]) | static_cast<uint32_t>(blob[at + 1]) << 8 |
           static_cast<uint32_t>(blob[at + 2]) << 16 | static_cast<uint32_t>(blob[at + 3]) << 24;
  };
  std::vector<uint8_t> der;
  const size_t at = 12 + static_cast<size_t>(u32(8));
  if (at + 8 <= blob.size() && u32(at) == 3 && u32(at + 4) == blob.size() - at - 8)
    der.assign(blob.begin() + static_cast<std::ptrdiff_t>(at + 8), blob.end());
  SecureZeroMemory(blob.data(), blob.size());
  return der;
}

// Two upper-case hexadecimal digits per byte in the blob's order, a space after every second.
inline std::string SerialNumberText(const CRYPT_INTEGER_BLOB& serial) {
  std::string text;
  for (DWORD i = 0; i < serial.cbData; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", serial.pbData[i]);
    text += pair;
    if (i % 2 == 1 && i + 1 < serial.cbData) text += ' ';
  }
  return text;
}

// The SHA-1 thumbprint as ten groups of four digits, each followed by a space; empty when
// CryptoAPI cannot give it.
inline std::string ThumbprintText(PCCERT_CONTEXT certificate) {
  BYTE sha1[20];
  DWORD length = sizeof sha1;
  if (!CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, sha1, &length))
    return std::string();
  std::string text;
  for (int i = 0; i < 20; i += 2) {
    char group[8];
    std::snprintf(group, sizeof group, "%02X%02X ", sha1[i], sha1[i + 1]);
    text += group;
  }
  return text;
}

// A UTC date as the certificate dialog shows it: the wall-clock value in the long form.
inline std::string CertificateDateText(const SYSTEMTIME& utc) {
  struct tm parts = {};
  parts.tm_year = utc.wYear - 1900;
  parts.tm_mon = utc.wMonth - 1;
  parts.tm_mday = utc.wDay;
  parts.tm_wday = utc.wDayOfWeek;
  parts.tm_hour = utc.wHour;
  parts.tm_min = utc.wMinute;
  parts.tm_sec = utc.wSecond;
  char text[128] = {};
  std::strftime(text, sizeof text, "%A, %B %d, %Y %I:%M:%S %p", &parts);
  return text;
}

// A UTC time as ISO 8601, as marlin.exe and the control's members give it.
inline std::string IsoUtcText(const FILETIME& time) {
  SYSTEMTIME t = {};
  FileTimeToSystemTime(&time, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

// The certificate of the identity in a signature file, as CryptoAPI reads it (freed by the
// caller), and the file's user name; null when the file does not open.
inline PCCERT_CONTEXT SignatureFileCertificate(const std::string& path, const char* password,
                                               std::string* signer) {
  VekGLYFile file;
  if (file.Open(path.c_str(), password, "") != MTK_OK) return nullptr;
  char name[250] = {};
  file.GetUserNameA(name, sizeof name);
  *signer = name;
  const std::vector<uint8_t> der = IdentityCertificate(*file.m_pDigId);
  return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                      static_cast<DWORD>(der.size()));
}

// A certificate name as CryptoAPI's X.500 string.
inline std::string X500Name(const CERT_NAME_BLOB& name) {
  char text[256] = {};
  CertNameToStrA(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name), CERT_X500_NAME_STR, text,
                 sizeof text);
  return text;
}

}  // namespace marlin_testing
