// The SignWithLumeda macro as a Word user gets it: SignDocument.bas imported into the normal
// template, the macro run from the Macros dialog with real input, MarlinSign.dll found by name.
#include "ChooserDriver.h"
#include "GuiDriver.h"
#include "ScopedUserKey.h"
#include "SignatureFileFixture.h"
#include "TempDir.h"
#include "MacrosDialogDriver.h"
#include "signing_probe.h"
#include "word_test_support.h"

#include <marlin/Settings.h>
#include <marlin/SettingsKey.h>

#include <string>
#include <vector>

namespace {

using control_testing::ChooserDriver;
using control_testing::ChooserPlan;
using signentry_testing::kDocumentText;
using signentry_testing::kEmptyLine;
using signentry_testing::kLinkText;
using signentry_testing::kPassword;
using signentry_testing::kWelcomeCaption;
using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

constexpr char kMacroCaption[] = "Lumeda";

class SignWithLumedaMacro : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Set("FirstTime", "False"));
    ASSERT_TRUE(settings_.Set("Welcome", "FALSE"));
    ASSERT_TRUE(hostSettings_.Set("NormalTemplate", folder_.File("Normal.dot")));
    WordTest::SetUp();
    if (HasFatalFailure()) return;
    signatureFile_ = folder_.File("jane.gly");
    ASSERT_EQ(marlin_testing::WriteSignatureFile(signatureFile_, kPassword), 0);

    // The module file as it ships, next to MarlinSign.dll in the build.
    ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
    ComPtr<IDispatch> components =
        Object(marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
    const std::wstring module =
        wordhost_testing::Wide(marlin_testing::BuildFolder() + "\\SignDocument.bas");
    ComPtr<IDispatch> imported =
        Object(marlin::Call(components.Get(), L"Import", {Variant(module)}));
    ASSERT_TRUE(imported);
    ASSERT_EQ(marlin::Get(imported.Get(), L"Name").value.AsText(), L"LumedaSign");

    document_ = NewDocument();
    ASSERT_TRUE(document_);
    ASSERT_TRUE(marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(kDocumentText)}).Ok());
    ASSERT_TRUE(marlin::Call(Range(kEmptyLine, kEmptyLine).Get(), L"Select").Ok());
    ASSERT_TRUE(marlin::Put(word_.Get(), L"Visible", Variant(true)).Ok());
    host_ = wordhost_testing::HostWindow();
    ASSERT_NE(host_, nullptr);
  }
  void ReleaseObjects() override { document_.Reset(); }

  // Tools > Macro > Macros..., the one macro it lists, Run.
  void RunTheMacro() {
    HWND dialog = wordhost_testing::OpenMacrosDialog(host_, wordhost_testing::MacrosInput::kMenu);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(wordhost_testing::ListedMacros(dialog), std::vector<std::wstring>{L"SignWithLumeda"});
    marlin_testing::Click(GetDlgItem(dialog, IDOK));
    ASSERT_TRUE(marlin_testing::WaitUntilGone(dialog, 5000));
  }

  ComPtr<IDispatch> Range(long start, long end) {
    return Object(marlin::Call(document_.Get(), L"Range", {Variant(start), Variant(end)}));
  }
  std::wstring Text() {
    return marlin::Get(Object(marlin::Get(document_.Get(), L"Content")).Get(), L"Text")
        .value.AsText();
  }
  long Controls() { return signentry_testing::SigningControls(document_.Get()); }
  long Links() {
    return marlin::Get(Object(marlin::Get(document_.Get(), L"Hyperlinks")).Get(), L"Count")
        .value.AsLong(-1);
  }
  // Waits for the chooser of the signing run to show and close again.
  static void AwaitChooser() {
    HWND chooser =
        marlin_testing::WaitForWindowOf(0, control_testing::kChooserCaption, "#32770", 15000);
    ASSERT_NE(chooser, nullptr) << "the control asked for the signature file";
    ASSERT_TRUE(marlin_testing::WaitUntilGone(chooser, 15000));
  }
  // Whether the document reaches `controls` controls and `links` links within 10 s.
  bool Reaches(long controls, long links) {
    for (int i = 0; i < 100; ++i) {
      if (Controls() == controls && Links() == links) return true;
      Sleep(100);
    }
    return false;
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  marlin_testing::ScopedUserKey hostSettings_{"Software\\Lumeda\\WordHost"};
  std::string signatureFile_;
  ComPtr<IDispatch> document_;
  HWND host_ = nullptr;
};

TEST_F(SignWithLumedaMacro, SignsTheActiveDocumentAtTheInsertionPoint) {
  marlin_testing::MessageBoxDismisser notSigned(kMacroCaption, 0);
  ChooserDriver driver(ChooserPlan::Typing(signatureFile_, kPassword));
  RunTheMacro();
  AwaitChooser();
  EXPECT_TRUE(driver.Finish().accepted);
  ASSERT_TRUE(Reaches(1, 1)) << "one control, one viewer link";
  EXPECT_NE(Text().find(kLinkText), std::wstring::npos);
  EXPECT_EQ(Text().rfind(L"Order 7.\rSigned below.\r", 0), 0u);
  EXPECT_EQ(notSigned.Dismissed(), 0);
}

// SignDocument answers 0 when the user cancels the welcome dialog: the macro says so.
TEST_F(SignWithLumedaMacro, TellsTheUserWhenNothingWasSigned) {
  ASSERT_TRUE(marlin::DeleteSetting("Welcome"));
  marlin_testing::MessageBoxDismisser notSigned(kMacroCaption, 0);
  RunTheMacro();
  HWND welcome = marlin_testing::WaitForWindowOf(0, kWelcomeCaption, "#32770", 10000);
  ASSERT_NE(welcome, nullptr);
  marlin_testing::Click(GetDlgItem(welcome, IDCANCEL));
  for (int i = 0; i < 100 && notSigned.Dismissed() == 0; ++i) Sleep(100);
  EXPECT_EQ(notSigned.Dismissed(), 1);
  EXPECT_EQ(notSigned.LastText(), "The document was not signed.");
  EXPECT_EQ(Controls(), 0);
  EXPECT_EQ(Text(), std::wstring(kDocumentText) + L"\r");
}

// A cancelled signature file choice takes the control and its link out again; SignDocument then
// still answers that it inserted a control, so the macro shows nothing.
TEST_F(SignWithLumedaMacro, CancelledSignatureChoiceLeavesTheDocumentAsItWas) {
  marlin_testing::MessageBoxDismisser notSigned(kMacroCaption, 0);
  ChooserDriver driver(ChooserPlan::Cancelling());
  RunTheMacro();
  AwaitChooser();
  EXPECT_TRUE(driver.Finish().shown);
  ASSERT_TRUE(Reaches(0, 0));
  for (int i = 0; i < 20 && Text() != std::wstring(kDocumentText) + L"\r"; ++i) Sleep(100);
  EXPECT_EQ(Text(), std::wstring(kDocumentText) + L"\r");
  marlin_testing::PumpMessages(500);
  EXPECT_EQ(notSigned.Dismissed(), 0);
}

}  // namespace
