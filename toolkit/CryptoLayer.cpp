/*
 * Wraps CryptoAPI key pairs, a password-derived key, in-place encryption and digests in heap
 * records that keep each handle together with the provider context it lives in. Key pairs and
 * hashes are made inside an OwnContainerContext, which deletes its container on an early return.
 * On success the container name is copied into the record and the context is detached, so the
 * matching destroy function takes over the clean-up. CryptoAPI is reached through g_pCapi, which
 * has to be bound first, and a new record is handed to the caller only once it is complete.
 */
#include "CryptoLayer.h"

#include "CapiTable.h"

#include <marlin/ByteOrder.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace marlintk {

const char kBaseProvider[] = "Microsoft Base Cryptographic Provider v1.0";
const char kOwnContainerPrefix[] = "Attestix";

namespace {

struct KnownProvider {
  const char* name;
  DWORD type;
};

const KnownProvider kProviders[] = {
    {"Microsoft Base DSS Cryptographic Provider", PROV_DSS},
    {kBaseProvider, PROV_RSA_FULL},
    {"Microsoft Enhanced Cryptographic Provider v1.0", PROV_RSA_FULL},
};

// Exact, case-sensitive lookup by name; for an unknown or null name the output is left as it was.
bool ProviderType(const char* name, DWORD* type) {
  if (!name) return false;
  for (const KnownProvider& p : kProviders) {
    if (std::strcmp(p.name, name) == 0) {
      *type = p.type;
      return true;
    }
  }
  return false;
}

// CryptGenKey flags: a 1024-bit key (upper 16 bits) that can be exported.
constexpr DWORD kKeyPairFlags = (1024u << 16) | CRYPT_EXPORTABLE;

// An RSA PRIVATEKEYBLOB: BLOBHEADER (8 bytes), RSAPUBKEY (magic "RSA2", bit length, exponent), then
// the modulus and private exponent (bitlen/8 each) and five half-size values. The bit length comes
// from outside; the blob must hold everything it announces before the provider sees it.
bool PrivateKeyBlobFits(const BYTE* blob, DWORD length) {
  marlin::ByteReader reader(blob, length);
  const BYTE* header = nullptr;
  uint32_t magic = 0, bits = 0;
  if (!reader.ReadBytes(8, &header) || !reader.ReadU32(&magic) || !reader.ReadU32(&bits))
    return false;
  // The bit length must be a multiple of 16 so that the half-size values come out as whole bytes.
  if (header[0] != PRIVATEKEYBLOB || magic != 0x32415352u /* "RSA2" */ || bits == 0 || bits % 16)
    return false;
  // For a 1024-bit key this is 20 + 2 * 128 + 5 * 64 = 596 bytes. A longer blob is accepted, a
  // shorter one is not.
  const unsigned long long needed = 20ull + 2ull * (bits / 8) + 5ull * (bits / 16);
  return needed <= length;
}

}  // namespace

OwnContainerContext::OwnContainerContext() : container_(NewContainerName()) {}

OwnContainerContext::~OwnContainerContext() {
  // After Detach the handle is 0, so nothing is released or deleted here and the new owner must do
  // both.
  if (provider_) ReleaseProvider(provider_, kBaseProvider, container_.c_str(), true);
}

short OwnContainerContext::Acquire() {
  return AcquireProvider(&provider_, kBaseProvider, container_.c_str());
}

// Whoever takes the handle also needs the container name, because ReleaseProvider deletes the
// container by name.
HCRYPTPROV OwnContainerContext::Detach() {
  const HCRYPTPROV p = provider_;
  provider_ = 0;
  return p;
}

// A key has to be destroyed before its provider context is released, so declare this after the
// context it uses: locals are destroyed in reverse order.
ScopedCapiKey::~ScopedCapiKey() {
  if (key_ && CapiEnsureBound()) g_pCapi->CryptDestroyKey(key_);
}

ScopedCapiHash::~ScopedCapiHash() {
  if (hash_ && CapiEnsureBound()) g_pCapi->CryptDestroyHash(hash_);
}

// In process 1234 the first call gives "Attestix-1234-0" and the next "Attestix-1234-1". The
// longest name, with a ten-digit process id and a negative counter, takes 26 characters and fits
// the buffer.
std::string NewContainerName() {
  static short counter = 0;
  char name[32];
  std::snprintf(name, sizeof name, "%s-%lu-%d", kOwnContainerPrefix, GetCurrentProcessId(),
                static_cast<int>(counter));
  counter = static_cast<short>(counter + 1);
  return name;
}

short AcquireProvider(HCRYPTPROV* provider, const char* providerName, const char* container) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  DWORD type = 0;
  if (!ProviderType(providerName, &type)) return CAPI_E_UNAVAILABLE;
  if (!provider) return CAPI_E_NOARG;
  // An existing container is opened first; if that fails for whatever reason, creating it is
  // tried, and only the second failure is reported.
  if (g_pCapi->CryptAcquireContextA(provider, container, providerName, type, 0)) return CAPI_OK;
  if (g_pCapi->CryptAcquireContextA(provider, container, providerName, type, CRYPT_NEWKEYSET))
    return CAPI_OK;
  return CAPI_E_FAILED;
}

short ReleaseProvider(HCRYPTPROV provider, const char* providerName, const char* container,
                      bool deleteContainer) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  // The context is released before the container is deleted, and a failed release leaves the
  // container in place.
  if (!g_pCapi->CryptReleaseContext(provider, 0)) return CAPI_E_FAILED;
  if (!deleteContainer || !providerName || !container) return CAPI_OK;
  DWORD type = 0;
  if (!ProviderType(providerName, &type)) return CAPI_E_UNAVAILABLE;
  // Compares the first eight characters, without the terminator. Any other name, such as the empty
  // one of a password key, counts as success with nothing deleted.
  if (std::strncmp(container, kOwnContainerPrefix, sizeof kOwnContainerPrefix - 1) != 0)
    return CAPI_OK;
  HCRYPTPROV unused = 0;
  // With CRYPT_DELETEKEYSET this call deletes the container instead of opening it, so the handle
  // it leaves is not valid and must not be released.
  if (!g_pCapi->CryptAcquireContextA(&unused, container, providerName, type, CRYPT_DELETEKEYSET))
    return CAPI_E_FAILED;
  return CAPI_OK;
}

short GenerateKeyPair(KeyObject** key) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!key) return CAPI_E_NOARG;
  // Until Detach below, every return lets this object release the context and delete the new
  // container.
  OwnContainerContext context;
  const short rc = context.Acquire();
  if (rc != CAPI_OK) return rc;
  HCRYPTKEY handle = 0;
  if (!g_pCapi->CryptGenKey(context.provider(), AT_SIGNATURE, kKeyPairFlags, &handle))
    return CAPI_E_FAILED;
  KeyObject* record = new (std::nothrow) KeyObject;
  if (!record) {
    g_pCapi->CryptDestroyKey(handle);
    return CAPI_E_OUTOFMEMORY;
  }
  record->key = handle;
  record->kind = kKeySignature;
  record->container = context.container();
  // Detaching comes after the container name is copied; from here DestroyKeyObject is responsible
  // for the context and the container.
  record->provider = context.Detach();
  *key = record;
  return CAPI_OK;
}

// Hashes the password's bytes, without the terminator, with MD5 and derives an RC2 key from the
// hash, so the same password gives the same key again. No container name is stored, since the key
// uses the user's default container.
short DerivePasswordKey(const char* password, KeyObject** key) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!password || !key) return CAPI_E_NOARG;
  HCRYPTPROV provider = 0;
  const short rc = AcquireProvider(&provider, kBaseProvider, nullptr);
  if (rc != CAPI_OK) return rc;

  HCRYPTKEY handle = 0;
  HCRYPTHASH hash = 0;
  bool derived = false;
  if (g_pCapi->CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
    derived = g_pCapi->CryptHashData(hash, reinterpret_cast<const BYTE*>(password),
                                     static_cast<DWORD>(std::strlen(password)), 0) &&
              g_pCapi->CryptDeriveKey(provider, CALG_RC2, hash, 0, &handle);
    // The hash is needed only for the derivation, so it goes whether or not that succeeded; the
    // derived key stays usable without it.
    g_pCapi->CryptDestroyHash(hash);
  }
  // A null record stands for either a failed derivation or a failed allocation; `derived` tells
  // them apart for the clean-up and the return code.
  KeyObject* record = derived ? new (std::nothrow) KeyObject : nullptr;
  if (!record) {
    if (derived) g_pCapi->CryptDestroyKey(handle);
    ReleaseProvider(provider, kBaseProvider, nullptr, false);
    return derived ? CAPI_E_OUTOFMEMORY : CAPI_E_FAILED;
  }
  record->key = handle;
  record->provider = provider;
  record->kind = kKeyPassword;
  *key = record;
  return CAPI_OK;
}

short ImportKeyPair(const BYTE* blob, DWORD length, KeyObject** key) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!blob || length == 0 || !key) return CAPI_E_NOARG;
  // Checked before a container is created, so a malformed blob leaves nothing behind to delete.
  if (!PrivateKeyBlobFits(blob, length)) return CAPI_E_FAILED;
  OwnContainerContext context;
  if (context.Acquire() != CAPI_OK) return CAPI_E_FAILED;
  HCRYPTKEY handle = 0;
  // The exportable flag is what lets ExportKeyPair write this key out again later.
  if (!g_pCapi->CryptImportKey(context.provider(), blob, length, 0, CRYPT_EXPORTABLE, &handle))
    return CAPI_E_FAILED;
  KeyObject* record = new (std::nothrow) KeyObject;
  if (!record) {
    g_pCapi->CryptDestroyKey(handle);
    return CAPI_E_OUTOFMEMORY;
  }
  record->key = handle;
  record->kind = kKeySignature;
  record->container = context.container();
  record->provider = context.Detach();
  *key = record;
  return CAPI_OK;
}

short ExportKeyPair(const KeyObject* key, BYTE* buffer, DWORD* length) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!key || !length) return CAPI_E_NOARG;
  if (key->kind == kKeyPassword) return CAPI_E_NORECORD;
  DWORD size = 0;
  // With a null buffer the provider only reports the size of the blob.
  if (!g_pCapi->CryptExportKey(key->key, 0, PRIVATEKEYBLOB, 0, nullptr, &size))
    return CAPI_E_FAILED;
  if (!buffer) {
    *length = size;
    return CAPI_OK;
  }
  // On entry `*length` is the buffer's capacity. It is left unchanged when too small; calling
  // again with a null buffer gives the size needed.
  if (*length < size) return CAPI_E_BUFFERTOOSMALL;
  DWORD written = *length;
  if (!g_pCapi->CryptExportKey(key->key, 0, PRIVATEKEYBLOB, 0, buffer, &written))
    return CAPI_E_FAILED;
  *length = written;
  return CAPI_OK;
}

void DestroyKeyObject(KeyObject* key) {
  if (!key) return;
  // A record outliving an unbinding is still destroyed: its handles stay valid in the process.
  if (CapiEnsureBound()) {
    // The key goes before the context that holds it. Asking for deletion is right for password
    // keys too, because ReleaseProvider's prefix check spares the default container.
    g_pCapi->CryptDestroyKey(key->key);
    ReleaseProvider(key->provider, kBaseProvider, key->container.c_str(), true);
  }
  delete key;
}

short EncryptBuffer(const KeyObject* key, BYTE* buffer, DWORD* length, DWORD capacity) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!key) return CAPI_E_NORECORD;
  if (!length || !buffer) return CAPI_E_NOARG;
  // Block cipher with padding: at most one full block of growth.
  if (*length > 0xFFFFFFFFu - kCipherBlockSize ||
      capacity < (*length & ~(kCipherBlockSize - 1)) + kCipherBlockSize)
    return CAPI_E_BUFFERTOOSMALL;
  // The padding always adds 1 to 8 bytes: 13 bytes become 16, and 16 become 24. The caller's
  // length changes only on success.
  DWORD size = *length;
  if (!g_pCapi->CryptEncrypt(key->key, 0, TRUE, 0, buffer, &size, capacity)) return CAPI_E_FAILED;
  *length = size;
  return CAPI_OK;
}

short DecryptBuffer(const KeyObject* key, BYTE* buffer, DWORD* length) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!key) return CAPI_E_NORECORD;
  if (!buffer || !length || *length == 0) return CAPI_E_NOARG;
  // The cipher works on whole blocks in place: given a partial last block, the provider reads and
  // writes up to a block past the end of the buffer. Ciphertext is always whole blocks.
  if (*length % kCipherBlockSize != 0) return CAPI_E_BADDATA;
  // The final-block flag makes the provider check and strip the padding, so the resulting size is
  // smaller than the ciphertext. After a failure the length is unchanged, but the buffer's content
  // should not be relied on.
  DWORD size = *length;
  if (!g_pCapi->CryptDecrypt(key->key, 0, TRUE, 0, buffer, &size))
    return GetLastError() == static_cast<DWORD>(NTE_BAD_DATA) ? CAPI_E_BADDATA : CAPI_E_FAILED;
  *length = size;
  return CAPI_OK;
}

short CreateHashObject(DWORD algorithmClass, HashObject** hash) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!hash) return CAPI_E_NOARG;
  HashObject* record = new (std::nothrow) HashObject;
  if (!record) return CAPI_E_OUTOFMEMORY;
  // The later error paths need only delete the record, because the context still owns the provider
  // and container.
  OwnContainerContext context;
  if (context.Acquire() != CAPI_OK) {
    delete record;
    return CAPI_E_FAILED;
  }
  ALG_ID algorithm = 0;
  if (algorithmClass == kHashMd5) {
    algorithm = CALG_MD5;
  } else if (algorithmClass == kHashSha1) {
    algorithm = CALG_SHA1;
  } else {
    delete record;
    return CAPI_E_ALGORITHM;
  }
  if (!g_pCapi->CryptCreateHash(context.provider(), algorithm, 0, 0, &record->hash)) {
    delete record;
    return CAPI_E_FAILED;
  }
  // The class sits in the high four bits of the low byte and the progress in the low four: a new
  // SHA-1 hash has state 0x21, and 0x22 once data was added.
  record->state = algorithmClass | kHashCreated;
  record->container = context.container();
  record->provider = context.Detach();
  *hash = record;
  return CAPI_OK;
}

short HashObjectData(HashObject* hash, const BYTE* data, DWORD length) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!hash) return CAPI_E_NORECORD;
  if (!data || length == 0) return CAPI_E_NOARG;
  const DWORD state = hash->state & 0x0F;
  if (state != kHashCreated && state != kHashHashed) return CAPI_E_HASHSTATE;
  if (!g_pCapi->CryptHashData(hash->hash, data, length, 0)) return CAPI_E_FAILED;
  // Replaces only the progress bits, so the hash class is kept. Data can be added in several
  // calls.
  hash->state = (hash->state & ~0x0Fu) | kHashHashed;
  return CAPI_OK;
}

short GetHashObjectValue(HashObject* hash, BYTE* buffer, DWORD* length) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  if (!hash) return CAPI_E_NORECORD;
  if (!length) return CAPI_E_NOARG;
  // At least one successful HashObjectData call must come first, so the digest of empty input is
  // not available. Reading the value completes the provider's hash, so add all data before this.
  if ((hash->state & 0x0F) != kHashHashed) return CAPI_E_HASHSTATE;
  if (!g_pCapi->CryptGetHashParam(hash->hash, HP_HASHVAL, buffer, length, 0)) return CAPI_E_FAILED;
  return CAPI_OK;
}

void DestroyHashObject(HashObject* hash) {
  if (!hash) return;
  if (CapiEnsureBound()) {
    // The hash is destroyed while its provider context is still open.
    if (hash->hash) g_pCapi->CryptDestroyHash(hash->hash);
    ReleaseProvider(hash->provider, kBaseProvider, hash->container.c_str(), true);
  }
  delete hash;
}

// The class alone fixes how many bytes are read, 16 or 20, so both arrays must hold at least that
// many. An unknown class is reported before a null argument.
short CompareDigests(const BYTE* a, const BYTE* b, DWORD algorithmClass) {
  if (!CapiEnsureBound()) return CAPI_E_NOTBOUND;
  size_t size = 0;
  if (algorithmClass == kHashMd5) {
    size = 16;
  } else if (algorithmClass == kHashSha1) {
    size = 20;
  } else {
    return CAPI_E_UNAVAILABLE;
  }
  if (!a || !b) return CAPI_E_NOARG;
  for (size_t i = 0; i < size; ++i)
    if (a[i] != b[i]) return CAPI_E_MISMATCH;
  return CAPI_OK;
}

}  // namespace marlintk
