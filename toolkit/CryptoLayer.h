// The cryptographic service layer: providers and the layer's own throwaway key containers, key and
// hash records, the password key, symmetric encryption and digests, all through the bound CryptoAPI
// table. Every operation returns one of the layer's codes below; the toolkit's classes translate
// them before they reach a caller.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <string>

namespace marlintk {

constexpr short CAPI_OK = 0;
constexpr short CAPI_E_FAILED = -1;   // a CryptoAPI call failed, or an entry point was missing
constexpr short CAPI_E_BADDATA = -7;  // decryption found bad data (a wrong password, usually)
constexpr short CAPI_E_UNAVAILABLE =
    -9;  // library not loadable, unknown provider or comparison class, bad version
constexpr short CAPI_E_NORECORD = -11;  // a required record is missing; export of a password key
constexpr short CAPI_E_NOARG = -12;  // a required argument is missing; a date that does not convert
constexpr short CAPI_E_ALGORITHM = -13;       // unsupported algorithm class
constexpr short CAPI_E_BUFFERTOOSMALL = -14;  // the caller's buffer is too small
constexpr short CAPI_E_MISMATCH = -18;        // digests differ; a signature does not verify
constexpr short CAPI_E_HASHSTATE = -19;       // hash operation not allowed in the current state
constexpr short CAPI_E_NOTBOUND = -22;        // the layer could not be bound
constexpr short CAPI_E_OUTOFMEMORY = -23;     // out of memory

// The provider every operation of the toolkit uses.
extern const char kBaseProvider[];

// Containers whose names start with this word are the layer's own, and only those are ever deleted.
extern const char kOwnContainerPrefix[];

enum KeyKind : int {
  kKeyExchange = 1,   // exchange key pair
  kKeySignature = 2,  // signature key pair in a container of the layer's own
  kKeyPassword = 3,   // key derived from a password, in the user's default container
};

struct KeyObject {
  HCRYPTKEY key = 0;
  HCRYPTPROV provider = 0;
  int kind = 0;
  std::string container;  // empty for password keys
};

enum HashClass : DWORD {
  kHashMd5 = 0x10,   // 16-byte digest
  kHashSha1 = 0x20,  // 20-byte digest
};

enum HashState : DWORD {
  kHashCreated = 1,
  kHashHashed = 2,
};

struct HashObject {
  HCRYPTHASH hash = 0;
  HCRYPTPROV provider = 0;
  std::string container;
  DWORD state = 0;  // HashClass | HashState
};

// "Attestix-<pid>-<n>" with a process-wide 16-bit counter n that wraps.
std::string NewContainerName();

// Opens (or creates) `container` of a known provider; null container: the user's default one.
short AcquireProvider(HCRYPTPROV* provider, const char* providerName, const char* container);

// Releases the context and, when asked, deletes the container if it is one of the layer's own.
short ReleaseProvider(HCRYPTPROV provider, const char* providerName, const char* container,
                      bool deleteContainer);

short GenerateKeyPair(KeyObject** key);
short DerivePasswordKey(const char* password, KeyObject** key);
short ImportKeyPair(const BYTE* blob, DWORD length, KeyObject** key);
// With no buffer stores the size the export needs; the key pair leaves unencrypted.
short ExportKeyPair(const KeyObject* key, BYTE* buffer, DWORD* length);
void DestroyKeyObject(KeyObject* key);

// The password cipher (RC2) encrypts blocks of 8 bytes.
constexpr DWORD kCipherBlockSize = 8;

// Encrypts in place; `capacity` must be at least the length rounded down to a multiple of 8,
// plus 8.
short EncryptBuffer(const KeyObject* key, BYTE* buffer, DWORD* length, DWORD capacity);
// Decrypts in place; a length that is not a whole number of blocks is bad data and is refused
// before the provider sees it.
short DecryptBuffer(const KeyObject* key, BYTE* buffer, DWORD* length);

short CreateHashObject(DWORD algorithmClass, HashObject** hash);
short HashObjectData(HashObject* hash, const BYTE* data, DWORD length);
short GetHashObjectValue(HashObject* hash, BYTE* buffer, DWORD* length);
void DestroyHashObject(HashObject* hash);

short CompareDigests(const BYTE* a, const BYTE* b, DWORD algorithmClass);

// A context in a fresh container of the layer's own. Unless an operation takes it over with Detach,
// the context is released and its container deleted when this goes out of scope.
class OwnContainerContext {
 public:
  OwnContainerContext();
  ~OwnContainerContext();
  OwnContainerContext(const OwnContainerContext&) = delete;
  OwnContainerContext& operator=(const OwnContainerContext&) = delete;

  short Acquire();
  HCRYPTPROV provider() const { return provider_; }
  const std::string& container() const { return container_; }
  HCRYPTPROV Detach();

 private:
  std::string container_;
  HCRYPTPROV provider_ = 0;
};

// Owned CryptoAPI key and hash handles, destroyed through the bound table.
class ScopedCapiKey {
 public:
  ScopedCapiKey() = default;
  ~ScopedCapiKey();
  ScopedCapiKey(const ScopedCapiKey&) = delete;
  ScopedCapiKey& operator=(const ScopedCapiKey&) = delete;
  HCRYPTKEY get() const { return key_; }
  HCRYPTKEY* receive() { return &key_; }

 private:
  HCRYPTKEY key_ = 0;
};

class ScopedCapiHash {
 public:
  ScopedCapiHash() = default;
  ~ScopedCapiHash();
  ScopedCapiHash(const ScopedCapiHash&) = delete;
  ScopedCapiHash& operator=(const ScopedCapiHash&) = delete;
  HCRYPTHASH get() const { return hash_; }
  HCRYPTHASH* receive() { return &hash_; }

 private:
  HCRYPTHASH hash_ = 0;
};

struct KeyObjectDeleter {
  void operator()(KeyObject* key) const { DestroyKeyObject(key); }
};
using KeyObjectPtr = std::unique_ptr<KeyObject, KeyObjectDeleter>;

struct HashObjectDeleter {
  void operator()(HashObject* hash) const { DestroyHashObject(hash); }
};
using HashObjectPtr = std::unique_ptr<HashObject, HashObjectDeleter>;

}  // namespace marlintk
