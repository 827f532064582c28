/*
 * Ties certificate contexts to a single owner and reads the SHA-1 value that is to be signed. The
 * certificate functions bind the CryptoAPI table before using it and return an empty holder when
 * that fails, so callers test the holder instead of an error code.
 */
#include "Certificates.h"

#include "CapiTable.h"
#include "MarlinTk.h"

#include <algorithm>

namespace marlintk {

CertHolder& CertHolder::operator=(CertHolder&& other) noexcept {
  if (this != &other) {
    // The certificate held so far is freed here; clearing the source afterwards keeps two holders
    // from freeing one context.
    reset(other.cert_);
    other.cert_ = nullptr;
  }
  return *this;
}

void CertHolder::reset(PCCERT_CONTEXT cert) {
  if (cert_ && CapiEnsureBound()) g_pCapi->CertFreeCertificateContext(cert_);
  cert_ = cert;
}

CertHolder CertFromDer(const BYTE* der, DWORD length) {
  if (!der || length == 0 || !CapiEnsureBound()) return CertHolder();
  return CertHolder(g_pCapi->CertCreateCertificateContext(kCertEncoding, der, length));
}

CertHolder DuplicateCert(PCCERT_CONTEXT cert) {
  if (!cert || !CapiEnsureBound()) return CertHolder();
  return CertHolder(g_pCapi->CertDuplicateCertificateContext(cert));
}

bool ReadSha1Digest(VekDigest& digest, BYTE (&value)[20]) {
  // Only SHA-1 values are signed: a shorter digest set as a SHA-1 hash value would sign garbage.
  DWORD length = 0;
  if (digest.GetDigestLen(&length) != MTK_OK || length != sizeof value) return false;
  BYTE buffer[40];
  length = sizeof buffer;
  if (digest.GetDigest(buffer, &length) != MTK_OK || length != sizeof value) return false;
  std::copy(buffer, buffer + sizeof value, value);
  return true;
}

}  // namespace marlintk
