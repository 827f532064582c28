// Signing and verifying one digest through the toolkit against the same CryptoAPI calls made
// directly: the layer's wrapping must cost nothing measurable.
#include "Benchmark.h"

#include "MarlinTk.h"

#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using marlin_bench::Benchmark;
using marlin_bench::DoNotOptimize;

// Times two routes over one shared fixture: the toolkit signs a digest and verifies the signature,
// and the raw route makes the matching CryptoAPI calls. The fixture creates one self-signed
// identity, takes its serialized form apart and loads the key pair and certificate into raw
// handles, so both routes work with the same key. Each route fetches the fixture through Shared(),
// which builds it on the first call.
const char kProvider[] = "Microsoft Base Cryptographic Provider v1.0";

struct Fixture {
  VekDigId identity;
  VekDigest digest;
  VekDigSig signature;
  // The same key pair and certificate for the direct calls.
  HCRYPTPROV rawProvider = 0;
  PCCERT_CONTEXT rawCert = nullptr;
  HCRYPTHASH rawDigest = 0;
  int rawContainers = 0;

  Fixture() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    identity.CreateSelfSigned("Bench Signer", now, now);
    digest.Create(32);
    digest.Hash(reinterpret_cast<const BYTE*>("benchmark content"), 17);

    DWORD length = 0;
    identity.GetObjLen(&length);
    std::vector<BYTE> blob(length);
    identity.GetObjectA(blob.data(), &length);
    DWORD k = 0, c = 0;
    // Each length sits in the four bytes before its data: k at 8 with the key at 12, c at 16 + k
    // with the certificate at 20 + k. With k = 308, c is read at 324 and the certificate starts at
    // 328.
    std::memcpy(&k, &blob[8], 4);
    std::memcpy(&c, &blob[16 + k], 4);
    HCRYPTKEY key = 0;
    CryptAcquireContextA(&rawProvider, "MarlinBench-raw-signer", kProvider, PROV_RSA_FULL,
                         CRYPT_NEWKEYSET);
    CryptImportKey(rawProvider, &blob[12], k, 0, CRYPT_EXPORTABLE, &key);
    // Frees only the handle; the key pair stays in the container, where CryptSignHashA finds it as
    // AT_SIGNATURE.
    CryptDestroyKey(key);
    rawCert = CertCreateCertificateContext(X509_ASN_ENCODING, &blob[20 + k], c);
    HCRYPTPROV hashProvider = 0;
    CryptAcquireContextA(&hashProvider, nullptr, kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    CryptCreateHash(hashProvider, CALG_SHA1, 0, 0, &rawDigest);
    CryptHashData(rawDigest, reinterpret_cast<const BYTE*>("benchmark content"), 17, 0);
  }

  ~Fixture() {
    CertFreeCertificateContext(rawCert);
    // The container is closed before it is deleted by name; CRYPT_NEWKEYSET would fail in the next
    // run if it were still there.
    CryptReleaseContext(rawProvider, 0);
    HCRYPTPROV unused = 0;
    CryptAcquireContextA(&unused, "MarlinBench-raw-signer", kProvider, PROV_RSA_FULL,
                         CRYPT_DELETEKEYSET);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void ToolkitSignAndVerify() {
  Fixture& f = Shared();
  f.identity.Sign(f.digest, f.signature);
  const VekResult verified = f.signature.Verify(f.digest);
  DoNotOptimize(&verified);
}

// What the toolkit does, call for call, without the layer around it.
void RawSignAndVerify() {
  Fixture& f = Shared();
  BYTE value[40];
  DWORD length = sizeof value;

  // Sign with the identity's key.
  CryptGetHashParam(f.rawDigest, HP_HASHVAL, value, &length, 0);
  HCRYPTHASH hash = 0;
  CryptCreateHash(f.rawProvider, CALG_SHA1, 0, 0, &hash);
  // Loads the finished hash value, so the content is not hashed again.
  CryptSetHashParam(hash, HP_HASHVAL, value, 0);
  DWORD size = 0;
  // A null buffer asks only for the signature's size.
  CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, nullptr, &size);
  std::vector<BYTE> signature(size);
  CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature.data(), &size);
  CryptDestroyHash(hash);
  PCCERT_CONTEXT copy = CertDuplicateCertificateContext(f.rawCert);

  // Verify in a fresh container with the certificate's public key.
  length = sizeof value;
  CryptGetHashParam(f.rawDigest, HP_HASHVAL, value, &length, 0);
  char container[48];
  // Process id and counter give each run its own container name, such as MarlinBench-1234-0 and
  // then MarlinBench-1234-1.
  std::snprintf(container, sizeof container, "MarlinBench-%lu-%d", GetCurrentProcessId(),
                f.rawContainers++);
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, container, kProvider, PROV_RSA_FULL, 0))
    CryptAcquireContextA(&provider, container, kProvider, PROV_RSA_FULL, CRYPT_NEWKEYSET);
  HCRYPTKEY publicKey = 0;
  CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, &copy->pCertInfo->SubjectPublicKeyInfo,
                           &publicKey);
  CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash);
  CryptSetHashParam(hash, HP_HASHVAL, value, 0);
  const BOOL verified = CryptVerifySignatureA(hash, signature.data(), size, publicKey, nullptr, 0);
  CryptDestroyHash(hash);
  CryptDestroyKey(publicKey);
  CryptReleaseContext(provider, 0);
  HCRYPTPROV unused = 0;
  // Deleting yields no usable handle, so nothing is released afterwards.
  CryptAcquireContextA(&unused, container, kProvider, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
  CertFreeCertificateContext(copy);
  DoNotOptimize(&verified);
}

const bool registered = marlin_bench::Register(Benchmark{
    "VekDigId::Sign + VekDigSig::Verify, one digest", "the same CryptoAPI calls made directly",
    ToolkitSignAndVerify, RawSignAndVerify, 20, 1.2});

}  // namespace
