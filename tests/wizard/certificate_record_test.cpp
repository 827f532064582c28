// The certificate information record: written by the toolkit for an identity's certificate and
// read back into the texts the certificate dialog shows, checked against the certificate itself
// (decoded with CryptoAPI); damaged records are refused whole.
#include "CertificateTexts.h"
#include "ScopedTimeZone.h"

#include <CertificateRecord.h>
#include <MarlinTk.h>
#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>
#include <wincrypt.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

using marlin::certinfo::CertificateTexts;
using marlin::certinfo::ReadCertificateRecord;
using Bytes = std::vector<uint8_t>;

constexpr long kFiveYears = 157766400;

// A block holding `bytes`.
marlin::GlobalBlock BlockOf(const Bytes& bytes) {
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(bytes.size())) return block;
  marlin::GlobalLockGuard memory(block.Get());
  if (!bytes.empty()) std::memcpy(memory.Bytes(), bytes.data(), bytes.size());
  return block;
}

Bytes BytesOf(HGLOBAL block) {
  marlin::GlobalLockGuard memory(block);
  return Bytes(memory.Bytes(), memory.Bytes() + memory.Size());
}

std::string LongForm(const SYSTEMTIME& time) { return marlin_testing::CertificateDateText(time); }

class CertificateRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMarlinTk(), MTK_OK);
    SYSTEMTIME from = {};
    GetSystemTime(&from);
    FILETIME file = {};
    SystemTimeToFileTime(&from, &file);
    ULARGE_INTEGER ticks = {{file.dwLowDateTime, file.dwHighDateTime}};
    ticks.QuadPart += static_cast<ULONGLONG>(kFiveYears) * 10000000ull;
    file = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME to = {};
    FileTimeToSystemTime(&file, &to);
    ASSERT_EQ(identity_.CreateSelfSigned("Jane Doe", from, to), MTK_OK);
    der_ = marlin_testing::IdentityCertificate(identity_);
    ASSERT_FALSE(der_.empty());
  }
  void TearDown() override { UninitMarlinTk(); }

  marlin_testing::ScopedTimeZone zone_{"PST8PDT"};
  VekDigId identity_;
  Bytes der_;
};

TEST_F(CertificateRecord, TheIdentitysRecordReadsBackAsItsCertificateSays) {
  marlin::GlobalBlock block;
  ASSERT_TRUE(block.AllocateZeroed(128));
  const HGLOBAL built = BuildCertificateInfo(&identity_, block.Get());
  ASSERT_EQ(built, block.Get()) << "the movable block keeps its handle";
  CertificateTexts texts;
  ASSERT_TRUE(ReadCertificateRecord(block.Get(), &texts));

  PCCERT_CONTEXT certificate =
      CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(), static_cast<DWORD>(der_.size()));
  ASSERT_NE(certificate, nullptr);
  const std::string thumbprint = marlin_testing::ThumbprintText(certificate);
  const std::string serialText =
      marlin_testing::SerialNumberText(certificate->pCertInfo->SerialNumber);
  SYSTEMTIME notBefore = {}, notAfter = {};
  FileTimeToSystemTime(&certificate->pCertInfo->NotBefore, &notBefore);
  FileTimeToSystemTime(&certificate->pCertInfo->NotAfter, &notAfter);
  CertFreeCertificateContext(certificate);

  EXPECT_EQ(texts.thumbprint, thumbprint);
  EXPECT_EQ(texts.thumbprint.size(), 50u);
  EXPECT_EQ(texts.serialNumber, serialText);
  EXPECT_EQ(texts.serialNumber.size(), 39u) << "a 16-byte serial in eight groups";
  EXPECT_EQ(texts.issuer, "CN=Jane Doe");
  EXPECT_EQ(texts.subject, "CN=Jane Doe");
  // The dates are the certificate's UTC wall-clock times, whatever the local time zone.
  EXPECT_EQ(texts.validFrom, LongForm(notBefore));
  EXPECT_EQ(texts.validTo, LongForm(notAfter));
}

// The shipped sample identity is valid for twenty years: its end lies past 2038 and still shows.
TEST_F(CertificateRecord, DatesPast2038ShowAndAMissingDateIsUnknown) {
  SYSTEMTIME from = {}, to = {};
  GetSystemTime(&from);
  from.wMilliseconds = 0;
  to = from;
  to.wYear = static_cast<WORD>(to.wYear + 20);
  if (to.wMonth == 2 && to.wDay == 29) to.wDay = 28;
  FILETIME file = {};
  ASSERT_TRUE(SystemTimeToFileTime(&to, &file));
  ASSERT_TRUE(FileTimeToSystemTime(&file, &to)) << "with its day of the week";
  VekDigId identity;
  ASSERT_EQ(identity.CreateSelfSigned("Sample Signer", from, to), MTK_OK);
  marlin::GlobalBlock block;
  ASSERT_TRUE(block.AllocateZeroed(128));
  ASSERT_NE(BuildCertificateInfo(&identity, block.Get()), nullptr);
  CertificateTexts texts;
  ASSERT_TRUE(ReadCertificateRecord(block.Get(), &texts));
  EXPECT_EQ(texts.validFrom, LongForm(from));
  EXPECT_EQ(texts.validTo, LongForm(to));
  EXPECT_EQ(marlin::certinfo::ValidityText(0xFFFFFFFFu), "unknown");
}

TEST_F(CertificateRecord, ADamagedRecordIsRefusedWhole) {
  marlin::GlobalBlock block;
  ASSERT_TRUE(block.AllocateZeroed(128));
  ASSERT_NE(BuildCertificateInfo(&identity_, block.Get()), nullptr);
  const Bytes whole = BytesOf(block.Get());
  // Where the serial number, issuer and subject end.
  const size_t serialEnd = 28 + std::strlen(reinterpret_cast<const char*>(&whole[28]));
  const size_t issuerEnd =
      serialEnd + 1 + std::strlen(reinterpret_cast<const char*>(&whole[serialEnd + 1]));
  const size_t subjectEnd =
      issuerEnd + 1 + std::strlen(reinterpret_cast<const char*>(&whole[issuerEnd + 1]));
  ASSERT_EQ(subjectEnd + 1, whole.size());

  const struct {
    const char* name;
    size_t keep;  // bytes of the whole record kept
  } cases[] = {
      {"no texts", 28},
      {"shorter than the dates", 23},
      {"serial number unterminated", serialEnd},
      {"issuer unterminated", issuerEnd},
      {"subject unterminated", subjectEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    marlin::GlobalBlock cut = BlockOf(Bytes(whole.begin(), whole.begin() + c.keep));
    ASSERT_TRUE(cut);
    CertificateTexts texts;
    texts.issuer = "kept";
    EXPECT_FALSE(ReadCertificateRecord(cut.Get(), &texts));
    EXPECT_EQ(texts.issuer, "kept") << "nothing of a refused record is taken";
  }
  CertificateTexts texts;
  EXPECT_FALSE(ReadCertificateRecord(nullptr, &texts));
  marlin::GlobalBlock exact = BlockOf(whole);
  EXPECT_TRUE(ReadCertificateRecord(exact.Get(), &texts)) << "the whole record reads";
}

TEST(CertificateRecordBuild, RefusesMissingArguments) {
  marlin::GlobalBlock block;
  ASSERT_TRUE(block.AllocateZeroed(16));
  VekDigId empty;
  EXPECT_EQ(BuildCertificateInfo(nullptr, block.Get()), nullptr);
  EXPECT_EQ(BuildCertificateInfo(&empty, nullptr), nullptr);
  EXPECT_EQ(BuildCertificateInfo(&empty, block.Get()), nullptr)
      << "an identity without a certificate";
}

}  // namespace
