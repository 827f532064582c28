// The document signing control in the Word host, end to end, with real windows and real input:
// inserted into a document it asks for the signature file in the toolkit's dialog, signs the
// document and keeps the token and its two pictures; reopened and activated it verifies the
// document and shows the verified face or the invalid picture; drawn anywhere but in its own
// active window it shows the safe picture.
#include "ByteBuilder.h"
#include "ChooserDriver.h"
#include "ControlFaces.h"
#include "GuiDriver.h"
#include "PixelGrid.h"
#include "ScopedControlUnregistration.h"
#include "ScopedUserKey.h"
#include "SignatureFileFixture.h"
#include "TempDir.h"
#include "WizardDriver.h"
#include "signed_document_test.h"
#include "word_test_support.h"

#include <DocumentFile.h>
#include <EmbeddedPayload.h>
#include <MarlinCtrl_h.h>
#include <MetafilePicture.h>
#include <marlin/RegKey.h>
#include <marlin/ScopedHandle.h>
#include <marlin/SettingsKey.h>
#include <marlin/word/WordCalls.h>

#include <oleidl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using control_testing::ChooserDriver;
using control_testing::ChooserPlan;
using control_testing::ChooserSeen;
using control_testing::kErrorCaption;
using control_testing::kNoMessages;
using control_testing::kWarningCaption;
using control_testing::ScopedControlUnregistration;
using marlin_testing::Face;
using marlin_testing::FaceName;
using marlin_testing::FaceOf;
using marlin_testing::Hue;
using marlin_testing::PixelGrid;
using marlin_testing::ShownFace;
using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;
using Bytes = std::vector<uint8_t>;

using control_testing::ChangeOneCharacter;
using control_testing::ControlData;
using control_testing::ControlProperties;
using control_testing::FileExists;
using control_testing::Item;
using control_testing::kControlHeight;
using control_testing::kControlWidth;
using control_testing::kPassword;
using control_testing::PlayedEnhMetafile;
using control_testing::PlayedPicture;
using control_testing::PrintedPage;
using control_testing::RangeOfText;
using control_testing::Replace;
using control_testing::SharedSignedDocument;
using control_testing::ShareSignedDocument;
using control_testing::SignedDocumentTest;
using wordhost_testing::Wide;

constexpr char kMissingEntries[] =
    "Lumeda Warning: You must enter a Signature filename and a password to continue.";

// ---------------------------------------------------------------------------------------------
// Scoped changes to the installation

// Moves a file aside for one scope and always puts it back.
class ScopedFileAside {
 public:
  explicit ScopedFileAside(std::string path) : path_(std::move(path)), aside_(path_ + ".aside") {
    moved_ = MoveFileExA(path_.c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  ~ScopedFileAside() {
    if (moved_) MoveFileExA(aside_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  ScopedFileAside(const ScopedFileAside&) = delete;
  ScopedFileAside& operator=(const ScopedFileAside&) = delete;
  bool Moved() const { return moved_; }

 private:
  std::string path_, aside_;
  bool moved_ = false;
};

// ---------------------------------------------------------------------------------------------
// Settings the control keeps

// Whether the settings key has the value `name`, of any type.
bool HasSetting(const char* name) {
  marlin::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_READ) != ERROR_SUCCESS)
    return false;
  return RegQueryValueExA(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The type and bytes of the value `name` of the settings key; false when it cannot be read.
bool BinarySetting(const char* name, DWORD* type, Bytes* value) {
  marlin::RegKey key;
  DWORD size = 0;
  if (key.Open(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_READ) != ERROR_SUCCESS ||
      RegQueryValueExA(key.Get(), name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  value->resize(size);
  return RegQueryValueExA(key.Get(), name, nullptr, type, value->data(), &size) == ERROR_SUCCESS &&
         size == value->size();
}

bool SetBinarySetting(const char* name, const Bytes& value) {
  marlin::RegKey key;
  if (key.Create(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_WRITE) != ERROR_SUCCESS)
    return false;
  return RegSetValueExA(key.Get(), name, 0, REG_BINARY, value.data(),
                        static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------

using ControlSigning = SignedDocumentTest;

// ---------------------------------------------------------------------------------------------
// Signing and verifying

TEST_F(ControlSigning, InsertingSignsWithTheChosenFileAndReopeningShowsTheVerifiedFace) {
  ChooserSeen seen;
  const std::string path = folder_.File("signed.whd");
  const wordhost::EmbeddedPayload saved = SignSampleDocument(path, &seen);
  EXPECT_TRUE(seen.shown) << "making the control's window asks for the signature file";
  EXPECT_TRUE(seen.accepted);
  EXPECT_EQ(seen.messages, kNoMessages);

  const ControlProperties properties = PropertiesOf(saved);
  ASSERT_FALSE(properties.token.empty()) << "the token is kept in the document";
  const PixelGrid safe = PlayedPicture(properties.safe);
  EXPECT_STREQ(FaceName(FaceOf(safe)), FaceName(Face::kSafe)) << Describe(safe);
  const PixelGrid invalid = PlayedPicture(properties.invalid);
  EXPECT_STREQ(FaceName(FaceOf(invalid)), FaceName(Face::kInvalid)) << Describe(invalid);
  ShareSignedDocument(path);

  ASSERT_TRUE(marlin::Call(Object(marlin::Get(word_.Get(), L"ActiveDocument")).Get(), L"Close",
                           {Variant(0)})
                  .Ok());
  PixelGrid shown;
  EXPECT_STREQ(FaceName(FaceAfterOpening(path, &shown, Face::kVerified)), FaceName(Face::kVerified))
      << Describe(shown);
}

// The host draws an object inside its box alone, as Word does: the safe picture it paints
// beneath the active control's window, whose question mark rises above the picture's frame, does
// not show around that window.
TEST_F(ControlSigning, NothingOfTheActiveControlShowsAroundItsWindow) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  ComPtr<IDispatch> document = Open(signedCopy);
  ASSERT_TRUE(document);
  ComPtr<IDispatch> shape = ControlShape(document.Get());
  ASSERT_TRUE(shape);
  HWND window = ActivateOnScreen(shape.Get());
  ASSERT_NE(window, nullptr);
  PixelGrid shown;
  ASSERT_STREQ(FaceName(ShownFace(window, Face::kVerified, &shown)), FaceName(Face::kVerified))
      << Describe(shown);
  RECT r = {};
  GetWindowRect(window, &r);
  const PixelGrid above = PixelGrid::OfScreen({r.left - 8, r.top - 40, r.right + 8, r.top});
  EXPECT_LT(above.Count(Hue::kBlue), marlin_testing::kStrayPixels) << Describe(above);
}

// ---------------------------------------------------------------------------------------------
// Edits after signing: what the content records invalidates the signature, the rest does not

void PutFont(IDispatch* range, const wchar_t* property, const Variant& value) {
  EXPECT_TRUE(marlin::Put(Object(marlin::Get(range, L"Font")).Get(), property, value).Ok());
}

// Adds `delta` points to a float property of the document's floating shape.
void Grow(IDispatch* document, const wchar_t* property, float delta) {
  ComPtr<IDispatch> shape = Item(Object(marlin::Get(document, L"Shapes")).Get(), 1);
  const float value = marlin::Get(shape.Get(), property).value.AsFloat();
  EXPECT_TRUE(marlin::Put(shape.Get(), property, Variant(value + delta)).Ok());
}

void ChangeOneCharacterAndBack(IDispatch* document) {
  Replace(document, L"forty", L"Forty");
  Replace(document, L"Forty", L"forty");
}
void MakeAWordBold(IDispatch* document) {
  PutFont(RangeOfText(document, L"chairs").Get(), L"Bold", Variant(1));
}
void ChangeTheFontName(IDispatch* document) {
  PutFont(Object(marlin::Get(document, L"Content")).Get(), L"Name", Variant(L"Courier New"));
}
void ChangeTheFontSize(IDispatch* document) {
  PutFont(Object(marlin::Get(document, L"Content")).Get(), L"Size", Variant(14.0f));
}
void MoveTheTextBox(IDispatch* document) { Grow(document, L"Left", 36.0f); }
void ResizeTheTextBox(IDispatch* document) { Grow(document, L"Height", 18.0f); }
void RescaleThePicture(IDispatch* document) {
  ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
  const long count = marlin::Get(shapes.Get(), L"Count").value.AsLong();
  int rescaled = 0;
  for (long i = 1; i <= count; ++i) {
    ComPtr<IDispatch> shape = Item(shapes.Get(), i);
    if (marlin::Get(shape.Get(), L"Type").value.AsLong() == 1) continue;  // the control
    EXPECT_TRUE(marlin::Put(shape.Get(), L"ScaleWidth", Variant(150.0f)).Ok());
    ++rescaled;
  }
  EXPECT_EQ(rescaled, 1) << "the sample has one picture";
}

struct EditCase {
  const char* name;
  void (*edit)(IDispatch* document);
  Face expected;
};

const EditCase kEdits[] = {
    {"OneCharacterChanged", ChangeOneCharacter, Face::kInvalid},
    {"CharacterChangedBack", ChangeOneCharacterAndBack, Face::kVerified},
    {"WordMadeBold", MakeAWordBold, Face::kInvalid},
    {"FontNameChanged", ChangeTheFontName, Face::kVerified},
    {"FontSizeChanged", ChangeTheFontSize, Face::kVerified},
    {"TextBoxMoved", MoveTheTextBox, Face::kInvalid},
    {"TextBoxResized", ResizeTheTextBox, Face::kInvalid},
    {"InlinePictureRescaled", RescaleThePicture, Face::kInvalid},
};

class ControlSigningEdit : public ControlSigning, public ::testing::WithParamInterface<EditCase> {};

// The edit is made to the signed document, which is saved and opened again; activating the
// control verifies it.
TEST_P(ControlSigningEdit, ReopenedAfterTheEditTheControlShowsWhetherItStillHolds) {
  const EditCase& c = GetParam();
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  ComPtr<IDispatch> document = Open(signedCopy);
  ASSERT_TRUE(document);
  c.edit(document.Get());
  const std::string edited = folder_.File("edited.whd");
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(Wide(edited))}).Ok());
  ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());
  document.Reset();

  PixelGrid shown;
  EXPECT_STREQ(FaceName(FaceAfterOpening(edited, &shown, c.expected)), FaceName(c.expected))
      << Describe(shown);
}

INSTANTIATE_TEST_SUITE_P(Edits, ControlSigningEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.name);
                         });

// The control's object taken as it is into a document with other text: its token does not
// match that document.
TEST_F(ControlSigning, TheSignedControlCopiedIntoAnotherDocumentShowsTheInvalidPicture) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  std::unique_ptr<wordhost::Document> source =
      wordhost::LoadDocumentFile(Wide(signedCopy), nullptr);
  ASSERT_NE(source, nullptr);
  const wordhost::InlineShapeData* control = ControlData(*source);
  ASSERT_NE(control, nullptr);

  const std::string otherPath = folder_.File("other.whd");
  ComPtr<IDispatch> other = NewDocumentWith(L"Invoice 77\rPayable at once.\r");
  ASSERT_TRUE(other);
  ASSERT_TRUE(marlin::Call(other.Get(), L"SaveAs", {Variant(Wide(otherPath))}).Ok());
  ASSERT_TRUE(marlin::Call(other.Get(), L"Close", {Variant(0)}).Ok());
  other.Reset();
  std::unique_ptr<wordhost::Document> target = wordhost::LoadDocumentFile(Wide(otherPath), nullptr);
  ASSERT_NE(target, nullptr);
  target->inlineShapes().Add(0, *control);
  ASSERT_TRUE(wordhost::SaveDocumentFile(*target, Wide(otherPath), nullptr));

  PixelGrid shown;
  EXPECT_STREQ(FaceName(FaceAfterOpening(otherPath, &shown, Face::kInvalid)),
               FaceName(Face::kInvalid))
      << Describe(shown);
}

// ---------------------------------------------------------------------------------------------
// The template patcher activates the control of the document open in a running host; once the
// normal template carries its AutoOpen macro, a document opened in a new host activates its
// control by itself, and the control shows whether the document still holds

// Runs normpatch.exe from the build's bin folder to its end; false when it did not end in time
// (it would be waiting on a box nobody answers).
bool RunTemplatePatcher() {
  std::string line = "\"" + marlin_testing::BuildFolder() + "\\normpatch.exe\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  marlin::ScopedHandle processHandle(process.hProcess);
  marlin::ScopedHandle threadHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) return true;
  TerminateProcess(process.hProcess, 1);
  return false;
}

TEST_F(ControlSigning, AfterTheTemplatePatchAnOpenedDocumentVerifiesItselfWithoutAnyClick) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  const std::string edited = folder_.File("edited.whd");
  {
    ComPtr<IDispatch> document = Open(signedCopy);
    ASSERT_TRUE(document);
    // Before the patch an opened document's control stays inactive, without a window.
    ComPtr<IDispatch> shape = ControlShape(document.Get());
    ASSERT_TRUE(shape);
    EXPECT_EQ(ControlOnScreen(shape.Get()), nullptr) << "nothing activates the control yet";
    ChangeOneCharacter(document.Get());
    ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(Wide(edited))}).Ok());
    ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());
  }

  // A host of the test's own normal template, with the signed document open: the patcher
  // patches the template and activates that document's control at once.
  marlin::Call(word_.Get(), L"Quit");
  word_.Reset();
  ASSERT_TRUE(wordhost_testing::WaitUntilWordGone());
  ASSERT_TRUE(hostSettings_.Set("NormalTemplate", folder_.File("Normal.dot")));
  ASSERT_TRUE(settings_.Set("WAuto", "True")) << "installed without the question";
  ASSERT_TRUE(StartWord());
  {
    ComPtr<IDispatch> document = Open(signedCopy);
    ASSERT_TRUE(document);
    ComPtr<IDispatch> shape = ControlShape(document.Get());
    ASSERT_TRUE(shape);
    ASSERT_TRUE(RunTemplatePatcher());
    HWND window = ControlOnScreen(shape.Get());
    ASSERT_NE(window, nullptr) << "the patcher activated the open document's control";
    PixelGrid shown;
    EXPECT_STREQ(FaceName(ShownFace(window, Face::kVerified, &shown)), FaceName(Face::kVerified))
        << Describe(shown);
  }
  QuitWord();

  const struct {
    const std::string& path;
    Face expected;
  } opened[] = {{signedCopy, Face::kVerified}, {edited, Face::kInvalid}};
  for (const auto& c : opened) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(StartWord());
    ComPtr<IDispatch> document = Open(c.path);
    ASSERT_TRUE(document);
    ComPtr<IDispatch> shape = ControlShape(document.Get());
    ASSERT_TRUE(shape);
    HWND window = ControlOnScreen(shape.Get());
    ASSERT_NE(window, nullptr) << "the macro activated the control as the document opened";
    PixelGrid shown;
    EXPECT_STREQ(FaceName(ShownFace(window, c.expected, &shown)), FaceName(c.expected))
        << Describe(shown);
    shape.Reset();
    document.Reset();
    QuitWord();
  }
}

// A user opens the signed document with the host itself (the document on its command line): the
// host is running before the document's AutoOpen macro starts the control, which finds it to read
// the document.
TEST_F(ControlSigning, ADocumentTheUserOpensWithTheHostVerifiesItself) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  QuitWord();
  ASSERT_TRUE(hostSettings_.Set("NormalTemplate", folder_.File("Normal.dot")));
  ASSERT_TRUE(settings_.Set("WAuto", "True"));
  ASSERT_TRUE(RunTemplatePatcher());
  ASSERT_TRUE(wordhost_testing::WaitUntilWordGone());

  marlin_testing::MessageBoxDismisser errors(kErrorCaption, 0);
  marlin_testing::ChildProcess host("wordhost.exe", "\"" + signedCopy + "\"");
  ASSERT_TRUE(host.Started());
  HRESULT found = E_FAIL;
  for (int i = 0; i < 100 && FAILED(found); ++i) {
    found = marlin::word::FindRunningWord(&word_);
    if (FAILED(found)) Sleep(100);
  }
  ASSERT_EQ(found, S_OK) << "the host entered the running-object table";
  ComPtr<IDispatch> shape = ControlShape(Object(marlin::Get(word_.Get(), L"ActiveDocument")).Get());
  ASSERT_TRUE(shape);
  HWND window = ControlOnScreen(shape.Get());
  ASSERT_NE(window, nullptr) << "the macro activated the control as the document opened";
  PixelGrid shown;
  EXPECT_STREQ(FaceName(ShownFace(window, Face::kVerified, &shown)), FaceName(Face::kVerified))
      << Describe(shown);
  EXPECT_EQ(errors.Dismissed(), 0) << errors.LastText();
  shape.Reset();
  QuitWord();
  EXPECT_EQ(host.WaitForExit(10000), 0);
}

// ---------------------------------------------------------------------------------------------
// Outside its own active window the control stands for itself with the safe picture

TEST_F(ControlSigning, TheHostKeepsTheSafePictureAsTheObjectsPresentation) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  std::unique_ptr<wordhost::Document> saved = wordhost::LoadDocumentFile(Wide(signedCopy), nullptr);
  ASSERT_NE(saved, nullptr);
  const wordhost::InlineShapeData* control = ControlData(*saved);
  ASSERT_NE(control, nullptr);
  wordhost::EmbeddedPayload payload;
  ASSERT_TRUE(wordhost::EmbeddedPayload::Parse(control->payload, &payload));
  ASSERT_FALSE(payload.picture.empty()) << "the host stored a presentation";
  const PixelGrid presentation = PlayedEnhMetafile(payload.picture, kControlWidth, kControlHeight);
  EXPECT_STREQ(FaceName(FaceOf(presentation)), FaceName(Face::kSafe)) << Describe(presentation);
}

// A normal print shows the safe picture, whether the control runs (verified on the screen at the
// same time) or cannot run because it is not registered on this machine.
TEST_F(ControlSigning, APrintedDocumentShowsTheSafePicture) {
  const struct {
    const char* name;
    bool registered;
  } cases[] = {{"the control verified on the screen", true}, {"MARLIN.ocx not registered", false}};
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScopedControlUnregistration> unregistration;
    if (!c.registered) {
      unregistration = std::make_unique<ScopedControlUnregistration>(marlin_testing::BuildFolder() +
                                                                     "\\MARLIN.ocx");
      ASSERT_TRUE(unregistration->Unregistered());
    }
    const std::string signedCopy = SignedDocument();
    ASSERT_FALSE(signedCopy.empty());
    ComPtr<IDispatch> document = Open(signedCopy);
    ASSERT_TRUE(document);
    ComPtr<IDispatch> shape = ControlShape(document.Get());
    ASSERT_TRUE(shape);
    if (c.registered) {
      HWND window = ActivateOnScreen(shape.Get());
      ASSERT_NE(window, nullptr);
      PixelGrid shown;
      EXPECT_STREQ(FaceName(ShownFace(window, Face::kVerified, &shown)), FaceName(Face::kVerified))
          << Describe(shown);
    } else {
      EXPECT_FALSE(marlin::Call(shape.Get(), L"Activate").Ok()) << "the control cannot run";
    }
    ASSERT_TRUE(marlin::Call(document.Get(), L"PrintOut").Ok());
    ++job;
    const PixelGrid page =
        PrintedPage(folder_.File("printer") + "\\Job" + std::to_string(job) + "\\page1.emf");
    ASSERT_FALSE(page.Empty());
    EXPECT_GE(page.Count(Hue::kBlue), marlin_testing::kMarkPixels) << Describe(page);
    EXPECT_LT(page.Count(Hue::kRed), marlin_testing::kStrayPixels) << Describe(page);
    shape.Reset();
    marlin::Call(document.Get(), L"Close", {Variant(0)});
  }
}

// ---------------------------------------------------------------------------------------------
// The remembered signature file and password

TEST_F(ControlSigning, ARememberedPasswordFillsInTheNextDialog) {
  const std::string file = SignatureFile();
  ComPtr<IDispatch> first = NewDocumentWith(L"First order.");
  ChooserSeen seen;
  ASSERT_TRUE(
      InsertControl(first.Get(), 0, ChooserPlan::Typing(file, kPassword, ChooserPlan::kOn), &seen));
  EXPECT_TRUE(seen.accepted);
  EXPECT_EQ(seen.messages, kNoMessages);
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), file);
  DWORD type = 0;
  Bytes stored;
  ASSERT_TRUE(BinarySetting("GLYPassword", &type, &stored));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(std::search(stored.begin(), stored.end(), kPassword, kPassword + sizeof kPassword - 1),
            stored.end())
      << "the password is not stored as it is";

  // Nothing typed this time: OK alone signs with what the dialog was given.
  ComPtr<IDispatch> second = NewDocumentWith(L"Second order.");
  ASSERT_TRUE(InsertControl(second.Get(), 0, ChooserPlan(), &seen));
  EXPECT_EQ(seen.fileName, "jane.gly");
  EXPECT_TRUE(seen.rememberChecked);
  EXPECT_TRUE(seen.accepted);
  EXPECT_EQ(seen.messages, kNoMessages);
  EXPECT_FALSE(PropertiesOf(SavedControl(second.Get(), folder_.File("second.whd"))).token.empty())
      << "the remembered password opened the signature file";
}

// A stored value that does not decipher counts as no password; signing with the remember box
// clear then deletes it.
TEST_F(ControlSigning, AStoredPasswordThatDoesNotDecipherIsIgnoredAndDeleted) {
  const struct {
    const char* name;
    size_t size;
  } cases[] = {{"13 random bytes", 13}, {"256 random bytes", 256}};
  const std::string file = SignatureFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stored(c.size);
    uint32_t random = 0x2545F491u + static_cast<uint32_t>(c.size);
    for (uint8_t& byte : stored) {
      random = random * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(random >> 24);
    }
    ASSERT_TRUE(settings_.Set("DefaultGLYFile", file));
    ASSERT_TRUE(SetBinarySetting("GLYPassword", stored));

    ChooserPlan plan;
    plan.okFirst = true;
    plan.password = kPassword;
    ComPtr<IDispatch> document = NewDocumentWith(L"An order.");
    ChooserSeen seen;
    ComPtr<IDispatch> shape = InsertControl(document.Get(), 0, plan, &seen);
    ASSERT_TRUE(shape);
    EXPECT_EQ(seen.fileName, "jane.gly");
    EXPECT_FALSE(seen.rememberChecked);
    EXPECT_EQ(seen.messages, std::vector<std::string>{kMissingEntries})
        << "OK on what the dialog opened with: the password edit was empty";
    EXPECT_TRUE(seen.accepted);
    EXPECT_FALSE(HasSetting("GLYPassword")) << "forgotten";
    EXPECT_FALSE(
        PropertiesOf(SavedControl(document.Get(), folder_.File("order.whd"))).token.empty());
    shape.Reset();
    marlin::Call(document.Get(), L"Close", {Variant(0)});
  }
}

// The stored value holds at most 200 bytes: a password that enciphers to more still signs, and is
// not remembered.
TEST_F(ControlSigning, ALongPasswordSignsAndIsRememberedOnlyWhenItFits) {
  const struct {
    size_t length;
    bool remembered;
  } cases[] = {{199, true}, {200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, "GLYPassword");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, "DefaultGLYFile");
    std::string password;
    for (size_t i = 0; i < c.length; ++i)
      password += "abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7) % 36];
    const std::string file = SignatureFile(password, "long" + std::to_string(c.length) + ".gly");
    ComPtr<IDispatch> document = NewDocumentWith(L"An order.");
    ChooserSeen seen;
    ComPtr<IDispatch> shape = InsertControl(
        document.Get(), 0, ChooserPlan::Typing(file, password, ChooserPlan::kOn), &seen);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(seen.accepted);
    EXPECT_EQ(seen.messages, kNoMessages);
    EXPECT_FALSE(
        PropertiesOf(SavedControl(document.Get(), folder_.File("order.whd"))).token.empty());
    EXPECT_EQ(HasSetting("GLYPassword"), c.remembered);
    shape.Reset();
    marlin::Call(document.Get(), L"Close", {Variant(0)});
  }
}

// ---------------------------------------------------------------------------------------------
// Signing that cannot go on leaves the control unsigned, with ValidState false

void ExpectUnsigned(const ControlProperties& properties) {
  EXPECT_TRUE(properties.token.empty());
  EXPECT_TRUE(properties.safe.empty());
  EXPECT_TRUE(properties.invalid.empty());
}

TEST_F(ControlSigning, CancellingTheDialogLeavesTheControlUnsigned) {
  ComPtr<IDispatch> document = NewDocumentWith(L"An order.");
  ChooserSeen seen;
  ComPtr<IDispatch> shape = InsertControl(document.Get(), 0, ChooserPlan::Cancelling(), &seen);
  ASSERT_TRUE(shape);
  EXPECT_TRUE(seen.shown);
  EXPECT_FALSE(seen.accepted);
  EXPECT_EQ(seen.messages, kNoMessages);
  EXPECT_FALSE(ValidState(shape.Get()));
  ExpectUnsigned(PropertiesOf(SavedControl(document.Get(), folder_.File("unsigned.whd"))));
}

// The host loads MARLIN.ocx from the build's bin folder, where the control finds MarlinTk.dll by
// the host program's folder.
TEST_F(ControlSigning, WithoutTheToolkitDllTheControlSaysSoAndStaysUnsigned) {
  ScopedFileAside toolkit(marlin_testing::BuildFolder() + "\\MarlinTk.dll");
  ASSERT_TRUE(toolkit.Moved());
  ComPtr<IDispatch> document = NewDocumentWith(L"An order.");
  ChooserSeen seen;
  ComPtr<IDispatch> shape = InsertControl(document.Get(), 0, ChooserPlan::Cancelling(), &seen);
  ASSERT_TRUE(shape);
  EXPECT_EQ(seen.messages,
            std::vector<std::string>{"Lumeda Error: Unable to load the Lumeda Toolkit DLL."});
  EXPECT_FALSE(seen.shown) << "no dialog without the toolkit";
  EXPECT_FALSE(ValidState(shape.Get()));
  ExpectUnsigned(PropertiesOf(SavedControl(document.Get(), folder_.File("unsigned.whd"))));
}

}  // namespace
