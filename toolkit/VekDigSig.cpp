#include "MarlinTk.h"

#include "CapiTable.h"
#include "Certificates.h"
#include "ElementList.h"

#include <marlin/ByteOrder.h>

#include <new>

using marlintk::CAPI_OK;
using marlintk::g_pCapi;

namespace {

constexpr DWORD kSignatureVersion = 1;
constexpr DWORD kSignatureFixedSize =
    4 + 3 * marlintk::kElementHeaderSize;  // version, 2 elements, end

bool SignatureBlobSize(const marlintk::SignatureRecord* record, DWORD* total) {
  if (!record || !record->cert) return false;
  const unsigned long long sum =
      0ull + kSignatureFixedSize + record->signature.size() + record->cert.get()->cbCertEncoded;
  if (sum > 0xFFFFFFFFull) return false;
  *total = static_cast<DWORD>(sum);
  return true;
}

}  // namespace

VekDigSig::VekDigSig() : m_pSignature(nullptr) {}

VekDigSig::~VekDigSig() { Replace(nullptr); }

void VekDigSig::Replace(marlintk::SignatureRecord* record) {
  delete m_pSignature;
  m_pSignature = record;
}

const _CERT_CONTEXT* VekDigSig::CertContext() const {
  return m_pSignature ? m_pSignature->cert.get() : nullptr;
}

VekResult VekDigSig::Verify(VekDigest& digest) {
  if (!m_pSignature || !m_pSignature->cert || !marlintk::CapiEnsureBound()) return MTK_E_FAILED;
  BYTE value[20];
  if (!marlintk::ReadSha1Digest(digest, value)) return MTK_E_FAILED;

  marlintk::OwnContainerContext context;
  if (context.Acquire() != CAPI_OK) return MTK_E_FAILED;
  marlintk::ScopedCapiKey publicKey;
  marlintk::ScopedCapiHash hash;
  const CERT_CONTEXT* cert = m_pSignature->cert.get();
  const bool verified =
      g_pCapi->CryptImportPublicKeyInfo(context.provider(), marlintk::kCertEncoding,
                                        &cert->pCertInfo->SubjectPublicKeyInfo,
                                        publicKey.receive()) &&
      g_pCapi->CryptCreateHash(context.provider(), CALG_SHA1, 0, 0, hash.receive()) &&
      g_pCapi->CryptSetHashParam(hash.get(), HP_HASHVAL, value, 0) &&
      g_pCapi->CryptVerifySignatureA(hash.get(), m_pSignature->signature.data(),
                                     static_cast<DWORD>(m_pSignature->signature.size()),
                                     publicKey.get(), nullptr, 0);
  return verified ? MTK_OK : MTK_E_FAILED;
}

VekResult VekDigSig::GetObjLen(DWORD* length) {
  if (!length) return MTK_E_NULLARG;
  return SignatureBlobSize(m_pSignature, length) ? MTK_OK : MTK_E_FAILED;
}

VekResult VekDigSig::GetObjectA(BYTE* buffer, DWORD* length) {
  if (!buffer || !length) return MTK_E_NULLARG;
  DWORD total = 0;
  if (!SignatureBlobSize(m_pSignature, &total)) return MTK_E_FAILED;
  if (*length < total) return MTK_E_BUFFERTOOSMALL;
  marlin::ByteWriter writer(buffer, total);
  writer.WriteU32(kSignatureVersion);
  marlintk::WriteElement(writer, TAG_SIGNATURE, m_pSignature->signature.data(),
                         static_cast<DWORD>(m_pSignature->signature.size()));
  const CERT_CONTEXT* cert = m_pSignature->cert.get();
  marlintk::WriteElement(writer, TAG_CERT, cert->pbCertEncoded, cert->cbCertEncoded);
  marlintk::WriteEndMarker(writer);
  if (!writer.Ok()) return MTK_E_FAILED;
  *length = total;
  return MTK_OK;
}

VekResult VekDigSig::SetObject(const BYTE* blob) {
  if (!blob) {
    Replace(nullptr);
    return MTK_E_NULLARG;
  }
  // This form has no length: the element list's own lengths say where it ends.
  DWORD listLength = 0;
  if (marlin::LoadU32LE(blob) != kSignatureVersion ||
      !marlintk::TrustedListLength(blob + 4, &listLength) || listLength > 0xFFFFFFFFu - 4) {
    Replace(nullptr);
    return MTK_E_FAILED;
  }
  return SetObject(blob, 4 + listLength);
}

VekResult VekDigSig::SetObject(const BYTE* blob, DWORD length) {
  Replace(nullptr);
  if (!blob) return MTK_E_NULLARG;
  marlin::ByteReader reader(blob, length);
  uint32_t version = 0;
  if (!reader.ReadU32(&version) || version != kSignatureVersion) return MTK_E_FAILED;

  auto* record = new (std::nothrow) marlintk::SignatureRecord;
  if (!record) return MTK_E_FAILED;
  marlintk::ElementWalk walk(reader.Position(), blob + length);
  VekCompoundObject::tag_Object element;
  marlintk::ElementWalk::Step step;
  while ((step = walk.Next(&element)) == marlintk::ElementWalk::kElement) {
    // Only the low 16 bits of a tag count here.
    const DWORD tag = element.tag & 0xFFFF;
    if (tag == TAG_CERT) {
      record->cert = marlintk::CertFromDer(element.data, element.length);
      if (!record->cert) break;
    } else if (tag == TAG_SIGNATURE) {
      record->signature.assign(element.data, element.data + element.length);
    }
  }
  if (step != marlintk::ElementWalk::kEnd) {
    delete record;
    return MTK_E_FAILED;
  }
  m_pSignature = record;
  return MTK_OK;
}
