// The members scripts audit a control with: Verify runs the verification without showing
// anything and says what it found, and the read-only facts describe the signature that held.
#include "CertificateTexts.h"
#include "signed_document_test.h"

#include <ctime>

namespace {

using control_testing::ChooserPlan;
using control_testing::ChooserSeen;
using control_testing::ComPtr;
using control_testing::Object;
using control_testing::Variant;

// MarlinSignatureState.
constexpr long kUnsigned = 0, kValid = 1, kModified = 2, kNotVerified = 4;

constexpr const wchar_t* kFacts[] = {L"SignerName",
                                     L"SigningTime",
                                     L"CertificateSubject",
                                     L"CertificateIssuer",
                                     L"CertificateSerialNumber",
                                     L"CertificateValidFrom",
                                     L"CertificateValidTo",
                                     L"CertificateThumbprint"};

// "2026-12-14T16:26:10Z" as seconds since 1970; -1 when it is not that form.
long long SecondsOfIso(const std::string& text) {
  struct tm parts = {};
  char zone = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7 ||
      zone != 'Z' || text.size() != 20)
    return -1;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<long long>(_mkgmtime(&parts));
}

class ScriptMembers : public control_testing::SignedDocumentTest {
 protected:
  std::string Fact(IDispatch* control, const wchar_t* name) {
    const std::wstring text = marlin::Get(control, name).value.AsText();
    return std::string(text.begin(), text.end());
  }
  long Verify(IDispatch* control) {
    const marlin::CallResult verified = marlin::Call(control, L"Verify");
    EXPECT_TRUE(verified.Ok()) << std::hex << verified.hr;
    return verified.value.AsLong(-1);
  }
};

TEST_F(ScriptMembers, VerifyOfASignedDocumentGivesTheSignerAndTheCertificateCryptoApiReads) {
  const std::string path = SignedDocument();
  ASSERT_FALSE(path.empty());
  const long long before = static_cast<long long>(std::time(nullptr));
  ComPtr<IDispatch> document = Open(path);
  ASSERT_TRUE(document);
  // Loaded from the document, not activated: no window, nothing verified yet.
  ComPtr<IDispatch> control = ControlOf(ControlShape(document.Get()).Get());
  ASSERT_TRUE(control);
  EXPECT_EQ(marlin::Get(control.Get(), L"SignatureState").value.AsLong(-1), kNotVerified);
  for (const wchar_t* fact : kFacts) EXPECT_EQ(Fact(control.Get(), fact), "") << "before Verify";

  EXPECT_EQ(Verify(control.Get()), kValid);
  EXPECT_EQ(marlin::Get(control.Get(), L"SignatureState").value.AsLong(-1), kValid);

  std::string signer;
  PCCERT_CONTEXT certificate = marlin_testing::SignatureFileCertificate(
      SignatureFile(), control_testing::kPassword, &signer);
  ASSERT_NE(certificate, nullptr);
  const CERT_INFO& info = *certificate->pCertInfo;
  std::string thumbprint;
  for (const char c : marlin_testing::ThumbprintText(certificate))
    if (c != ' ') thumbprint += c;
  EXPECT_EQ(Fact(control.Get(), L"SignerName"), signer);
  EXPECT_EQ(Fact(control.Get(), L"CertificateSubject"), marlin_testing::X500Name(info.Subject));
  EXPECT_EQ(Fact(control.Get(), L"CertificateIssuer"), marlin_testing::X500Name(info.Issuer));
  EXPECT_EQ(Fact(control.Get(), L"CertificateSerialNumber"),
            marlin_testing::SerialNumberText(info.SerialNumber));
  EXPECT_EQ(Fact(control.Get(), L"CertificateValidFrom"),
            marlin_testing::IsoUtcText(info.NotBefore));
  EXPECT_EQ(Fact(control.Get(), L"CertificateValidTo"), marlin_testing::IsoUtcText(info.NotAfter));
  EXPECT_EQ(Fact(control.Get(), L"CertificateThumbprint"), thumbprint);
  CertFreeCertificateContext(certificate);
  // Signed by this build's tests, at most a few hours ago (a shared document may be older than
  // this test, never newer).
  const long long signedAt = SecondsOfIso(Fact(control.Get(), L"SigningTime"));
  EXPECT_GT(signedAt, before - 6 * 3600) << Fact(control.Get(), L"SigningTime");
  EXPECT_LE(signedAt, static_cast<long long>(std::time(nullptr)) + 60);

  // Changed afterwards: the same call says so, and the facts of a signature that no longer holds
  // are gone.
  control_testing::ChangeOneCharacter(document.Get());
  EXPECT_EQ(Verify(control.Get()), kModified);
  EXPECT_EQ(marlin::Get(control.Get(), L"SignatureState").value.AsLong(-1), kModified);
  for (const wchar_t* fact : kFacts) EXPECT_EQ(Fact(control.Get(), fact), "") << "after a change";
}

TEST_F(ScriptMembers, AnUnsignedControlStaysUnsignedAndAsksForNothing) {
  ComPtr<IDispatch> document = NewDocumentWith(L"Nothing signed here.");
  ASSERT_TRUE(document);
  ChooserSeen seen;
  ComPtr<IDispatch> shape = InsertControl(document.Get(), 0, ChooserPlan::Cancelling(), &seen);
  ASSERT_TRUE(shape);
  ComPtr<IDispatch> control = ControlOf(shape.Get());
  // A signature file dialog would hold the call until the test's time runs out.
  EXPECT_EQ(Verify(control.Get()), kUnsigned);
  EXPECT_EQ(marlin::Get(control.Get(), L"SignatureState").value.AsLong(-1), kUnsigned);
  EXPECT_EQ(Fact(control.Get(), L"SignerName"), "");
}

TEST_F(ScriptMembers, TheFactsAndTheStateAreReadOnly) {
  ComPtr<IDispatch> document = NewDocumentWith(L"Nothing signed here.");
  ASSERT_TRUE(document);
  ChooserSeen seen;
  ComPtr<IDispatch> control =
      ControlOf(InsertControl(document.Get(), 0, ChooserPlan::Cancelling(), &seen).Get());
  ASSERT_TRUE(control);
  std::vector<const wchar_t*> members(std::begin(kFacts), std::end(kFacts));
  members.push_back(L"SignatureState");
  for (const wchar_t* member : members) {
    const marlin::CallResult put = marlin::Put(control.Get(), member, Variant(L"Someone Else"));
    EXPECT_FALSE(put.Ok()) << std::string(member, member + wcslen(member));
  }
  EXPECT_EQ(Fact(control.Get(), L"SignerName"), "");
  EXPECT_FALSE(marlin::Call(control.Get(), L"Verify", {Variant(1)}).Ok()) << "Verify takes nothing";
}

}  // namespace
