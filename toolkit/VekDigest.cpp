#include "MarlinTk.h"

#include "CryptoLayer.h"

using marlintk::CAPI_OK;

VekDigest::VekDigest() : m_pHash(nullptr) {}

VekDigest::~VekDigest() { marlintk::DestroyHashObject(m_pHash); }

VekResult VekDigest::Create(DWORD algorithm) {
  const DWORD algorithmClass = algorithm & 0xF0;
  if (algorithmClass != marlintk::kHashMd5 && algorithmClass != marlintk::kHashSha1)
    return MTK_E_FAILED;
  marlintk::HashObject* hash = nullptr;
  if (marlintk::CreateHashObject(algorithmClass, &hash) != CAPI_OK) return MTK_E_FAILED;
  marlintk::DestroyHashObject(m_pHash);
  m_pHash = hash;
  return MTK_OK;
}

VekResult VekDigest::Hash(const BYTE* data, DWORD length) {
  if (!m_pHash) return MTK_E_FAILED;
  return marlintk::HashObjectData(m_pHash, data, length) == CAPI_OK ? MTK_OK : MTK_E_FAILED;
}

VekResult VekDigest::GetDigest(BYTE* buffer, DWORD* length) {
  if (!m_pHash || !buffer || !length) return MTK_E_FAILED;
  return marlintk::GetHashObjectValue(m_pHash, buffer, length) == CAPI_OK ? MTK_OK : MTK_E_FAILED;
}

VekResult VekDigest::GetDigestLen(DWORD* length) {
  if (!m_pHash || !length) return MTK_E_FAILED;
  return marlintk::GetHashObjectValue(m_pHash, nullptr, length) == CAPI_OK ? MTK_OK : MTK_E_FAILED;
}
