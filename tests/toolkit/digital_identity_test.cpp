// VekDigest, VekDigId, VekDigSig and their certificate readers against the real CryptoAPI.
#include "CapiTestSupport.h"
#include "ByteBuilder.h"
#include "MarlinTk.h"

#include <gtest/gtest.h>

#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

using marlin_testing::FromHex;
using marlin_testing::OwnContainersOfThisProcess;
using marlin_testing::ToHex;
using namespace marlin_testing;  // byte builders
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Helpers

Bytes DigestOf(const std::string& data, DWORD algorithm = 32) {
  // Runs one complete digest and returns its bytes. The checks are EXPECT because an ASSERT cannot
  // be used in a function that returns a value.
  VekDigest digest;
  EXPECT_EQ(digest.Create(algorithm), MTK_OK);
  EXPECT_EQ(
      digest.Hash(reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
      MTK_OK);
  // Goes in as the buffer's capacity and comes back as the digest's size, 20 for SHA-1 or 16 for
  // MD5, to which the vector is then cut.
  DWORD length = 40;
  Bytes value(40);
  EXPECT_EQ(digest.GetDigest(value.data(), &length), MTK_OK);
  value.resize(length);
  return value;
}

// Returns the digest object itself, already fed with data, because Sign and Verify take the object
// and not its bytes.
std::unique_ptr<VekDigest> Sha1Of(const std::string& data) {
  auto digest = std::make_unique<VekDigest>();
  EXPECT_EQ(digest->Create(32), MTK_OK);
  EXPECT_EQ(
      digest->Hash(reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
      MTK_OK);
  return digest;
}

// Asks for the length first and then fetches exactly that many bytes. It works for identities and
// signatures alike, as both are written through the same interface.
Bytes BlobOf(IVekSerialObject& object) {
  DWORD length = 0;
  EXPECT_EQ(object.GetObjLen(&length), MTK_OK);
  Bytes blob(length);
  EXPECT_EQ(object.GetObjectA(blob.data(), &length), MTK_OK);
  EXPECT_EQ(length, blob.size());
  return blob;
}

// The two parts of an identity blob, read at their fixed places.
struct IdentityParts {
  Bytes keyBlob;
  Bytes certificate;
};

// The blob is a row of 32-bit words and data: version at 0, a tag at 4, key length k at 8, the key
// at 12, a second tag at 12 + k, the certificate length at 16 + k and the certificate at 20 + k.
// With k = 596 the certificate starts at 616. Nothing is checked against the blob's size, so pass
// only well-formed blobs.
IdentityParts SplitIdentityBlob(const Bytes& blob) {
  IdentityParts parts;
  const uint32_t k = GetU32(blob, 8);
  parts.keyBlob.assign(blob.begin() + 12, blob.begin() + 12 + k);
  const uint32_t c = GetU32(blob, 16 + k);
  parts.certificate.assign(blob.begin() + 20 + k, blob.begin() + 20 + k + c);
  return parts;
}

// The reverse of SplitIdentityBlob, with the version left open so that a test can write one the
// reader must refuse.
Bytes IdentityBlob(uint32_t version, const Bytes& key, const Bytes& cert) {
  Bytes b;
  PutU32(b, version);
  PutU32(b, 0x200);
  PutU32(b, static_cast<uint32_t>(key.size()));
  Append(b, key);
  PutU32(b, 3);
  PutU32(b, static_cast<uint32_t>(cert.size()));
  Append(b, cert);
  return b;
}

// Takes the reader interface, so the same helper serves an identity and a signature that carries a
// certificate.
std::string Subject(IVekCertRead& reader) {
  char text[256];
  EXPECT_EQ(reader.GetCertSubject(text, sizeof text), MTK_OK);
  return text;
}

// One identity for the whole suite: key generation is the slow part.
class DigitalIdentity : public ::testing::Test {
 protected:
  // Runs once for this suite and once more for each suite derived from the fixture, since those
  // inherit it. Each run makes a new key, so the blob differs from suite to suite and tests must
  // not rely on fixed key or certificate bytes.
  static void SetUpTestSuite() {
    notBefore_ = MakeSystemTime(2026, 12, 13, 9, 30, 15);
    notAfter_ = MakeSystemTime(2031, 12, 13, 9, 30, 15);
    jane_ = new VekDigId;
    ASSERT_EQ(jane_->CreateSelfSigned("Jane Doe", notBefore_, notAfter_), MTK_OK);
    // Stored once as the known good blob. Tests that damage it work on their own copy.
    janeBlob_ = new Bytes(BlobOf(*jane_));
  }
  static void TearDownTestSuite() {
    delete jane_;
    delete janeBlob_;
    jane_ = nullptr;
  }

  // Every test ends with no more of the layer's containers than it started with.
  void SetUp() override { containers_ = OwnContainersOfThisProcess(); }
  // Runs after the test body's local objects are destroyed, so containers they held must be gone
  // by now. Whatever belongs to the shared identity was already there at SetUp and is in both
  // sets.
  void TearDown() override { EXPECT_EQ(OwnContainersOfThisProcess(), containers_) << "leaked"; }

  // The object is shared by the tests of a suite. Use it only for reading and signing; loading or
  // creating another identity in it would change the results of later tests.
  static VekDigId& Jane() { return *jane_; }
  static const Bytes& JaneBlob() { return *janeBlob_; }

  static SYSTEMTIME notBefore_, notAfter_;

 private:
  static VekDigId* jane_;
  static Bytes* janeBlob_;
  std::set<std::string> containers_;
};

SYSTEMTIME DigitalIdentity::notBefore_;
SYSTEMTIME DigitalIdentity::notAfter_;
VekDigId* DigitalIdentity::jane_;
Bytes* DigitalIdentity::janeBlob_;

// ---------------------------------------------------------------------------------------------
// VekDigest

TEST(VekDigest, DigestsByAlgorithmBits) {
  // The algorithm is chosen by bits 4 to 7: 16 is 0x10 and gives MD5, 32 is 0x20 and gives SHA-1.
  // 0x21 has the same bits as 0x20, while 48 (0x30) and 0 name no accepted algorithm.
  EXPECT_EQ(ToHex(DigestOf("abc", 16)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(ToHex(DigestOf("abc", 32)), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(ToHex(DigestOf("abc", 0x21)), ToHex(DigestOf("abc", 32))) << "only bits 4 to 7 count";
  VekDigest digest;
  EXPECT_EQ(digest.Create(48), MTK_E_FAILED);
  EXPECT_EQ(digest.Create(0), MTK_E_FAILED);
}

TEST(VekDigest, NothingToReadBeforeTheFirstHash) {
  VekDigest digest;
  BYTE value[40];
  DWORD length = sizeof value;
  EXPECT_EQ(digest.Hash(reinterpret_cast<const BYTE*>("a"), 1), MTK_E_FAILED) << "not created";
  ASSERT_EQ(digest.Create(32), MTK_OK);
  EXPECT_EQ(digest.GetDigest(value, &length), MTK_E_FAILED);
  EXPECT_EQ(digest.GetDigestLen(&length), MTK_E_FAILED);
  // Refused calls must add nothing to the digest: the value read at the end is that of "abc"
  // alone.
  EXPECT_EQ(digest.Hash(nullptr, 1), MTK_E_FAILED);
  EXPECT_EQ(digest.Hash(value, 0), MTK_E_FAILED);
  // Data may come in pieces. "ab" followed by "c" has to give the same SHA-1 value as "abc" in one
  // call.
  ASSERT_EQ(digest.Hash(reinterpret_cast<const BYTE*>("ab"), 2), MTK_OK);
  ASSERT_EQ(digest.Hash(reinterpret_cast<const BYTE*>("c"), 1), MTK_OK);
  ASSERT_EQ(digest.GetDigestLen(&length), MTK_OK);
  EXPECT_EQ(length, 20u);
  length = 19;
  EXPECT_EQ(digest.GetDigest(value, &length), MTK_E_FAILED) << "capacity below the digest";
  // The refused read does not use up the digest; a second call with enough room still gets the
  // value.
  length = sizeof value;
  ASSERT_EQ(digest.GetDigest(value, &length), MTK_OK);
  EXPECT_EQ(ToHex(value, length), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// ---------------------------------------------------------------------------------------------
// VekDigId: the self-signed certificate

TEST_F(DigitalIdentity, CertificateNamesTheSignerAndCarriesTheGivenValidity) {
  VekDigId& id = Jane();
  EXPECT_EQ(Subject(id), "CN=Jane Doe");
  char issuer[64];
  ASSERT_EQ(id.GetCertIssuer(issuer, sizeof issuer), MTK_OK);
  EXPECT_STREQ(issuer, "CN=Jane Doe");
  // Starts at 99 so that the expected 0 can only come from the call. X.509 stores version 1 as the
  // number 0.
  DWORD value = 99;
  ASSERT_EQ(id.GetCertVersion(&value), MTK_OK);
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(id.GetCertKeyAlg(&value), MTK_OK);
  EXPECT_EQ(value, 0x00070A00u);
  // A null buffer asks for the size only.
  ASSERT_EQ(id.GetCertSerialNumber(nullptr, &value), MTK_OK);
  EXPECT_EQ(value, 16u);
  ASSERT_EQ(id.GetCertSubjectLength(&value), MTK_OK);
  // "CN=Jane Doe" has 11 characters, and the length counts the terminator too.
  EXPECT_EQ(value, 12u);
  ASSERT_EQ(id.GetCertIssuerLength(&value), MTK_OK);
  EXPECT_EQ(value, 12u);

  SYSTEMTIME from = {}, to = {};
  ASSERT_EQ(id.GetCertValidityPeriod(&from, &to), MTK_OK);
  // Milliseconds are left out of the comparison because certificate times are kept here to the
  // second.
  for (auto pair : {std::make_pair(from, notBefore_), std::make_pair(to, notAfter_)}) {
    EXPECT_EQ(pair.first.wYear, pair.second.wYear);
    EXPECT_EQ(pair.first.wMonth, pair.second.wMonth);
    EXPECT_EQ(pair.first.wDay, pair.second.wDay);
    EXPECT_EQ(pair.first.wHour, pair.second.wHour);
    EXPECT_EQ(pair.first.wMinute, pair.second.wMinute);
    EXPECT_EQ(pair.first.wSecond, pair.second.wSecond);
  }
}

TEST_F(DigitalIdentity, CertificateIsAnX509V1SignedWithSha1Rsa) {
  const IdentityParts parts = SplitIdentityBlob(JaneBlob());
  // Parses the certificate with CryptoAPI directly, so the toolkit's own readers are checked
  // against a second opinion.
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, parts.certificate.data(),
                                                     static_cast<DWORD>(parts.certificate.size()));
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(cert->pCertInfo->dwVersion, static_cast<DWORD>(CERT_V1));
  // The toolkit uses the identifiers under 1.3.14.3.2 and not those of PKCS #1
  // (1.2.840.113549.1.1). Code that compares identifiers has to expect these.
  EXPECT_STREQ(cert->pCertInfo->SignatureAlgorithm.pszObjId, "1.3.14.3.2.15");
  EXPECT_STREQ(cert->pCertInfo->SubjectPublicKeyInfo.Algorithm.pszObjId, "1.3.14.3.2.11");
  EXPECT_EQ(cert->pCertInfo->cExtension, 0u);
  EXPECT_EQ(cert->pCertInfo->SerialNumber.cbData, 16u);
  // Self-signed: the certificate's own key verifies its signature.
  EXPECT_TRUE(CryptVerifyCertificateSignature(0, X509_ASN_ENCODING, cert->pbCertEncoded,
                                              cert->cbCertEncoded,
                                              &cert->pCertInfo->SubjectPublicKeyInfo));
  BYTE serial[16];
  DWORD length = sizeof serial;
  ASSERT_EQ(Jane().GetCertSerialNumber(serial, &length), MTK_OK);
  // CryptoAPI keeps a serial number with its least significant byte first. The toolkit's reader
  // returns the same order, which is the reverse of the order in the DER bytes.
  EXPECT_EQ(Bytes(serial, serial + 16),
            Bytes(cert->pCertInfo->SerialNumber.pbData, cert->pCertInfo->SerialNumber.pbData + 16));
  CertFreeCertificateContext(cert);
}

// The DER of a new identity's certificate.
Bytes CertificateOf(VekDigId& id) { return SplitIdentityBlob(BlobOf(id)).certificate; }

// X.509 wants a positive serial number. The toolkit draws 16 random bytes, so about every second
// draw would be negative if it were taken as it came; every serial must come out as a positive
// INTEGER of exactly 16 content bytes.
TEST_F(DigitalIdentity, EverySerialNumberIsAPositiveSixteenByteInteger) {
  int topBitSeenInsideTheSerial = 0;
  // One draw would pass by luck about half the time even if the sign were ignored; 200 draws make
  // that practically impossible.
  for (int i = 0; i < 200; ++i) {
    VekDigId id;
    ASSERT_EQ(id.CreateSelfSigned("Jane Doe", notBefore_, notAfter_), MTK_OK);
    const Bytes der = CertificateOf(id);
    // Certificate SEQUENCE, then the to-be-signed SEQUENCE (both long form, 2 length bytes); a v1
    // certificate starts that with the serial's INTEGER.
    ASSERT_GE(der.size(), 26u);
    // Each long-form header takes 4 bytes, so the two SEQUENCE tags are at 0 and 4, the INTEGER's
    // tag is at 8, its length at 9 and its content at 10 to 25. That is why at least 26 bytes are
    // required above.
    ASSERT_EQ(der[0], 0x30);
    ASSERT_EQ(der[4], 0x30);
    ASSERT_EQ(der[8], 0x02) << "INTEGER";
    ASSERT_EQ(der[9], 16) << "16 content bytes, draw " << i;
    ASSERT_LT(der[10], 0x80) << "positive, draw " << i;
    // DER allows a leading zero byte only where the next byte has its top bit set and would
    // otherwise make the number negative.
    if (der[10] == 0x00) {
      EXPECT_GE(der[11], 0x80) << "no needless leading zero";
    }
    // Counts set top bits in the second content byte. Only the first byte decides the sign, so
    // this bit should stay random; a count of 0 after 200 draws would mean that more was masked
    // than needed.
    topBitSeenInsideTheSerial += (der[11] & 0x80) ? 1 : 0;
    // The text form: 39 characters for 16 bytes, as before.
    BYTE serial[16];
    DWORD length = sizeof serial;
    ASSERT_EQ(id.GetCertSerialNumber(serial, &length), MTK_OK);
    EXPECT_EQ(length, 16u);
  }
  EXPECT_GT(topBitSeenInsideTheSerial, 0) << "the draws are still random below the top byte";
}

// Names are ANSI text. IA5String holds only ASCII, so a name with other characters is written as
// a UTF8String that strict DER readers accept; ASCII names keep their IA5String form.
TEST_F(DigitalIdentity, SubjectStringTypeHoldsTheName) {
  char zoe[16] = {};
  // Converts from UTF-16 at run time, so the bytes follow the machine's ANSI code page and not the
  // encoding of the source. The code page must contain this letter, or the later text comparison
  // cannot hold.
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"Zo\u00EB", -1, zoe, sizeof zoe, nullptr, nullptr), 0);
  const struct {
    const char* name;
    const wchar_t* wide;
    DWORD valueType;
    Bytes encodedValue;  // tag, length, content
  } cases[] = {
      {"Jane Doe",
       L"Jane Doe",
       CERT_RDN_IA5_STRING,
       {0x16, 8, 'J', 'a', 'n', 'e', ' ', 'D', 'o', 'e'}},
      {zoe, L"Zo\u00EB", CERT_RDN_UTF8_STRING, {0x0C, 4, 'Z', 'o', 0xC3, 0xAB}},
  };
  for (const auto& c : cases) {
    VekDigId id;
    ASSERT_EQ(id.CreateSelfSigned(c.name, notBefore_, notAfter_), MTK_OK) << c.name;
    // Whatever string type is in the certificate, the toolkit's reader must give the name back in
    // ANSI.
    EXPECT_EQ(Subject(id), std::string("CN=") + c.name);
    const Bytes der = CertificateOf(id);
    PCCERT_CONTEXT cert =
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    ASSERT_NE(cert, nullptr);
    // The certificate is self-signed, so subject and issuer must both carry the name in the same
    // form.
    for (const CERT_NAME_BLOB& name : {cert->pCertInfo->Subject, cert->pCertInfo->Issuer}) {
      const Bytes encoded(name.pbData, name.pbData + name.cbData);
      EXPECT_NE(
          std::search(encoded.begin(), encoded.end(), c.encodedValue.begin(), c.encodedValue.end()),
          encoded.end())
          << c.name;
      // A strict reader's view: the value type, and the text it decodes to.
      CERT_NAME_INFO* info = nullptr;
      DWORD size = 0;
      // The flag makes CryptoAPI allocate the result itself, which is why it is released with
      // LocalFree below. X509_UNICODE_NAME delivers the text as wide characters.
      ASSERT_TRUE(CryptDecodeObjectEx(X509_ASN_ENCODING, X509_UNICODE_NAME, name.pbData,
                                      name.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size))
          << c.name;
      ASSERT_EQ(info->cRDN, 1u);
      ASSERT_EQ(info->rgRDN[0].cRDNAttr, 1u);
      const CERT_RDN_ATTR& attribute = info->rgRDN[0].rgRDNAttr[0];
      EXPECT_STREQ(attribute.pszObjId, szOID_COMMON_NAME);
      EXPECT_EQ(attribute.dwValueType, c.valueType) << c.name;
      // The decoded text, up to its terminator where the decoder counts one.
      const auto* text = reinterpret_cast<const wchar_t*>(attribute.Value.pbData);
      // The size is in bytes, so it is divided by the size of wchar_t. wcsnlen then stops at a
      // terminator or at that count, whichever comes first.
      EXPECT_EQ(std::wstring(text, wcsnlen(text, attribute.Value.cbData / sizeof(wchar_t))),
                c.wide);
      LocalFree(info);
    }
    CertFreeCertificateContext(cert);
  }
}

TEST_F(DigitalIdentity, ReadersTruncateAndCheckCapacities) {
  VekDigId& id = Jane();
  char text[8];
  std::memset(text, 'x', sizeof text);
  // Text readers cut to fit and still succeed: capacity 4 holds "CN=" and the terminator, and the
  // fifth byte must keep its 'x'. The binary readers below refuse a short buffer instead.
  ASSERT_EQ(id.GetCertSubject(text, 4), MTK_OK);
  EXPECT_STREQ(text, "CN=");
  EXPECT_EQ(text[4], 'x');
  EXPECT_EQ(id.GetCertSubject(text, 0), MTK_E_FAILED);
  EXPECT_EQ(id.GetCertIssuer(nullptr, 8), MTK_E_FAILED);

  BYTE serial[16];
  DWORD length = 15;
  EXPECT_EQ(id.GetCertSerialNumber(serial, &length), MTK_E_FAILED);
  EXPECT_EQ(length, 16u) << "a short capacity stores the count";

  length = 0;
  ASSERT_EQ(id.GetCertThumbprint(nullptr, &length, 32), MTK_OK);
  EXPECT_EQ(length, 20u);
  ASSERT_EQ(id.GetCertThumbprint(nullptr, &length, 16), MTK_OK);
  EXPECT_EQ(length, 16u);
  // Starts at 55 to show that an unknown algorithm really writes 0 to the length.
  length = 55;
  EXPECT_EQ(id.GetCertThumbprint(nullptr, &length, 48), MTK_E_FAILED);
  EXPECT_EQ(length, 0u);
  BYTE thumb[20];
  length = 19;
  EXPECT_EQ(id.GetCertThumbprint(thumb, &length, 32), MTK_E_FAILED);

  // The thumbprint is the digest of the whole DER certificate.
  const IdentityParts parts = SplitIdentityBlob(JaneBlob());
  const std::string der(parts.certificate.begin(), parts.certificate.end());
  length = sizeof thumb;
  ASSERT_EQ(id.GetCertThumbprint(thumb, &length, 32), MTK_OK);
  // The expected value comes from VekDigest over the DER bytes, so a matching thumbprint also
  // shows that nothing else was hashed.
  EXPECT_EQ(Bytes(thumb, thumb + length), DigestOf(der, 32));
  length = sizeof thumb;
  ASSERT_EQ(id.GetCertThumbprint(thumb, &length, 16), MTK_OK);
  EXPECT_EQ(Bytes(thumb, thumb + length), DigestOf(der, 16));

  EXPECT_EQ(id.GetCertVersion(nullptr), MTK_E_FAILED);
  EXPECT_EQ(id.GetCertValidityPeriod(nullptr, nullptr), MTK_E_FAILED);
}

TEST_F(DigitalIdentity, EmptyIdentityAnswersNothing) {
  VekDigId empty;
  DWORD length = 77;
  EXPECT_EQ(empty.GetObjLen(&length), MTK_E_FAILED);
  EXPECT_EQ(length, 0u) << "stores 0";
  BYTE buffer[16];
  length = sizeof buffer;
  EXPECT_EQ(empty.GetObjectA(buffer, &length), MTK_E_FAILED);
  EXPECT_EQ(empty.GetCertVersion(&length), MTK_E_FAILED);
  char text[16];
  EXPECT_EQ(empty.GetCertSubject(text, sizeof text), MTK_E_FAILED);
  EXPECT_EQ(empty.GetCertThumbprint(nullptr, &length, 32), MTK_E_FAILED);
  VekDigSig signature;
  // A usable digest, so that the failure of Sign can only come from the empty identity.
  auto digest = Sha1Of("content");
  EXPECT_EQ(empty.Sign(*digest, signature), MTK_E_FAILED);
  // A missing length pointer has its own error code, even on an empty object.
  EXPECT_EQ(empty.GetObjLen(nullptr), MTK_E_NULLARG);
}

TEST_F(DigitalIdentity, FailedCreationLeavesTheObjectEmptyAndNoContainer) {
  VekDigId id;
  // Loads a good identity first. Only then does the failing GetObjLen below show that the failed
  // creation dropped the old content. The container half of the test's name is checked by
  // TearDown.
  ASSERT_EQ(id.SetObject(JaneBlob().data()), MTK_OK);
  SYSTEMTIME bad = notBefore_;
  bad.wMonth = 13;  // does not convert to a file time
  EXPECT_EQ(id.CreateSelfSigned("Jane Doe", bad, notAfter_), MTK_E_FAILED);
  DWORD length = 1;
  EXPECT_EQ(id.GetObjLen(&length), MTK_E_FAILED);
  EXPECT_EQ(id.CreateSelfSigned(nullptr, notBefore_, notAfter_), MTK_E_FAILED);
  EXPECT_EQ(id.GetObjLen(&length), MTK_E_FAILED);
}

// ---------------------------------------------------------------------------------------------
// Identity blob

TEST_F(DigitalIdentity, IdentityBlobLayout) {
  const Bytes& blob = JaneBlob();
  ASSERT_GE(blob.size(), 20u);
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 8), FromHex("0000010000020000"));
  // The words are little-endian: these bytes are the version 0x00010000 and the tag 0x200.
  const uint32_t k = GetU32(blob, 8);
  // The headers take 8 + 12 = 20 bytes. Behind them come the modulus and the private exponent with
  // 128 bytes each and five values of 64, together 576, which is 9 * 1024 / 16. So k is 596.
  EXPECT_EQ(k, 20u + 9 * 1024 / 16);
  // PRIVATEKEYBLOB, version 2, CALG_RSA_SIGN, "RSA2", 1024 bits.
  EXPECT_EQ(ToHex(&blob[12], 16),
            "070200000024000052534132"
            "00040000");
  EXPECT_EQ(GetU32(blob, 12 + k), 3u);
  const uint32_t c = GetU32(blob, 16 + k);
  // The 20 bytes are the five words: version, two tags and two lengths.
  EXPECT_EQ(blob.size(), 20u + k + c);
  EXPECT_EQ(blob[20 + k], 0x30) << "a DER SEQUENCE";
}

TEST_F(DigitalIdentity, CopiedIdentitySignsForTheSameCertificate) {
  VekDigId copy;
  ASSERT_EQ(copy.SetObject(JaneBlob().data()), MTK_OK);
  EXPECT_EQ(Subject(copy), "CN=Jane Doe");
  // Reading and writing again must give the same bytes, so private key and certificate both
  // survive the trip.
  EXPECT_EQ(BlobOf(copy), JaneBlob());

  auto digest = Sha1Of("the document");
  VekDigSig byCopy;
  ASSERT_EQ(copy.Sign(*digest, byCopy), MTK_OK);
  // A signature carrying the first identity's certificate verifies the copy's signature value.
  Bytes blob;
  PutU32(blob, 1);
  const Bytes sigBlob = BlobOf(byCopy);
  const uint32_t s = GetU32(sigBlob, 8);
  // Takes the signature value out of the copy's blob and pairs it with the first identity's
  // certificate. Verify uses the certificate inside the signature, so it succeeds only if the copy
  // signed with the key that belongs to that certificate.
  PutElement(blob, 0x100, Bytes(sigBlob.begin() + 12, sigBlob.begin() + 12 + s));
  PutElement(blob, 3, SplitIdentityBlob(JaneBlob()).certificate);
  PutEndMarker(blob);
  VekDigSig withFirstCert;
  ASSERT_EQ(withFirstCert.SetObject(blob.data(), static_cast<DWORD>(blob.size())), MTK_OK);
  EXPECT_EQ(withFirstCert.Verify(*digest), MTK_OK);
}

TEST_F(DigitalIdentity, HandAssembledIdentityBlobIsRead) {
  const IdentityParts parts = SplitIdentityBlob(JaneBlob());
  // The two tag words are not checked on reading.
  Bytes blob = IdentityBlob(0x00010000, parts.keyBlob, parts.certificate);
  // Turns the first tag from 0x200 into 0x277; the load must still succeed.
  blob[4] = 0x77;
  VekDigId id;
  ASSERT_EQ(id.SetObject(blob.data(), static_cast<DWORD>(blob.size())), MTK_OK);
  EXPECT_EQ(Subject(id), "CN=Jane Doe");
}

TEST_F(DigitalIdentity, WrongVersionEmptiesTheIdentity) {
  const IdentityParts parts = SplitIdentityBlob(JaneBlob());
  // Differs from the accepted version 0x00010000 only in its lowest bit, so the whole word has to
  // match.
  const Bytes blob = IdentityBlob(0x00010001, parts.keyBlob, parts.certificate);
  VekDigId id;
  ASSERT_EQ(id.SetObject(JaneBlob().data()), MTK_OK);
  EXPECT_EQ(id.SetObject(blob.data()), MTK_E_FAILED);
  DWORD length = 1;
  EXPECT_EQ(id.GetObjLen(&length), MTK_E_FAILED);
  EXPECT_EQ(length, 0u);
}

// One kind of damage and the name its test gets. The key size is passed in because the fields
// behind the key can only be found with it.
struct IdentityDamage {
  const char* name;
  void (*damage)(Bytes& blob, size_t keySize);
};

class DamagedIdentityBlob : public DigitalIdentity,
                            public ::testing::WithParamInterface<IdentityDamage> {};

TEST_P(DamagedIdentityBlob, FailsCleanlyAndLeavesTheIdentityEmpty) {
  Bytes blob = JaneBlob();
  // Read before the damage is done, since some cases overwrite this very length.
  const size_t k = GetU32(blob, 8);
  GetParam().damage(blob, k);
  VekDigId id;
  // Starts from a loaded identity, so the test also proves that a failed load clears what was
  // there before.
  ASSERT_EQ(id.SetObject(JaneBlob().data()), MTK_OK);
  // The blob is read from a buffer of exactly its size.
  EXPECT_EQ(id.SetObject(blob.data(), static_cast<DWORD>(blob.size())), MTK_E_FAILED);
  DWORD length = 1;
  EXPECT_EQ(id.GetObjLen(&length), MTK_E_FAILED);
}

// The first two cases set the key length to 65535 and to 0xFFFFFFFF; adding the offset 12 to the
// latter in 32 bits would wrap to 11 and look harmless. Cutting at 18 + k leaves two of the four
// length bytes, and cutting at 100 leaves 88 bytes of the key. The bit length case changes 1024 to
// 2048, which needs 20 + 1152 = 1172 bytes where the key blob has 596. The last one replaces the
// SEQUENCE tag 0x30.
INSTANTIATE_TEST_SUITE_P(
    Blobs, DamagedIdentityBlob,
    ::testing::Values(
        IdentityDamage{"KeyLengthPastTheEnd",
                       [](Bytes& b, size_t) { b[8] = 0xFF, b[9] = 0xFF, b[10] = 0, b[11] = 0; }},
        IdentityDamage{"KeyLengthWrapping",
                       [](Bytes& b, size_t) { b[8] = b[9] = b[10] = b[11] = 0xFF; }},
        IdentityDamage{"CertificateLengthOneTooLong", [](Bytes& b, size_t k) { b[16 + k] += 1; }},
        IdentityDamage{"CutInsideTheCertificateLength",
                       [](Bytes& b, size_t k) { b.resize(18 + k); }},
        IdentityDamage{"CutInsideTheKey", [](Bytes& b, size_t) { b.resize(100); }},
        IdentityDamage{"KeyBitLengthLargerThanTheKey", [](Bytes& b, size_t) { b[12 + 13] = 0x08; }},
        IdentityDamage{"CertificateNotDer", [](Bytes& b, size_t k) { b[20 + k] = 0x04; }}),
    [](const ::testing::TestParamInfo<IdentityDamage>& info) {
      // GoogleTest builds the test's name from this, so each name must be unique and contain only
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------------------------
// Signing and verifying

TEST_F(DigitalIdentity, SignatureVerifiesOnlyForTheSignedDigest) {
  auto digest = Sha1Of("content of the document");
  VekDigSig signature;
  ASSERT_EQ(Jane().Sign(*digest, signature), MTK_OK);
  EXPECT_EQ(signature.Verify(*digest), MTK_OK);
  EXPECT_EQ(Subject(signature), "CN=Jane Doe") << "the signature carries the signer's certificate";

  // Differs from the signed text in the case of its last letter only.
  auto changed = Sha1Of("content of the documenT");
  EXPECT_EQ(signature.Verify(*changed), MTK_E_FAILED);
}

TEST_F(DigitalIdentity, OnlySha1DigestsAreSignedOrVerified) {
  auto sha1 = Sha1Of("content");
  VekDigSig signature;
  ASSERT_EQ(Jane().Sign(*sha1, signature), MTK_OK);
  // Kept to compare with later: a Sign that fails must not touch the signature object it was
  // given.
  const Bytes before = BlobOf(signature);

  VekDigest md5;
  ASSERT_EQ(md5.Create(16), MTK_OK);
  ASSERT_EQ(md5.Hash(reinterpret_cast<const BYTE*>("content"), 7), MTK_OK);
  EXPECT_EQ(Jane().Sign(md5, signature), MTK_E_FAILED);
  EXPECT_EQ(BlobOf(signature), before) << "a failed Sign leaves the signature as it was";
  EXPECT_EQ(signature.Verify(md5), MTK_E_FAILED);

  // Created for SHA-1 but never fed, so the algorithm is right and the missing value alone has to
  // cause the refusal.
  VekDigest unhashed;
  ASSERT_EQ(unhashed.Create(32), MTK_OK);
  EXPECT_EQ(Jane().Sign(unhashed, signature), MTK_E_FAILED);
  EXPECT_EQ(signature.Verify(unhashed), MTK_E_FAILED);
}

// ---------------------------------------------------------------------------------------------
// Signature blob

TEST_F(DigitalIdentity, SignatureBlobLayout) {
  auto digest = Sha1Of("layout");
  VekDigSig signature;
  ASSERT_EQ(Jane().Sign(*digest, signature), MTK_OK);
  const Bytes blob = BlobOf(signature);
  const Bytes cert = SplitIdentityBlob(JaneBlob()).certificate;
  EXPECT_EQ(GetU32(blob, 0), 1u);
  EXPECT_EQ(GetU32(blob, 4), 0x100u);
  const uint32_t s = GetU32(blob, 8);
  EXPECT_EQ(s, 128u) << "a 1024-bit RSA signature";

  Bytes expected;
  PutU32(expected, 1);
  // The signature value changes with the key, so it is taken from the blob itself. The check is
  // about what surrounds it: the tags, lengths, order and end marker.
  PutElement(expected, 0x100, Bytes(blob.begin() + 12, blob.begin() + 12 + s));
  PutElement(expected, 3, cert);
  PutEndMarker(expected);
  EXPECT_EQ(blob, expected);
  // The 28 bytes are the version (4), a tag and a length for each of the two elements (16) and the
  // end marker (8).
  EXPECT_EQ(blob.size(), 28u + s + cert.size());
}

TEST_F(DigitalIdentity, SignatureBlobReaderPassesOverUnknownElements) {
  auto digest = Sha1Of("extra elements");
  VekDigSig signature;
  ASSERT_EQ(Jane().Sign(*digest, signature), MTK_OK);
  const Bytes plain = BlobOf(signature);
  const uint32_t s = GetU32(plain, 8);
  const Bytes value(plain.begin() + 12, plain.begin() + 12 + s);
  const Bytes cert = SplitIdentityBlob(JaneBlob()).certificate;

  Bytes withExtra;
  PutU32(withExtra, 1);
  PutElement(withExtra, 0x100, value);
  // An element with a tag the reader does not know, placed between the two it needs, so it must be
  // skipped by its length.
  PutElement(withExtra, 7, {1, 2, 3});
  PutElement(withExtra, 0x00010003, cert);  // only the low 16 bits of a tag count
  PutEndMarker(withExtra);

  VekDigSig read;
  ASSERT_EQ(read.SetObject(withExtra.data()), MTK_OK);
  // Writing goes back to the plain form: the extra element is gone and the certificate's tag is 3
  // again.
  EXPECT_EQ(BlobOf(read), plain);
  EXPECT_EQ(read.Verify(*digest), MTK_OK);

  Bytes version2 = plain;
  // Changes the lowest byte of the version word from 1 to 2. The object was filled just before, so
  // the check below shows that it was cleared.
  version2[0] = 2;
  EXPECT_EQ(read.SetObject(version2.data()), MTK_E_FAILED);
  DWORD length = 0;
  EXPECT_EQ(read.GetObjLen(&length), MTK_E_FAILED) << "left empty";
}

TEST_F(DigitalIdentity, SignatureWithoutCertificateDoesNotVerify) {
  Bytes blob;
  PutU32(blob, 1);
  PutElement(blob, 0x100, Bytes(128, 0x11));
  PutEndMarker(blob);
  VekDigSig signature;
  // A blob without a certificate loads successfully. The object is then incomplete: it can neither
  // verify, nor be written, nor name a signer, so callers cannot take a successful load as a
  // usable signature.
  ASSERT_EQ(signature.SetObject(blob.data(), static_cast<DWORD>(blob.size())), MTK_OK);
  auto digest = Sha1Of("anything");
  EXPECT_EQ(signature.Verify(*digest), MTK_E_FAILED);
  DWORD length = 0;
  EXPECT_EQ(signature.GetObjLen(&length), MTK_E_FAILED);
  char text[16];
  EXPECT_EQ(signature.GetCertSubject(text, sizeof text), MTK_E_FAILED);
  VekDigSig empty;
  EXPECT_EQ(empty.Verify(*digest), MTK_E_FAILED);
}

// Needs no size argument, unlike IdentityDamage: the signature value has 128 bytes for the
// 1024-bit key, so the places behind it are fixed.
struct SignatureDamage {
  const char* name;
  void (*damage)(Bytes& blob);
};

class DamagedSignatureBlob : public DigitalIdentity,
                             public ::testing::WithParamInterface<SignatureDamage> {};

TEST_P(DamagedSignatureBlob, FailsCleanlyAndLeavesTheSignatureEmpty) {
  auto digest = Sha1Of("damage");
  VekDigSig good;
  ASSERT_EQ(Jane().Sign(*digest, good), MTK_OK);
  Bytes blob = BlobOf(good);
  GetParam().damage(blob);
  VekDigSig signature;
  // The temporary blob lives until the end of this statement, long enough for the call. The good
  // content loaded here must not survive the failed load below, or Verify would still succeed.
  ASSERT_EQ(signature.SetObject(BlobOf(good).data()), MTK_OK);
  EXPECT_EQ(signature.SetObject(blob.data(), static_cast<DWORD>(blob.size())), MTK_E_FAILED);
  DWORD length = 0;
  EXPECT_EQ(signature.GetObjLen(&length), MTK_E_FAILED);
  EXPECT_EQ(signature.Verify(*digest), MTK_E_FAILED);
}

// The signature value covers bytes 12 to 139, the certificate's tag is at 140, its length at 144
// and its data at 148. Setting byte 9 to 0x40 turns the length 128 into 0x4080, which is 16512.
// The certificate length gets 0xFFFF in its low half. Removing 8 bytes takes away the whole end
// marker, removing 3 leaves five bytes of it, and both must be refused although signature and
// certificate are complete.
INSTANTIATE_TEST_SUITE_P(
    Blobs, DamagedSignatureBlob,
    ::testing::Values(
        SignatureDamage{"SignatureLengthPastTheEnd", [](Bytes& b) { b[9] = 0x40; }},
        SignatureDamage{"CertificateLengthPastTheEnd",
                        [](Bytes& b) { b[12 + 128 + 4] = 0xFF, b[12 + 128 + 5] = 0xFF; }},
        SignatureDamage{"NoEndMarker", [](Bytes& b) { b.resize(b.size() - 8); }},
        SignatureDamage{"EndMarkerCutShort", [](Bytes& b) { b.resize(b.size() - 3); }},
        SignatureDamage{"CertificateNotDer", [](Bytes& b) { b[12 + 128 + 8] = 0x04; }},
        SignatureDamage{"OnlyTheVersion", [](Bytes& b) { b.resize(4); }}),
    [](const ::testing::TestParamInfo<SignatureDamage>& info) {
      return std::string(info.param.name);
    });

}  // namespace
