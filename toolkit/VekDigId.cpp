#include "MarlinTk.h"

#include "CapiTable.h"
#include "Certificates.h"
#include "ElementList.h"

#include <marlin/ByteOrder.h>

#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

using marlintk::CAPI_OK;
using marlintk::g_pCapi;

namespace {

constexpr DWORD kIdentityVersion = 0x00010000;
constexpr DWORD kIdentityFixedSize = 20;  // version and two tag/length pairs
constexpr char kRsaSignatureOid[] = "1.3.14.3.2.11";
constexpr char kSha1RsaOid[] = "1.3.14.3.2.15";

// The serial is a little-endian integer blob that DER writes with the fewest bytes, and X.509 asks
// for a positive serial: a draw whose top byte has its sign bit set is negative, and one whose top
// byte only repeats the sign of the next would shrink below 16 bytes. Such draws are taken again.
bool IsPositiveSixteenByteSerial(const BYTE (&serial)[16]) {
  const BYTE top = serial[15];
  const bool nextHasSignBit = (serial[14] & 0x80) != 0;
  return top < 0x80 && !(top == 0x00 && !nextHasSignBit);
}

// 16 bytes of a freshly generated GUID in memory order; without GUIDs, the C runtime's generator
// seeded with the time.
void NewSerialNumber(BYTE (&serial)[16]) {
  bool seeded = false;
  do {
    GUID guid;
    if (SUCCEEDED(CoCreateGuid(&guid))) {
      std::memcpy(serial, &guid, sizeof serial);
    } else {
      if (!seeded) std::srand(static_cast<unsigned>(std::time(nullptr)));
      seeded = true;
      for (BYTE& b : serial) b = static_cast<BYTE>(std::rand() & 0xFF);
    }
  } while (!IsPositiveSixteenByteSerial(serial));
}

// CryptoAPI's two-call pattern: ask the size, then fill a buffer of that size.
template <typename Call>
bool FetchBytes(std::vector<BYTE>* out, Call call) {
  DWORD size = 0;
  if (!call(nullptr, &size) || size == 0) return false;
  out->resize(size);
  if (!call(out->data(), &size)) return false;
  out->resize(size);
  return true;
}

bool IsAscii(const char* text) {
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}

// The subject text in UTF-16, converted from the ANSI code page.
bool WidenAnsi(const char* text, std::vector<wchar_t>* wide) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return false;
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_ACP, 0, text, -1, wide->data(), length) == length;
}

// One common-name attribute. ASCII names are written as IA5String, as they always were, so such
// certificates stay byte for byte the same; IA5String cannot hold other characters, so a name with
// any is written as a UTF8String (CryptoAPI takes that value as UTF-16 and encodes it).
bool EncodeCommonName(const char* subject, std::vector<BYTE>* encoded) {
  CERT_RDN_ATTR attribute = {};
  attribute.pszObjId = const_cast<char*>(szOID_COMMON_NAME);
  std::vector<wchar_t> wide;
  if (IsAscii(subject)) {
    attribute.dwValueType = CERT_RDN_IA5_STRING;
    attribute.Value.cbData = static_cast<DWORD>(std::strlen(subject));
    attribute.Value.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(subject));
  } else {
    if (!WidenAnsi(subject, &wide)) return false;
    attribute.dwValueType = CERT_RDN_UTF8_STRING;
    attribute.Value.cbData = static_cast<DWORD>((wide.size() - 1) * sizeof(wchar_t));
    attribute.Value.pbData = reinterpret_cast<BYTE*>(wide.data());
  }
  CERT_RDN rdn = {1, &attribute};
  CERT_NAME_INFO name = {1, &rdn};
  return FetchBytes(encoded, [&](BYTE* buffer, DWORD* size) {
    return g_pCapi->CryptEncodeObject(marlintk::kCertEncoding, X509_NAME, &name, buffer, size);
  });
}

// The self-signed X.509 v1 certificate of a new key pair, DER-encoded.
bool BuildCertificate(const marlintk::KeyObject& key, const char* subject,
                      const SYSTEMTIME& notBefore, const SYSTEMTIME& notAfter,
                      std::vector<BYTE>* der) {
  std::vector<BYTE> name;
  if (!EncodeCommonName(subject, &name)) return false;

  CERT_INFO info = {};
  if (!SystemTimeToFileTime(&notBefore, &info.NotBefore) ||
      !SystemTimeToFileTime(&notAfter, &info.NotAfter))
    return false;

  std::vector<BYTE> publicKey;
  if (!FetchBytes(&publicKey, [&](BYTE* buffer, DWORD* size) {
        return g_pCapi->CryptExportPublicKeyInfoEx(
            key.provider, AT_SIGNATURE, marlintk::kCertEncoding,
            const_cast<char*>(kRsaSignatureOid), 0, nullptr,
            reinterpret_cast<CERT_PUBLIC_KEY_INFO*>(buffer), size);
      }))
    return false;

  BYTE serial[16];
  NewSerialNumber(serial);

  CRYPT_ALGORITHM_IDENTIFIER algorithm = {};
  algorithm.pszObjId = const_cast<char*>(kSha1RsaOid);
  info.dwVersion = CERT_V1;
  info.SerialNumber.cbData = sizeof serial;
  info.SerialNumber.pbData = serial;
  info.SignatureAlgorithm = algorithm;
  info.Issuer.cbData = static_cast<DWORD>(name.size());
  info.Issuer.pbData = name.data();
  info.Subject = info.Issuer;
  // The buffer was filled by CryptExportPublicKeyInfoEx as a CERT_PUBLIC_KEY_INFO.
  info.SubjectPublicKeyInfo = *reinterpret_cast<const CERT_PUBLIC_KEY_INFO*>(publicKey.data());

  return FetchBytes(der, [&](BYTE* buffer, DWORD* size) {
    return g_pCapi->CryptSignAndEncodeCertificate(key.provider, AT_SIGNATURE,
                                                  marlintk::kCertEncoding, X509_CERT_TO_BE_SIGNED,
                                                  &info, &algorithm, nullptr, buffer, size);
  });
}

DWORD KeySpec(const marlintk::KeyObject& key) {
  switch (key.kind) {
    case marlintk::kKeyExchange:
      return AT_KEYEXCHANGE;
    case marlintk::kKeySignature:
      return AT_SIGNATURE;
    default:
      return 0;
  }
}

// The size of the key pair's export, or false for an identity without one.
bool IdentityBlobSize(const marlintk::IdentityRecord* identity, DWORD* keySize, DWORD* total) {
  if (!identity || !identity->key || !identity->cert) return false;
  DWORD size = 0;
  if (marlintk::ExportKeyPair(identity->key.get(), nullptr, &size) != CAPI_OK) return false;
  const DWORD certSize = identity->cert.get()->cbCertEncoded;
  const unsigned long long sum = 0ull + kIdentityFixedSize + size + certSize;
  if (sum > 0xFFFFFFFFull) return false;
  *keySize = size;
  *total = static_cast<DWORD>(sum);
  return true;
}

}  // namespace

VekDigId::VekDigId() : m_pIdentity(nullptr) {}

VekDigId::~VekDigId() { Reset(); }

void VekDigId::Reset() {
  delete m_pIdentity;
  m_pIdentity = nullptr;
}

const _CERT_CONTEXT* VekDigId::CertContext() const {
  return m_pIdentity ? m_pIdentity->cert.get() : nullptr;
}

VekResult VekDigId::CreateSelfSigned(const char* subject, SYSTEMTIME notBefore,
                                     SYSTEMTIME notAfter) {
  Reset();
  if (!subject || !marlintk::CapiEnsureBound()) return MTK_E_FAILED;
  marlintk::KeyObject* generated = nullptr;
  if (marlintk::GenerateKeyPair(&generated) != CAPI_OK) return MTK_E_FAILED;
  marlintk::KeyObjectPtr key(generated);

  std::vector<BYTE> der;
  if (!BuildCertificate(*key, subject, notBefore, notAfter, &der)) return MTK_E_FAILED;
  marlintk::CertHolder cert = marlintk::CertFromDer(der.data(), static_cast<DWORD>(der.size()));
  if (!cert) return MTK_E_FAILED;

  auto* identity = new (std::nothrow) marlintk::IdentityRecord;
  if (!identity) return MTK_E_FAILED;
  identity->key = std::move(key);
  identity->cert = std::move(cert);
  m_pIdentity = identity;
  return MTK_OK;
}

VekResult VekDigId::Sign(VekDigest& digest, VekDigSig& signature) {
  if (!m_pIdentity || !marlintk::CapiEnsureBound()) return MTK_E_FAILED;
  const DWORD keySpec = KeySpec(*m_pIdentity->key);
  BYTE value[20];
  if (keySpec == 0 || !marlintk::ReadSha1Digest(digest, value)) return MTK_E_FAILED;

  marlintk::ScopedCapiHash hash;
  if (!g_pCapi->CryptCreateHash(m_pIdentity->key->provider, CALG_SHA1, 0, 0, hash.receive()) ||
      !g_pCapi->CryptSetHashParam(hash.get(), HP_HASHVAL, value, 0))
    return MTK_E_FAILED;
  std::vector<BYTE> signed_;
  if (!FetchBytes(&signed_, [&](BYTE* buffer, DWORD* size) {
        return g_pCapi->CryptSignHashA(hash.get(), keySpec, nullptr, 0, buffer, size);
      }))
    return MTK_E_FAILED;

  marlintk::CertHolder cert = marlintk::DuplicateCert(m_pIdentity->cert.get());
  auto* record = cert ? new (std::nothrow) marlintk::SignatureRecord : nullptr;
  if (!record) return MTK_E_FAILED;
  record->cert = std::move(cert);
  record->signature = std::move(signed_);
  signature.Replace(record);
  return MTK_OK;
}

VekResult VekDigId::GetObjLen(DWORD* length) {
  if (!length) return MTK_E_NULLARG;
  DWORD keySize = 0, total = 0;
  if (!IdentityBlobSize(m_pIdentity, &keySize, &total)) {
    *length = 0;
    return MTK_E_FAILED;
  }
  *length = total;
  return MTK_OK;
}

VekResult VekDigId::GetObjectA(BYTE* buffer, DWORD* length) {
  if (!buffer || !length) return MTK_E_NULLARG;
  DWORD keySize = 0, total = 0;
  if (!IdentityBlobSize(m_pIdentity, &keySize, &total)) return MTK_E_FAILED;
  if (*length < total) return MTK_E_BUFFERTOOSMALL;

  // The key pair is exported straight into the caller's buffer: no other copy of it is made.
  marlin::ByteWriter writer(buffer, total);
  BYTE* keyArea =
      writer.WriteU32(kIdentityVersion).WriteU32(TAG_KEYPAIR).WriteU32(keySize).Claim(keySize);
  DWORD exported = keySize;
  if (!keyArea || marlintk::ExportKeyPair(m_pIdentity->key.get(), keyArea, &exported) != CAPI_OK ||
      exported != keySize)
    return MTK_E_FAILED;
  const CERT_CONTEXT* cert = m_pIdentity->cert.get();
  marlintk::WriteElement(writer, TAG_CERT, cert->pbCertEncoded, cert->cbCertEncoded);
  if (!writer.Ok()) return MTK_E_FAILED;
  *length = total;
  return MTK_OK;
}

VekResult VekDigId::SetObject(const BYTE* blob) {
  if (!blob) {
    Reset();
    return MTK_E_NULLARG;
  }
  // This form has no length: the blob's own fields say where it ends, once it is known to be one.
  if (marlin::LoadU32LE(blob) != kIdentityVersion) {
    Reset();
    return MTK_E_FAILED;
  }
  const DWORD keySize = marlin::LoadU32LE(blob + 8);
  const DWORD certSize = marlin::LoadU32LE(blob + 16 + static_cast<size_t>(keySize));
  const unsigned long long total = 0ull + kIdentityFixedSize + keySize + certSize;
  if (total > 0xFFFFFFFFull) {
    Reset();
    return MTK_E_FAILED;
  }
  return SetObject(blob, static_cast<DWORD>(total));
}

VekResult VekDigId::SetObject(const BYTE* blob, DWORD length) {
  Reset();
  if (!blob) return MTK_E_NULLARG;
  marlin::ByteReader reader(blob, length);
  uint32_t version = 0, keyTag = 0, keySize = 0, certTag = 0, certSize = 0;
  const BYTE* keyBlob = nullptr;
  const BYTE* certDer = nullptr;
  // The two tag words are written but not checked on reading.
  if (!reader.ReadU32(&version) || version != kIdentityVersion || !reader.ReadU32(&keyTag) ||
      !reader.ReadU32(&keySize) || !reader.ReadBytes(keySize, &keyBlob) ||
      !reader.ReadU32(&certTag) || !reader.ReadU32(&certSize) ||
      !reader.ReadBytes(certSize, &certDer))
    return MTK_E_FAILED;

  marlintk::KeyObject* imported = nullptr;
  if (marlintk::ImportKeyPair(keyBlob, keySize, &imported) != CAPI_OK) return MTK_E_FAILED;
  marlintk::KeyObjectPtr key(imported);
  marlintk::CertHolder cert = marlintk::CertFromDer(certDer, certSize);
  if (!cert) return MTK_E_FAILED;

  auto* identity = new (std::nothrow) marlintk::IdentityRecord;
  if (!identity) return MTK_E_FAILED;
  identity->key = std::move(key);
  identity->cert = std::move(cert);
  m_pIdentity = identity;
  return MTK_OK;
}
