// The toolkit's readers: the signature file and the token (behind their digest and password
// encryption), the identity and signature blobs, and the image blob a token carries.
#include "../harness/FaultReporter.h"
#include "../harness/Target.h"
#include "Support.h"

#include "MarlinTk.h"
#include "CryptoLayer.h"
#include "SealedBlock.h"

#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>

#include <cstring>
#include <memory>

namespace fuzz {

namespace {

// Test values of the fuzzing runs, not secrets of any kind.
constexpr char kPassword[] = "fuzz password";
constexpr char kKeyText[] = "fuzz key text";
constexpr char kFileId[] = "ID-7";
constexpr char kSignedContent[] = "The content a token signs.";

SYSTEMTIME Time(WORD year) {
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = 12;
  time.wDay = 13;
  time.wHour = 10;
  return time;
}

// A new identity with a self-signed certificate; its blob in *blob.
bool NewIdentity(const char* subject, VekDigId* identity, Bytes* blob) {
  if (identity->CreateSelfSigned(subject, Time(2024), Time(2034)) != MTK_OK) return false;
  DWORD length = 0;
  if (identity->GetObjLen(&length) != MTK_OK) return false;
  blob->resize(length);
  return identity->GetObjectA(blob->data(), &length) == MTK_OK;
}

// The SHA-1 of the signed content, as signing and verifying take it.
bool ContentDigest(VekDigest* digest) {
  return digest->Create(32) == MTK_OK && digest->Hash(reinterpret_cast<const BYTE*>(kSignedContent),
                                                      sizeof kSignedContent - 1) == MTK_OK;
}

// What every reader of a certificate answers; the answers are not checked, the reading is.
void ReadCertificate(IVekCertRead& cert) {
  DWORD value = 0, length = 0;
  char text[512];
  BYTE bytes[64];
  SYSTEMTIME from, to;
  cert.GetCertVersion(&value);
  cert.GetCertKeyAlg(&value);
  cert.GetCertSubjectLength(&length);
  cert.GetCertSubject(text, sizeof text);
  cert.GetCertSubject(text, 3);
  cert.GetCertIssuerLength(&length);
  cert.GetCertIssuer(text, sizeof text);
  cert.GetCertValidityPeriod(&from, &to);
  length = sizeof bytes;
  cert.GetCertSerialNumber(bytes, &length);
  length = 0;
  cert.GetCertSerialNumber(nullptr, &length);
  for (DWORD algorithm : {16u, 32u}) {
    length = sizeof bytes;
    cert.GetCertThumbprint(bytes, &length, algorithm);
  }
}

// The plain form of a sealed block: decrypted when its flags say it is protected (`password`),
// digest and length still as stored. Empty when it does not open.
Bytes Unsealed(const Bytes& block, const char* password) {
  if (block.size() < 32) return {};
  Bytes copy = block;
  const DWORD stored = marlin::LoadU32LE(copy.data() + marlintk::kLengthOffset);
  if (stored != copy.size() - 8) return {};
  const WORD flags = marlin::LoadU16LE(copy.data() + marlintk::kFlagsOffset);
  DWORD body = 0;
  if (marlintk::OpenSealedBlock(copy.data(), stored, flags ? password : nullptr, &body) != MTK_OK)
    return {};
  copy.resize(marlintk::kBodyOffset + body);
  return copy;
}

// Seals a plain block again with the toolkit's sealer: digest, length and, when the (mutated)
// flags word is not zero, encryption with `password`.
bool Sealed(const Bytes& plain, const char* password, Bytes* input) {
  if (plain.size() <= marlintk::kHashedFrom || plain.size() > 0xFFFFFF) return false;
  Bytes block = plain;
  const DWORD plainLength = static_cast<DWORD>(block.size());
  block.resize(block.size() + 2 * marlintk::kCipherBlockSize);
  const WORD flags = marlin::LoadU16LE(block.data() + marlintk::kFlagsOffset);
  DWORD stored = 0;
  if (marlintk::SealBlock(block.data(), plainLength, static_cast<DWORD>(block.size()),
                          flags ? password : nullptr, &stored) != MTK_OK)
    return false;
  block.resize(static_cast<size_t>(stored) + 8);
  input->swap(block);
  return true;
}

std::vector<Bytes> AllUnsealed(const std::vector<Bytes>& seeds, const char* password) {
  std::vector<Bytes> plain;
  for (const Bytes& seed : seeds) {
    Bytes p = Unsealed(seed, password);
    if (!p.empty()) plain.push_back(std::move(p));
  }
  return plain;
}

// Persisted forms of a vector and a bitmap image.
std::vector<Bytes> SampleImageBlobs() {
  std::vector<Bytes> blobs;
  for (const auto& points : SampleSignatures()) {
    Bytes blob = PersistedImage(VectorImageOf(points).Get());
    if (!blob.empty()) blobs.push_back(std::move(blob));
  }
  const std::vector<Bytes> dibs = SamplePackedDibs();
  if (!dibs.empty()) {
    Bytes blob = PersistedImage(BitmapImageOf(dibs.front()).Get());
    if (!blob.empty()) blobs.push_back(std::move(blob));
  }
  return blobs;
}

// --- The signature file ---

class SignatureFileTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    VekDigId identity;
    Bytes identityBlob;
    if (!classes_.Registered() || !NewIdentity("Jane Fuzz", &identity, &identityBlob)) return seeds;
    const auto signatures = SampleSignatures();
    const std::vector<Bytes> dibs = SamplePackedDibs();
    const marlin::ComPtr<IVekPersistMem> images[] = {
        VectorImageOf(signatures[0]),
        dibs.empty() ? marlin::ComPtr<IVekPersistMem>() : BitmapImageOf(dibs.front())};
    struct Variant {
      WORD flags;
      const char* id;
      bool withIdentity;
    };
    for (const auto& image : images) {
      if (!image) continue;
      for (const Variant v :
           {Variant{marlintk::kProtectedFlag, "", true}, Variant{0, kFileId, true},
            Variant{marlintk::kProtectedFlag, kFileId, false}}) {
        VekGLYFile file;
        VekGLYFile::VekGLYFileParams params;
        params.wFlags = v.flags;
        params.stTime = Time(2026);
        params.wExtra = 0x1234;
        file.SetParams(&params);
        file.SetUserName("Jane Fuzz");
        file.SetImage(image.Get());
        if (v.withIdentity)
          file.m_pDigId->SetObject(identityBlob.data(), static_cast<DWORD>(identityBlob.size()));
        if (file.Save(scratch_.Path().c_str(), kPassword, v.id) == MTK_OK)
          seeds.push_back(scratch_.Read());
      }
    }
    return seeds;
  }

  std::vector<Bytes> PlainSeeds(const std::vector<Bytes>& seeds) override {
    return AllUnsealed(seeds, kPassword);
  }

  bool Seal(const Bytes& plain, Bytes* input) override { return Sealed(plain, kPassword, input); }

  void Run(const uint8_t* data, size_t size) override {
    if (!scratch_.Write(data, size)) FaultReporter::Fail("the scratch file cannot be written");
    VekGLYFile file;
    // Bit 15 of the flags word says that the file has an id string.
    const bool hasId = size >= 4 && (marlin::LoadU16LE(data + 2) & 0x8000);
    const char* path = scratch_.Path().c_str();
    file.HasId(path);
    file.HasPassword(path);
    if (file.Open(path, kPassword, hasId ? kFileId : "") != MTK_OK) return;
    char name[64];
    file.GetUserNameA(name, sizeof name);
    VekGLYFile::VekGLYFileParams params;
    file.GetParams(&params);
    ReadCertificate(*file.m_pDigId);
    marlin::ComPtr<IVekSigImage> image;
    if (file.GetImage(IID_IVekSigImage, image.ReceiveVoid()) == MTK_OK) {
      for (const RECT& target : DrawingSurface::Targets()) image->Draw(surface_.dc(), &target, 2);
    }
  }

 private:
  ImageClasses classes_;
  ScratchFile scratch_{".gly"};
  DrawingSurface surface_;
};

// --- The token ---

class TokenTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    VekDigId identity;
    Bytes identityBlob;
    if (!classes_.Registered() || !NewIdentity("Jane Fuzz", &identity, &identityBlob)) return seeds;
    for (const Bytes& image : SampleImageBlobs()) {
      for (WORD flags : {marlintk::kProtectedFlag, WORD{0}}) {
        VekToken token;
        VekToken::VekTokenParams params;
        params.wFlags = flags;
        params.stTime = Time(2026);
        token.SetParams(&params);
        token.SetUserName("Jane Fuzz");
        VekDigest digest;
        DWORD length = 0;
        if (token.m_pImage->SetObject(image.data(), static_cast<DWORD>(image.size())) != MTK_OK ||
            !ContentDigest(&digest) || identity.Sign(digest, *token.m_pDigSig) != MTK_OK ||
            token.GetTokenLen(&length) != MTK_OK)
          continue;
        Bytes bytes(length);
        if (token.GetToken(kKeyText, bytes.data(), &length) != MTK_OK) continue;
        bytes.resize(length);
        seeds.push_back(std::move(bytes));
      }
    }
    return seeds;
  }

  std::vector<Bytes> PlainSeeds(const std::vector<Bytes>& seeds) override {
    return AllUnsealed(seeds, kKeyText);
  }

  bool Seal(const Bytes& plain, Bytes* input) override { return Sealed(plain, kKeyText, input); }

  void Run(const uint8_t* data, size_t size) override {
    VekToken token;
    if (token.SetToken(kKeyText, data, static_cast<DWORD>(size)) != MTK_OK) return;
    char name[64];
    token.GetUserNameA(name, sizeof name);
    ReadCertificate(*token.m_pDigSig);
    VekDigest digest;
    if (ContentDigest(&digest)) token.m_pDigSig->Verify(digest);
    DWORD length = 0;
    if (token.m_pImage->GetObjLen(&length) == MTK_OK) {
      Bytes image(length);
      token.m_pImage->GetObjectA(image.data(), &length);
    }
    // Written again, as the control does when it saves a document.
    if (token.GetTokenLen(&length) == MTK_OK) {
      Bytes again(length);
      token.GetToken(kKeyText, again.data(), &length);
    }
  }

 private:
  ImageClasses classes_;
};

// --- Identity and signature blobs ---

// The subjects of the seed identities: one of plain letters, one with a character outside ASCII.
constexpr const char* kSubjects[] = {"Jane Fuzz",
                                     "Z\xF6"
                                     "e Fuzz"};

// What an object of the toolkit wrote must read back into a new one.
template <typename Object>
void ExpectReadsBack(Object& read, const char* fault) {
  DWORD length = 0;
  if (read.GetObjLen(&length) != MTK_OK) return;
  Bytes blob(length);
  if (read.GetObjectA(blob.data(), &length) != MTK_OK) return;
  Object again;
  if (again.SetObject(blob.data(), length) != MTK_OK) FaultReporter::Fail(fault);
}

class IdentityTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    for (const char* subject : kSubjects) {
      VekDigId identity;
      Bytes blob;
      if (NewIdentity(subject, &identity, &blob)) seeds.push_back(std::move(blob));
    }
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    VekDigId identity;
    if (identity.SetObject(data, static_cast<DWORD>(size)) != MTK_OK) return;
    ReadCertificate(identity);
    ExpectReadsBack(identity, "an identity blob the toolkit wrote does not read back");
  }
};

class SignatureTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    for (const char* subject : kSubjects) {
      VekDigId identity;
      Bytes blob;
      VekDigest digest;
      VekDigSig signature;
      DWORD length = 0;
      if (!NewIdentity(subject, &identity, &blob) || !ContentDigest(&digest) ||
          identity.Sign(digest, signature) != MTK_OK || signature.GetObjLen(&length) != MTK_OK)
        continue;
      Bytes bytes(length);
      if (signature.GetObjectA(bytes.data(), &length) == MTK_OK) seeds.push_back(std::move(bytes));
    }
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    VekDigSig signature;
    if (signature.SetObject(data, static_cast<DWORD>(size)) != MTK_OK) return;
    ReadCertificate(signature);
    VekDigest digest;
    if (ContentDigest(&digest)) signature.Verify(digest);
    ExpectReadsBack(signature, "a signature blob the toolkit wrote does not read back");
  }
};

// The image blob as a token carries it.
class ImageBlobTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    return classes_.Registered() ? SampleImageBlobs() : std::vector<Bytes>();
  }

  void Run(const uint8_t* data, size_t size) override {
    VekImage image;
    if (image.SetObject(data, static_cast<DWORD>(size)) != MTK_OK) return;
    DWORD length = 0;
    if (image.GetObjLen(&length) != MTK_OK || length > size)
      FaultReporter::Fail("an image blob claims more bytes than it was given");
    Bytes copy(length);
    if (image.GetObjectA(copy.data(), &length) != MTK_OK ||
        std::memcmp(copy.data(), data, length) != 0)
      FaultReporter::Fail("an image blob does not come back as it was given");
  }

 private:
  ImageClasses classes_;
};

const TargetRegistration kSignatureFile("glyfile", [] {
  return std::unique_ptr<Target>(new SignatureFileTarget);
});
const TargetRegistration kToken("token", [] { return std::unique_ptr<Target>(new TokenTarget); });
const TargetRegistration kIdentity("digid",
                                   [] { return std::unique_ptr<Target>(new IdentityTarget); });
const TargetRegistration kSignature("digsig",
                                    [] { return std::unique_ptr<Target>(new SignatureTarget); });
const TargetRegistration kImageBlob("vekimage",
                                    [] { return std::unique_ptr<Target>(new ImageBlobTarget); });

}  // namespace

}  // namespace fuzz
