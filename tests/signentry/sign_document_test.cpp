// SignDocument of MarlinSign.dll, called as Word's macro calls it, against a running Word host:
// what it does without Word or a document, its welcome dialog driven with real clicks, and the
// control and link line it puts into the document.
#include "ChooserDriver.h"
#include "GuiDriver.h"
#include "ScopedControlUnregistration.h"
#include "ScopedUserKey.h"
#include "SignatureFileFixture.h"
#include "TempDir.h"
#include "signing_probe.h"
#include "word_test_support.h"

#include <marlin/Settings.h>
#include <marlin/SettingsKey.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using control_testing::ChooserDriver;
using control_testing::ChooserPlan;
using control_testing::ChooserSeen;
using signentry_testing::kDocumentText;
using signentry_testing::kEmptyLine;
using signentry_testing::kLinkText;
using signentry_testing::kPassword;
using signentry_testing::kWelcomeCaption;
using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

constexpr int kDontShowBox = 2001, kWizardButton = 2002;
constexpr wchar_t kViewerPage[] = L"/download/view_only/index.asp?A=";
constexpr int kNotReturned = -9999;
// What an inline object reads as in a range's text.
constexpr wchar_t kObjectMark = L'\x01';

// MarlinSign.dll as Word's macro reaches it: loaded by name, SignDocument found by its plain name.
class SignEntry {
 public:
  SignEntry()
      : module_(LoadLibraryA((marlin_testing::BuildFolder() + "\\MarlinSign.dll").c_str())) {
    if (module_)
      sign_ = reinterpret_cast<SignFunction>(
          reinterpret_cast<void (*)()>(GetProcAddress(module_, "SignDocument")));
  }
  ~SignEntry() {
    if (module_) FreeLibrary(module_);
  }
  SignEntry(const SignEntry&) = delete;
  SignEntry& operator=(const SignEntry&) = delete;

  bool Loaded() const { return sign_ != nullptr; }
  int SignDocument() const { return sign_ ? sign_() : kNotReturned; }

 private:
  using SignFunction = int(WINAPI*)();
  HMODULE module_;
  SignFunction sign_ = nullptr;
};

// The calls of SignDocument run on a thread of their own, as Word's user-interface thread, so
// that this thread can drive the windows it shows.
class SignDocumentTest : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(entry_.Loaded()) << "MarlinSign.dll exports SignDocument";
    // The control's About box shows on a user's first control only; these tests are past that.
    ASSERT_TRUE(settings_.Set("FirstTime", "False"));
    WordTest::SetUp();
  }
  void ReleaseObjects() override { document_.Reset(); }

  void OpenDocument(const std::wstring& text) {
    document_ = NewDocument();
    ASSERT_TRUE(document_);
    ASSERT_TRUE(marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(text)}).Ok());
  }
  ComPtr<IDispatch> Range(long start, long end) {
    return Object(marlin::Call(document_.Get(), L"Range", {Variant(start), Variant(end)}));
  }
  std::wstring Text() {
    return marlin::Get(Object(marlin::Get(document_.Get(), L"Content")).Get(), L"Text")
        .value.AsText();
  }
  long Count(const wchar_t* collection) {
    return marlin::Get(Object(marlin::Get(document_.Get(), collection)).Get(), L"Count")
        .value.AsLong(-1);
  }
  // Puts the insertion point at `at`.
  void PlaceInsertionPoint(long at) {
    ASSERT_TRUE(marlin::Call(Range(at, at).Get(), L"Select").Ok());
  }

  const SignEntry entry_;
  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  ComPtr<IDispatch> document_;
};

// ---------------------------------------------------------------------------------------------
// Without Word or a document

TEST(SignDocumentWithoutWord, ReturnsZeroAtOnceAndShowsNothing) {
  marlin_testing::ScopedUserKey settings(marlin::kSettingsKeyPath);  // the dialog would be wanted
  const SignEntry entry;
  ASSERT_TRUE(entry.Loaded());
  marlin_testing::ModalCall call([&entry] { return entry.SignDocument(); });
  // A dialog would keep the call from returning.
  EXPECT_EQ(call.Result(5000), 0);
}

TEST_F(SignDocumentTest, ReturnsZeroWhenWordHasNoDocument) {
  marlin_testing::ModalCall call([this] { return entry_.SignDocument(); });
  EXPECT_EQ(call.Result(5000), 0);
  EXPECT_EQ(marlin_testing::WaitForWindow(kWelcomeCaption, "#32770", 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The welcome dialog

TEST_F(SignDocumentTest, WelcomeCheckBoxIsStoredAtEveryClickAndCancelLeavesTheDocument) {
  OpenDocument(L"Order 7.");
  marlin_testing::ModalCall call([this] { return entry_.SignDocument(); });
  HWND dialog = marlin_testing::WaitForWindow(kWelcomeCaption);
  ASSERT_NE(dialog, nullptr) << "a missing Welcome value shows the dialog";
  EXPECT_EQ(marlin_testing::ItemText(dialog, IDOK), "Sign Now");

  const struct { const char* stored; } clicks[] = {{"False"}, {"True"}, {"False"}};
  for (const auto& click : clicks) {
    marlin_testing::Click(GetDlgItem(dialog, kDontShowBox));
    marlin_testing::PumpMessages(200);
    EXPECT_EQ(settings_.Get("Welcome"), click.stored) << "stored while the dialog is open";
  }
  marlin_testing::Click(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(call.Result(), 0);
  EXPECT_EQ(settings_.Get("Welcome"), "False") << "the last click stays after Cancel";
  EXPECT_EQ(Text(), L"Order 7.\r");
  EXPECT_EQ(Count(L"InlineShapes"), 0);
}

TEST_F(SignDocumentTest, WizardButtonStartsTheInstalledWizardAndTheDialogStays) {
  OpenDocument(L"Order 7.");
  const std::string install = folder_.File("Lumeda Install");
  ASSERT_TRUE(CreateDirectoryA(install.c_str(), nullptr));
  const std::string wizard = install + "\\SigWizard.exe";
  ASSERT_TRUE(CopyFileA((marlin_testing::BuildFolder() + "\\command_line_recorder.exe").c_str(),
                        wizard.c_str(), FALSE));
  ASSERT_TRUE(settings_.Set("InstallPath", install));
  const std::string log = folder_.File("started.txt");
  ASSERT_TRUE(SetEnvironmentVariableA("MARLIN_RECORDER_LOG", log.c_str()));

  marlin_testing::ModalCall call([this] { return entry_.SignDocument(); });
  HWND dialog = marlin_testing::WaitForWindow(kWelcomeCaption);
  ASSERT_NE(dialog, nullptr);
  marlin_testing::Click(GetDlgItem(dialog, kWizardButton));
  std::string started;
  for (int i = 0; i < 100 && started.empty(); ++i) {
    Sleep(50);
    std::ifstream file(log);
    started.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(started, "\"" + wizard + "\"\n") << "the full path, quoted, with no arguments";
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";
  marlin_testing::Click(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(call.Result(), 0);
  SetEnvironmentVariableA("MARLIN_RECORDER_LOG", nullptr);
}

// ---------------------------------------------------------------------------------------------
// Signing: the link line and the control

class SignDocumentSigning : public SignDocumentTest {
 protected:
  void SetUp() override {
    SignDocumentTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(settings_.Set("Welcome", "FALSE")) << "any case but \"true\" hides the dialog";
    signatureFile_ = folder_.File("jane.gly");
    ASSERT_EQ(marlin_testing::WriteSignatureFile(signatureFile_, kPassword), 0);
  }

  // SignDocument with the signing dialog answered as `plan` says.
  int Sign(const ChooserPlan& plan, ChooserSeen* seen) {
    ChooserDriver driver(plan);
    marlin_testing::ModalCall call([this] { return entry_.SignDocument(); });
    const int result = call.Result(20000);
    *seen = driver.Finish();
    return result;
  }
  int SignWithTheFile() {
    ChooserSeen seen;
    const int result = Sign(ChooserPlan::Typing(signatureFile_, kPassword), &seen);
    EXPECT_TRUE(seen.accepted);
    return result;
  }

  long Controls() { return signentry_testing::SigningControls(document_.Get()); }
  size_t LinkTexts() {
    const std::wstring text = Text();
    size_t count = 0;
    for (size_t at = text.find(kLinkText); at != std::wstring::npos;
         at = text.find(kLinkText, at + 1))
      ++count;
    return count;
  }
  bool HasBookmark(const wchar_t* name) {
    return marlin::Call(Object(marlin::Get(document_.Get(), L"Bookmarks")).Get(), L"Exists",
                        {Variant(name)})
        .value.AsBool();
  }

  std::string signatureFile_;
};

TEST_F(SignDocumentSigning, InsertsTheLinkLineAndTheSignedControl) {
  OpenDocument(kDocumentText);
  PlaceInsertionPoint(kEmptyLine);
  ASSERT_EQ(SignWithTheFile(), 1);

  // At the insertion point: the control, the two line feeds put round the collapsed selection,
  // then the link text.
  EXPECT_EQ(Text(), std::wstring(L"Order 7.\rSigned below.\r") + kObjectMark + L"\n\n" + kLinkText +
                        L"\rThank you.\r");
  ASSERT_EQ(Count(L"Hyperlinks"), 1);
  ComPtr<IDispatch> link = Object(marlin::Call(
      Object(marlin::Get(document_.Get(), L"Hyperlinks")).Get(), L"Item", {Variant(1)}));
  ComPtr<IDispatch> linkRange = Object(marlin::Get(link.Get(), L"Range"));
  EXPECT_NE(marlin::Get(link.Get(), L"Address").value.AsText().find(kViewerPage),
            std::wstring::npos);
  EXPECT_EQ(marlin::Get(linkRange.Get(), L"Text").value.AsText(), kLinkText);
  ComPtr<IDispatch> font = Object(marlin::Get(linkRange.Get(), L"Font"));
  EXPECT_EQ(marlin::Get(font.Get(), L"Name").value.AsText(), L"Arial");
  EXPECT_EQ(marlin::Get(font.Get(), L"Size").value.AsFloat(), 10.0f);
  EXPECT_FALSE(HasBookmark(L"SignHere"));

  // What is saved is what a reader opens: one signed control and one link to the viewer.
  const std::wstring path = wordhost_testing::Wide(folder_.File("signed.doc"));
  ASSERT_TRUE(marlin::Call(document_.Get(), L"SaveAs", {Variant(path)}).Ok());
  ASSERT_TRUE(marlin::Call(document_.Get(), L"Close").Ok());
  document_ = Object(
      marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Open", {Variant(path)}));
  ASSERT_TRUE(document_);
  EXPECT_EQ(Controls(), 1);
  ASSERT_EQ(Count(L"Hyperlinks"), 1);
  link = Object(marlin::Call(Object(marlin::Get(document_.Get(), L"Hyperlinks")).Get(), L"Item",
                             {Variant(1)}));
  EXPECT_NE(marlin::Get(link.Get(), L"Address").value.AsText().find(kViewerPage),
            std::wstring::npos);
}

TEST_F(SignDocumentSigning, SigningAgainReplacesTheEarlierControlAndLink) {
  OpenDocument(kDocumentText);
  PlaceInsertionPoint(kEmptyLine);
  ASSERT_EQ(SignWithTheFile(), 1);
  PlaceInsertionPoint(0);
  ASSERT_EQ(SignWithTheFile(), 1);

  EXPECT_EQ(Controls(), 1);
  EXPECT_EQ(Count(L"Hyperlinks"), 1);
  EXPECT_FALSE(HasBookmark(L"SignHere"));
  // The new pair stands where the user had the insertion point; the old one left no trace.
  EXPECT_EQ(Text(), std::wstring(1, kObjectMark) + L"\n\n" + kLinkText +
                        L"Order 7.\rSigned below.\r\rThank you.\r");
}

TEST_F(SignDocumentSigning, CancelledSigningTakesTheControlAndLinkOutAgain) {
  OpenDocument(kDocumentText);
  PlaceInsertionPoint(kEmptyLine);
  ChooserSeen seen;
  EXPECT_EQ(Sign(ChooserPlan::Cancelling(), &seen), 1);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(Controls(), 0);
  EXPECT_EQ(LinkTexts(), 0u) << std::string(Text().begin(), Text().end());
  EXPECT_EQ(Count(L"Hyperlinks"), 0);
}

// A machine where the control is not registered: Word cannot make it, the user is told, and what
// was inserted before stays.
TEST_F(SignDocumentSigning, AControlThatCannotBeInsertedIsReportedAndTheLinkLineStays) {
  OpenDocument(kDocumentText);
  PlaceInsertionPoint(kEmptyLine);
  control_testing::ScopedControlUnregistration unregistration(marlin_testing::BuildFolder() +
                                                              "\\MARLIN.ocx");
  ASSERT_TRUE(unregistration.Unregistered());

  marlin_testing::ModalCall call([this] { return entry_.SignDocument(); });
  HWND box = marlin_testing::WaitForWindow("Lumeda Error", "#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(marlin_testing::MessageBoxText(box),
            "Unable to insert Lumeda control in the document.");
  marlin_testing::Click(GetDlgItem(box, IDOK));
  EXPECT_EQ(call.Result(), 0);

  EXPECT_EQ(Controls(), 0);
  EXPECT_EQ(LinkTexts(), 1u);
  EXPECT_EQ(Count(L"Hyperlinks"), 1);
  EXPECT_TRUE(marlin::Get(word_.Get(), L"ScreenUpdating").value.AsBool()) << "Word repaints";
}

TEST_F(SignDocumentSigning, SignNowInTheWelcomeDialogGoesOnToTheControl) {
  ASSERT_TRUE(marlin::DeleteSetting("Welcome"));
  OpenDocument(kDocumentText);
  PlaceInsertionPoint(kEmptyLine);
  ChooserDriver driver(ChooserPlan::Cancelling());
  marlin_testing::ModalCall call([this] { return entry_.SignDocument(); });
  HWND dialog = marlin_testing::WaitForWindow(kWelcomeCaption);
  ASSERT_NE(dialog, nullptr);
  marlin_testing::Click(GetDlgItem(dialog, IDOK));
  EXPECT_EQ(call.Result(20000), 1);
  EXPECT_TRUE(driver.Finish().shown) << "the control was made and asked for the signature file";
}

// The control needs 100 points below the insertion point before the bottom margin; with less its
// paragraph starts a new page. The empty line stands about 40 points below the top margin.
struct RoomCase {
  float pageHeight;
  bool breaksPage;
};

class SignDocumentRoom : public SignDocumentSigning,
                         public ::testing::WithParamInterface<RoomCase> {};

TEST_P(SignDocumentRoom, BreaksThePageWhenTheControlWouldNotFit) {
  OpenDocument(kDocumentText);
  ComPtr<IDispatch> setup = Object(marlin::Get(document_.Get(), L"PageSetup"));
  ASSERT_TRUE(marlin::Put(setup.Get(), L"TopMargin", Variant(72.0f)).Ok());
  ASSERT_TRUE(marlin::Put(setup.Get(), L"BottomMargin", Variant(72.0f)).Ok());
  ASSERT_TRUE(marlin::Put(setup.Get(), L"PageHeight", Variant(GetParam().pageHeight)).Ok());
  PlaceInsertionPoint(kEmptyLine);
  ChooserSeen seen;
  // The cancelled control goes again; the paragraph keeps its format.
  EXPECT_EQ(Sign(ChooserPlan::Cancelling(), &seen), 1);
  ComPtr<IDispatch> paragraph = Object(
      marlin::Call(Object(marlin::Get(Range(kEmptyLine, kEmptyLine).Get(), L"Paragraphs")).Get(),
                   L"Item", {Variant(1)}));
  EXPECT_EQ(marlin::Get(paragraph.Get(), L"PageBreakBefore").value.AsLong() != 0,
            GetParam().breaksPage);
}

INSTANTIATE_TEST_SUITE_P(PageHeights, SignDocumentRoom,
                         ::testing::Values(RoomCase{792.0f, false}, RoomCase{260.0f, true}));

}  // namespace
