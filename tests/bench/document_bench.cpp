// Signing and verifying a document, and opening a signature file, against the raw cryptography
// they cannot avoid.
#include "Benchmark.h"

#include "MarlinTk.h"
#include "TempDir.h"
#include "TestImage.h"

#include <wincrypt.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using marlin_bench::Benchmark;
using marlin_bench::DoNotOptimize;

// Pairs two toolkit operations with raw baselines: Sign plus Verify of a document against one
// hash, signature and check, and opening a protected signature file against its key derivation,
// decryption and digest. The fixture saves one signature file with a password, fills one document
// block and creates a separate raw key pair. The benchmark functions share it through Shared(), so
// the file's password and the document must stay as the constructor left them.
const char kProvider[] = "Microsoft Base Cryptographic Provider v1.0";
constexpr LONG kDocumentSize = 1 << 20;

struct Fixture {
  marlin_testing::ScopedTempDir dir;
  // Held by pointer so that it is created in the constructor body, after CoInitializeEx; a plain
  // member would be constructed before COM is initialised.
  marlin_testing::ScopedTestImageClass* imageClass = nullptr;
  std::string path;
  HGLOBAL document = nullptr;
  std::vector<BYTE> fileBytes;
  // For the raw baselines: a key pair in a container, and the file's stored body.
  HCRYPTPROV signer = 0;
  HCRYPTKEY publicKey = 0;

  Fixture() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    imageClass = new marlin_testing::ScopedTestImageClass;
    path = dir.File("bench.gly");
    VekGLYFile file;
    file.SetUserName("Bench Signer");
    IVekPersistMem* image = marlin_testing::NewTestImage(marlin_testing::MakeImageBlob(1, 4096));
    file.SetImage(image);
    image->Release();
    SYSTEMTIME now;
    GetSystemTime(&now);
    file.m_pDigId->CreateSelfSigned("Bench Signer", now, now);
    file.Save(path.c_str(), "secret", "");
    // Read only after Save, so the raw baseline gets the bytes that Open reads.
    fileBytes = marlin_testing::ReadFileBytes(path);

    document = GlobalAlloc(GMEM_MOVEABLE, kDocumentSize);
    BYTE* p = static_cast<BYTE*>(GlobalLock(document));
    // The cast keeps the low byte: i = 37 gives 259, stored as 3.
    for (LONG i = 0; i < kDocumentSize; ++i) p[i] = static_cast<BYTE>(i * 7);
    GlobalUnlock(document);

    CryptAcquireContextA(&signer, "MarlinBench-document-signer", kProvider, PROV_RSA_FULL,
                         CRYPT_NEWKEYSET);
    HCRYPTKEY pair = 0;
    // The upper 16 bits of the flags carry the key length, here 1024 bits, which makes a signature
    // 128 bytes long, the size of the buffer in HashSignVerifyRaw.
    CryptGenKey(signer, AT_SIGNATURE, (1024u << 16) | CRYPT_EXPORTABLE, &pair);
    // A second handle to the pair in the container, so the first can be destroyed below.
    CryptGetUserKey(signer, AT_SIGNATURE, &publicKey);
    CryptDestroyKey(pair);
  }

  ~Fixture() {
    CryptDestroyKey(publicKey);
    CryptReleaseContext(signer, 0);
    HCRYPTPROV unused = 0;
    CryptAcquireContextA(&unused, "MarlinBench-document-signer", kProvider, PROV_RSA_FULL,
                         CRYPT_DELETEKEYSET);
    GlobalFree(document);
    delete imageClass;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void SignAndVerifyDocument() {
  Fixture& f = Shared();
  LONG result = 0;
  HGLOBAL token = Sign(GlobalAlloc(GMEM_MOVEABLE, 1), "bench", f.path.c_str(), "secret", f.document,
                       kDocumentSize, &result);
  HGLOBAL image = GlobalAlloc(GMEM_MOVEABLE, 1), name = GlobalAlloc(GMEM_MOVEABLE, 1),
          certificate = GlobalAlloc(GMEM_MOVEABLE, 1);
  HGLOBAL verified =
      Verify(image, name, certificate, token, "bench", f.document, kDocumentSize, &result);
  DoNotOptimize(&result);
  // A non-null result takes the place of the image block; on null the block passed in is freed
  // instead. One of the two is freed, not both.
  GlobalFree(verified ? verified : image);
  GlobalFree(name);
  GlobalFree(certificate);
  GlobalFree(token);
}

// One SHA-1 of the document, then one RSA signature over it and its verification.
void HashSignVerifyRaw() {
  Fixture& f = Shared();
  HCRYPTHASH hash = 0;
  CryptCreateHash(f.signer, CALG_SHA1, 0, 0, &hash);
  CryptHashData(hash, static_cast<const BYTE*>(GlobalLock(f.document)), kDocumentSize, 0);
  GlobalUnlock(f.document);
  BYTE signature[128];
  DWORD size = sizeof signature;
  CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature, &size);
  // The hash object still holds its finished value after signing, so the document is hashed once
  // for both steps.
  const BOOL ok = CryptVerifySignatureA(hash, signature, size, f.publicKey, nullptr, 0);
  CryptDestroyHash(hash);
  DoNotOptimize(&ok);
}

void OpenSignatureFile() {
  Fixture& f = Shared();
  VekGLYFile file;
  const VekResult rc = file.Open(f.path.c_str(), "secret", "");
  DoNotOptimize(&rc);
}

// The password key, the decryption and the MD5 of the same stored body.
void DecryptAndDigestRaw() {
  Fixture& f = Shared();
  // Copied afresh each run because CryptDecrypt overwrites its buffer; the first 8 bytes of the
  // file are left out of the decryption.
  std::vector<BYTE> body(f.fileBytes.begin() + 8, f.fileBytes.end());
  HCRYPTPROV provider = 0;
  CryptAcquireContextA(&provider, nullptr, kProvider, PROV_RSA_FULL, 0);
  HCRYPTHASH hash = 0;
  CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
  CryptHashData(hash, reinterpret_cast<const BYTE*>("secret"), 6, 0);
  HCRYPTKEY key = 0;
  CryptDeriveKey(provider, CALG_RC2, hash, 0, &key);
  CryptDestroyHash(hash);
  DWORD length = static_cast<DWORD>(body.size());
  // On return length is the plaintext size without padding, which the digest below relies on.
  CryptDecrypt(key, 0, TRUE, 0, body.data(), &length);
  CryptDestroyKey(key);
  CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
  // The digest leaves out the first 16 plaintext bytes: a length of 4113 hashes 4097.
  CryptHashData(hash, body.data() + 16, length - 16, 0);
  BYTE digest[16];
  DWORD size = sizeof digest;
  CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
  CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  DoNotOptimize(digest);
}

// The && registers the second benchmark only if the first registration returned true.
const bool registered =
    marlin_bench::Register(Benchmark{"Sign + Verify of a 1 MB document",
                                     "one SHA-1 of the 1 MB and one raw RSA sign and verify",
                                     SignAndVerifyDocument, HashSignVerifyRaw, 5, 1.5}) &&
    marlin_bench::Register(Benchmark{"VekGLYFile::Open of a protected file",
                                     "raw password key, decryption and MD5 of the same body",
                                     OpenSignatureFile, DecryptAndDigestRaw, 20, 1.5});

}  // namespace
