// The signing and verification runs over the control's signature state: a real signature file,
// MarlinTk.dll's Sign and the compiled-in Verify, with the document's content, the file dialog
// and the messages replaced by the test.
#include "SignatureRuns.h"
#include "content/DocContent.h"

#include "MarlinTk.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "TestImage.h"
#include "signature_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using control_testing::Bytes;
using control_testing::BytesOf;
using control_testing::VectorImage;
using marlin::control::SignatureChoice;
using marlin::control::SignatureRuns;
using marlin::control::SignatureState;
using marlin::control::SigningServices;
using marlin::control::ToolkitBinding;

// What the replaced services see and answer; one run at a time.
struct Stage {
  std::string content = "The quick brown fox signs the contract.";
  LONG contentError = 0;     // non-zero: the extraction fails with this code
  // The claim changes only the number reported; the bytes written are still those of content.
  LONG reportedLength = -1;  // >= 0: the length the extraction claims
  bool cancel = false;
  std::string path, password = "secret";
  // Counts cancelled choices as well.
  int chooserCalls = 0;
  std::vector<std::string> messages;

  // The services are plain functions with no context argument, so they reach the test's settings
  // through this one shared object.
  static Stage& Current() {
    static Stage stage;
    return stage;
  }
};

// Appends the content after the first *length bytes of the buffer, then reports the new total both
// as length and as code. With 39 characters and a starting length of 0 both become 39.
HGLOBAL StagedContent(HGLOBAL buffer, LONG* length, LONG* code, const std::string&) {
  const Stage& stage = Stage::Current();
  // A failure is told by the null return with its code; length and buffer stay as they were.
  if (stage.contentError) {
    *code = stage.contentError;
    return nullptr;
  }
  void* p = GlobalLock(buffer);
  std::memcpy(static_cast<char*>(p) + *length, stage.content.data(), stage.content.size());
  GlobalUnlock(buffer);
  *length = stage.reportedLength >= 0 ? stage.reportedLength
                                      : *length + static_cast<LONG>(stage.content.size());
  *code = *length;
  return buffer;
}

// A cancelled choice returns false and leaves the path and password unwritten.
bool StagedChoice(HWND, SignatureChoice* choice) {
  Stage& stage = Stage::Current();
  ++stage.chooserCalls;
  if (stage.cancel) return false;
  std::strcpy(choice->path, stage.path.c_str());
  std::strcpy(choice->password, stage.password.c_str());
  return true;
}

void RecordMessage(HWND, const char* text) { Stage::Current().messages.push_back(text); }

// The signature file is made once for the suite, while each test gets its own state, user hive and
// window.
class SignatureRunsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // COM has to be running before the image object is made, and teardown closes it last.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dir_ = new marlin_testing::ScopedTempDir;
    imageClass_ = new marlin_testing::ScopedTestImageClass;
    // A drawable vector signature: a stroke across the canvas.
    IVekPersistMem* image = marlin_testing::NewTestImage(
        VectorImage(100, 50, {{0, 25, false}, {100, 25, true}}, RGB(0, 0, 0), 2));
    // The test gives up its own reference to the image after SetImage, and the file is then saved
    // with it. CreateSelfSigned comes before Save so that the saved file has a certificate to sign
    // with.
    VekGLYFile file;
    file.SetUserName("Jane Doe");
    file.SetImage(image);
    image->Release();
    SYSTEMTIME now, later;
    GetSystemTime(&now);
    later = now;
    later.wYear += 5;
    ASSERT_EQ(file.m_pDigId->CreateSelfSigned("Jane Doe", now, later), MTK_OK);
    // The password has to match the default in Stage, or a signing run that changes nothing would
    // fail.
    ASSERT_EQ(file.Save(dir_->File("jane.gly").c_str(), "secret", ""), MTK_OK);
  }
  static void TearDownTestSuite() {
    delete imageClass_;
    delete dir_;
    CoUninitialize();
  }

  void SetUp() override {
    // The stage is static and outlives a test, so content, messages and counts from the one before
    // are dropped here. The path is filled in afterwards because the reset clears it.
    Stage::Current() = Stage();
    Stage::Current().path = dir_->File("jane.gly");
    window_ =
        CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    // The blocks start as 128 zero bytes, so a test can tell filled, untouched and wiped ones
    // apart by their contents.
    for (marlin::GlobalBlock* block :
         {&state_.m_hSigImage, &state_.m_hSignerInfo, &state_.m_hCertInfo})
      ASSERT_TRUE(block->AllocateZeroed(128));
  }
  void TearDown() override { DestroyWindow(window_); }

  SigningServices Services() { return Services(&toolkit_); }
  // Takes the binding as a parameter so that a test can pass one whose toolkit cannot be loaded.
  static SigningServices Services(ToolkitBinding* toolkit) {
    return {&StagedContent, &StagedChoice, &RecordMessage, toolkit, ""};
  }
  // Signing and verifying each build a new SignatureRuns, so what signing leaves for a later
  // verification travels in state_.
  bool Sign() {
    const SigningServices services = Services();
    return SignatureRuns(state_, services, window_).SignContent();
  }
  void Verify() {
    const SigningServices services = Services();
    SignatureRuns(state_, services, window_).VerifyContent();
  }
  // The search for the zero stops at the block's end, so a name that fills the block is still read
  // within it. A zeroed block gives an empty name.
  static std::string SignerName(const SignatureState& state) {
    const Bytes bytes = BytesOf(state.m_hSignerInfo.Get());
    return std::string(reinterpret_cast<const char*>(bytes.data()),
                       strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  static bool AllZero(const marlin::GlobalBlock& block) {
    for (uint8_t b : BytesOf(block.Get()))
      if (b) return false;
    return true;
  }

  static marlin_testing::ScopedTempDir* dir_;
  static marlin_testing::ScopedTestImageClass* imageClass_;
  // Declared before toolkit_ and state_, and so destroyed after both.
  marlin_testing::PrivateUserHive hive_;
  ToolkitBinding toolkit_;
  SignatureState state_;
  HWND window_ = nullptr;
};

marlin_testing::ScopedTempDir* SignatureRunsTest::dir_;
marlin_testing::ScopedTestImageClass* SignatureRunsTest::imageClass_;

// No call to Verify here: the signing run itself must set Verified and fill in the signer and
// image.
TEST_F(SignatureRunsTest, SigningVerifiesAtOnceAndRecordsBothPictures) {
  ASSERT_TRUE(Sign());
  EXPECT_TRUE(Stage::Current().messages.empty());
  EXPECT_EQ(state_.m_bValidState, TRUE);
  EXPECT_EQ(state_.m_bVerified, TRUE);
  ASSERT_TRUE(state_.m_hToken);
  EXPECT_EQ(state_.m_cbToken, state_.m_hToken.Size());
  EXPECT_GT(state_.m_cbToken, 128u);
  EXPECT_EQ(SignerName(state_), "Jane Doe");
  // The image must come back byte for byte as it was put into the signature file, in a block of
  // its exact size and not the 128 bytes from SetUp.
  EXPECT_EQ(BytesOf(state_.m_hSigImage.Get()),
            VectorImage(100, 50, {{0, 25, false}, {100, 25, true}}, RGB(0, 0, 0), 2));
  EXPECT_FALSE(state_.m_picSafe.Empty());
  EXPECT_FALSE(state_.m_picInvalid.Empty());
  EXPECT_NE(state_.m_picSafe.ToBlob(), state_.m_picInvalid.ToBlob());
}

TEST_F(SignatureRunsTest, VerifyingFollowsTheContent) {
  ASSERT_TRUE(Sign());
  const Bytes safe = state_.m_picSafe.ToBlob();
  // Signing has already set this, so it is cleared to show that the TRUE below comes from Verify.
  state_.m_bVerified = FALSE;

  Verify();
  EXPECT_EQ(state_.m_bVerified, TRUE) << "the same content";
  EXPECT_EQ(SignerName(state_), "Jane Doe");

  // Turns "quick" into "Quick". The length stays the same, so a comparison of lengths would not
  // notice.
  Stage::Current().content[4] = 'Q';
  Verify();
  EXPECT_EQ(state_.m_bVerified, FALSE) << "one character changed";
  // The signer's name was there a moment ago, so the failed run must wipe the details of a
  // signature that no longer holds.
  EXPECT_TRUE(AllZero(state_.m_hSigImage));
  EXPECT_TRUE(AllZero(state_.m_hSignerInfo));
  EXPECT_EQ(state_.m_bValidState, TRUE) << "a failed verification is a state, not an error";
  EXPECT_TRUE(Stage::Current().messages.empty());
  EXPECT_EQ(state_.m_picSafe.ToBlob(), safe) << "the pictures stay";
  // The one call comes from Sign; the two verifications added none.
  EXPECT_EQ(Stage::Current().chooserCalls, 1) << "a signed control asks for no file";
}

// A signing run that fails leaves the control unsigned with ValidState false.
struct SignFailure {
  // The stage function gets the defaults and changes what its case needs; a lambda without
  // captures converts to this pointer.
  const char* name;
  void (*stage)(Stage&);
  const char* message;  // null: none
  bool toolkitMissing;
  bool fromWord = false;  // the content comes from the running Word, of which there is none here
};

TEST_F(SignatureRunsTest, FailedSigningLeavesTheControlUnsignedAndSaysWhy) {
  // Code 3 is the service's own, passed on in the message. In the next case the service reports
  // success, and the run itself must notice that 200000 bytes do not fit the block and answer with
  // code 2. A wrong password and an absent toolkit give the same message.
  const SignFailure cases[] = {
      {"cancelled", [](Stage& s) { s.cancel = true; }, nullptr, false},
      {"no content", [](Stage& s) { s.contentError = 3; }, "GetDocContent2 failed. Error = 3",
       false},
      {"a length past the block", [](Stage& s) { s.reportedLength = 200000; },
       "GetDocContent2 failed. Error = 2", false},
      {"wrong password", [](Stage& s) { s.password = "wrong"; }, "Sign failed", false},
      {"no toolkit", [](Stage&) {}, "Sign failed", true},
      {"no Word running", [](Stage&) {}, "GetDocContent2 failed. Error = 1", false, true},
  };
  for (const SignFailure& c : cases) {
    SCOPED_TRACE(c.name);
    Stage::Current().messages.clear();
    // The fields are reset one by one because a whole new Stage would also lose the path set in
    // SetUp.
    Stage::Current().cancel = false;
    Stage::Current().contentError = 0;
    Stage::Current().reportedLength = -1;
    Stage::Current().password = "secret";
    c.stage(Stage::Current());
    // Each case signs into a new state, so nothing left by an earlier case can make the checks
    // below pass or fail.
    SignatureState state;
    ToolkitBinding missing(L"MarlinTk-renamed.dll");
    SigningServices services = Services(c.toolkitMissing ? &missing : &toolkit_);
    // Swaps in the real extraction, which reports code 1 when it finds no Word.
    if (c.fromWord) services.content = &marlin::content::GetDocContent2;
    EXPECT_FALSE(SignatureRuns(state, services, window_).SignContent());
    EXPECT_EQ(state.m_bValidState, FALSE);
    EXPECT_EQ(state.m_bVerified, FALSE);
    EXPECT_EQ(state.m_cbToken, 0u);
    EXPECT_FALSE(state.m_hToken);
    EXPECT_TRUE(state.m_picSafe.Empty());
    EXPECT_TRUE(state.m_picInvalid.Empty());
    // Exactly one message or none; cancelling is the user's own choice and stays silent.
    const std::vector<std::string> expected =
        c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(Stage::Current().messages, expected);
  }
}

TEST_F(SignatureRunsTest, VerifyingAnUnsignedControlAsksForAFileFirst) {
  Stage::Current().cancel = true;
  Verify();
  EXPECT_EQ(Stage::Current().chooserCalls, 1);
  EXPECT_EQ(state_.m_bValidState, FALSE) << "cancelled";

  // The cancelled run left this FALSE; it is set again so that the second run starts from a valid
  // state.
  state_.m_bValidState = TRUE;
  Stage::Current().cancel = false;
  Verify();
  // There is still no token, so the second run asks again. Choosing a file does not sign the
  // content, and the control stays unverified without a picture.
  EXPECT_EQ(Stage::Current().chooserCalls, 2);
  EXPECT_EQ(state_.m_bValidState, TRUE) << "no token verifies as a state, not an error";
  EXPECT_EQ(state_.m_bVerified, FALSE);
  EXPECT_TRUE(state_.m_picInvalid.Empty());
}

// The reverse of changed content, which clears Verified and keeps ValidState: here nothing could
// be compared, so the run counts as an error and the earlier verdict stands.
TEST_F(SignatureRunsTest, ContentFailureWhileVerifyingKeepsTheFace) {
  ASSERT_TRUE(Sign());
  Stage::Current().contentError = 1;
  Verify();
  EXPECT_EQ(state_.m_bValidState, FALSE);
  EXPECT_EQ(state_.m_bVerified, TRUE) << "the face stays as it was";
  EXPECT_EQ(Stage::Current().messages,
            std::vector<std::string>{"GetDocContent2 failed. Error = 1"});
}

}  // namespace
