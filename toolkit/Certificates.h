// Records behind the identity and signature classes, and the certificate helpers they share.
#pragma once

#include "CryptoLayer.h"
#include "MarlinTk.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

namespace marlintk {

constexpr DWORD kCertEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Owns one certificate context.
class CertHolder {
 public:
  CertHolder() = default;
  explicit CertHolder(PCCERT_CONTEXT cert) : cert_(cert) {}
  ~CertHolder() { reset(); }
  CertHolder(CertHolder&& other) noexcept : cert_(other.cert_) { other.cert_ = nullptr; }
  CertHolder& operator=(CertHolder&& other) noexcept;
  CertHolder(const CertHolder&) = delete;
  CertHolder& operator=(const CertHolder&) = delete;

  PCCERT_CONTEXT get() const { return cert_; }
  explicit operator bool() const { return cert_ != nullptr; }
  void reset(PCCERT_CONTEXT cert = nullptr);

 private:
  PCCERT_CONTEXT cert_ = nullptr;
};

struct IdentityRecord {
  KeyObjectPtr key;
  CertHolder cert;
};

struct SignatureRecord {
  CertHolder cert;
  std::vector<BYTE> signature;
};

// A certificate context decoded from `length` bytes of DER; empty when they do not decode.
CertHolder CertFromDer(const BYTE* der, DWORD length);

// A copy of a certificate context (one more reference to the same certificate).
CertHolder DuplicateCert(PCCERT_CONTEXT cert);

// Reads the 20-byte SHA-1 value a digest object holds; false for any other digest or a failure.
bool ReadSha1Digest(VekDigest& digest, BYTE (&value)[20]);

}  // namespace marlintk
