// What the tests of the document signing control in the Word host share: a host with the test's
// settings and printer folder, a signature file, the sample document signed once per build and
// copied for each test, and ways to read what the control keeps in a document and prints.
#pragma once

#include "ChooserDriver.h"
#include "ControlFaces.h"
#include "GuiDriver.h"
#include "PixelGrid.h"
#include "ScopedUserKey.h"
#include "SignatureFileFixture.h"
#include "TempDir.h"
#include "word_test_support.h"

#include <DocumentFile.h>
#include <EmbeddedPayload.h>
#include <MarlinCtrl_h.h>
#include <marlin/SettingsKey.h>

#include <oleidl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace control_testing {

using marlin_testing::Face;
using marlin_testing::PixelGrid;
using marlin_testing::ShownFace;
using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;
using wordhost_testing::Wide;
using Bytes = std::vector<uint8_t>;

constexpr wchar_t kProgId[] = L"MARLIN.MarlinCtrl.1";
constexpr char kPassword[] = "Correct-Horse-7";
// The control's window, 300 x 100 pixels.
constexpr int kControlWidth = 300, kControlHeight = 100;

// The sample document: an inline picture ends the first line, the control stands in the empty
// fourth paragraph, and a text box floats beside the text.
constexpr wchar_t kSampleText[] =
    L"Purchase order 1042\rDelivery of forty chairs to the Lyon office.\r"
    L"Approved by the undersigned:\r\rThank you.";
constexpr long kPictureAt = 19;  // after "Purchase order 1042"

// ---------------------------------------------------------------------------------------------
// What the control keeps in the document, and what it prints

struct ControlProperties {
  Bytes token, safe, invalid;
};

// The control's saved data: version, extent, MarlinMode, then the token and the two pictures as
// counted blobs. False when the bytes do not hold that.
bool ParseControlProperties(const Bytes& data, ControlProperties* properties);
// The control's inline shape in a document file; null when it has none.
const wordhost::InlineShapeData* ControlData(const wordhost::Document& document);
// A persisted picture played the way the control plays it, into a window-sized rectangle.
PixelGrid PlayedPicture(const Bytes& blob);
// An enhanced metafile played onto a white grid of `width` x `height`.
PixelGrid PlayedEnhMetafile(HENHMETAFILE metafile, int width, int height);
PixelGrid PlayedEnhMetafile(const Bytes& bits, int width, int height);
// A printed page (one enhanced metafile), played at the screen's resolution.
PixelGrid PrintedPage(const std::string& path);

// ---------------------------------------------------------------------------------------------
// The signed sample document, shared by the tests of one build

std::string SharedSignedDocument();
bool FileExists(const std::string& path);
// Keeps a signed document for the other tests.
void ShareSignedDocument(const std::string& path);
// A small grey bitmap file, for the inline picture.
Bytes GreyBitmapFile();

// ---------------------------------------------------------------------------------------------
// Reaching into a document

ComPtr<IDispatch> RangeOf(IDispatch* document, long start, long end);
ComPtr<IDispatch> Item(IDispatch* collection, long index);
// The range of the first `text` in the main story of `document`.
ComPtr<IDispatch> RangeOfText(IDispatch* document, const std::wstring& text);
void Replace(IDispatch* document, const wchar_t* text, const wchar_t* with);
// An edit the signature does not survive.
void ChangeOneCharacter(IDispatch* document);

// ---------------------------------------------------------------------------------------------

class SignedDocumentTest : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    // The About box shows on a user's first control only; these tests are past that.
    ASSERT_TRUE(settings_.Set("FirstTime", "False"));
    ASSERT_TRUE(hostSettings_.Set("PrinterFolder", folder_.File("printer")));
    WordTest::SetUp();
  }

  // The test's signature file, protected by `password`.
  std::string SignatureFile(const std::string& password = kPassword,
                            const std::string& name = "jane.gly") {
    const std::string path = folder_.File(name);
    if (!FileExists(path)) {
      EXPECT_EQ(marlin_testing::WriteSignatureFile(path, password), 0) << name;
    }
    return path;
  }

  ComPtr<IDispatch> Documents() { return Object(marlin::Get(word_.Get(), L"Documents")); }
  ComPtr<IDispatch> Open(const std::string& path) {
    return Object(marlin::Call(Documents().Get(), L"Open", {Variant(Wide(path))}));
  }
  ComPtr<IDispatch> NewDocumentWith(const std::wstring& text) {
    ComPtr<IDispatch> document = Object(marlin::Call(Documents().Get(), L"Add"));
    if (document) {
      EXPECT_TRUE(
          marlin::Call(RangeOf(document.Get(), 0, 0).Get(), L"InsertBefore", {Variant(text)}).Ok());
    }
    return document;
  }

  // Inserts the control at `at` as the Word signing entry does; its window is made at once and
  // the signature file dialog it shows is answered as `plan` says.
  static ComPtr<IDispatch> InsertControl(IDispatch* document, long at, const ChooserPlan& plan,
                                         ChooserSeen* seen) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
    const Variant missing = Variant::Missing();
    ChooserDriver driver(plan);
    const marlin::CallResult added =
        marlin::Call(shapes.Get(), L"AddOLEObject",
                     {Variant(kProgId), missing, missing, missing, missing, missing, missing,
                      Variant::Object(RangeOf(document, at, at).Get())});
    *seen = driver.Finish();
    EXPECT_TRUE(added.Ok()) << std::string(added.error.begin(), added.error.end());
    return Object(added);
  }

  static ComPtr<IDispatch> ControlOf(IDispatch* shape) {
    return Object(marlin::Get(Object(marlin::Get(shape, L"OLEFormat")).Get(), L"Object"));
  }
  static bool ValidState(IDispatch* shape) {
    return marlin::Get(ControlOf(shape).Get(), L"ValidState").value.AsBool();
  }

  // The document's inline shape that holds the control.
  static ComPtr<IDispatch> ControlShape(IDispatch* document) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
    const long count = marlin::Get(shapes.Get(), L"Count").value.AsLong();
    for (long i = 1; i <= count; ++i) {
      ComPtr<IDispatch> shape = Item(shapes.Get(), i);
      ComPtr<IDispatch> format = Object(marlin::Get(shape.Get(), L"OLEFormat"));
      if (format && marlin::Get(format.Get(), L"ProgID").value.AsText() == kProgId) return shape;
    }
    return ComPtr<IDispatch>();
  }

  // Saves `document` as `path` and returns what the file keeps of the control.
  static wordhost::EmbeddedPayload SavedControl(IDispatch* document, const std::string& path) {
    wordhost::EmbeddedPayload payload;
    EXPECT_TRUE(marlin::Call(document, L"SaveAs", {Variant(Wide(path))}).Ok());
    std::unique_ptr<wordhost::Document> saved = wordhost::LoadDocumentFile(Wide(path), nullptr);
    const wordhost::InlineShapeData* control = saved ? ControlData(*saved) : nullptr;
    EXPECT_NE(control, nullptr) << path;
    if (!control) return payload;
    EXPECT_TRUE(wordhost::EmbeddedPayload::Parse(control->payload, &payload));
    EXPECT_TRUE(IsEqualCLSID(payload.clsid, CLSID_Marlin));
    return payload;
  }
  static ControlProperties PropertiesOf(const wordhost::EmbeddedPayload& payload) {
    ControlProperties properties;
    EXPECT_TRUE(ParseControlProperties(payload.data, &properties))
        << "saved data of " << payload.data.size() << " bytes";
    return properties;
  }

  // Shows the host, activates the control (which makes its window) and brings it to the front.
  // Null when the control has no window.
  HWND ActivateOnScreen(IDispatch* shape) {
    EXPECT_TRUE(marlin::Put(word_.Get(), L"Visible", Variant(true)).Ok());
    const marlin::CallResult activated = marlin::Call(shape, L"Activate");
    EXPECT_TRUE(activated.Ok()) << std::string(activated.error.begin(), activated.error.end());
    return ControlOnScreen(shape);
  }
  // A new host in word_, for a test that quit the one it began with.
  bool StartWord() {
    word_ = wordhost_testing::StartWord();
    return static_cast<bool>(word_);
  }
  void QuitWord() {
    marlin::Call(word_.Get(), L"Quit");
    word_.Reset();
    ASSERT_TRUE(wordhost_testing::WaitUntilWordGone());
  }
  // Shows the host with the control's window in front, as it stands; null when the control has
  // no window.
  HWND ControlOnScreen(IDispatch* shape) {
    EXPECT_TRUE(marlin::Put(word_.Get(), L"Visible", Variant(true)).Ok());
    ComPtr<IOleWindow> ole = ControlOf(shape).As<IOleWindow>();
    HWND window = nullptr;
    if (!ole || ole->GetWindow(&window) != S_OK || !IsWindow(window)) return nullptr;
    HWND host = GetAncestor(window, GA_ROOT);
    SetWindowPos(host, HWND_TOP, 0, 0, 900, 740, SWP_SHOWWINDOW);
    SetForegroundWindow(host);
    marlin_testing::PumpMessages(300);
    RECT rect = {};
    GetWindowRect(window, &rect);
    EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= GetSystemMetrics(SM_CXSCREEN) &&
                rect.bottom <= GetSystemMetrics(SM_CYSCREEN))
        << "the control's window lies on the screen";
    return window;
  }

  // Opens `path`, activates its control and tells the face it shows.
  Face FaceAfterOpening(const std::string& path, PixelGrid* grid, Face expected) {
    ComPtr<IDispatch> document = Open(path);
    EXPECT_TRUE(document) << path;
    if (!document) return Face::kOther;
    ComPtr<IDispatch> shape = ControlShape(document.Get());
    EXPECT_TRUE(shape);
    if (!shape) return Face::kOther;
    HWND window = ActivateOnScreen(shape.Get());
    EXPECT_NE(window, nullptr);
    return window ? ShownFace(window, expected, grid) : Face::kOther;
  }

  // The sample document signed with the test's signature file and saved as `path`; returns the
  // saved control. The document stays open.
  wordhost::EmbeddedPayload SignSampleDocument(const std::string& path, ChooserSeen* seen) {
    const std::string signatureFile = SignatureFile();
    const std::string picture = folder_.File("grey.bmp");
    EXPECT_TRUE(marlin_testing::WriteFileBytes(picture, GreyBitmapFile()));
    ComPtr<IDispatch> document = NewDocumentWith(kSampleText);
    if (!document) return {};
    const Variant missing = Variant::Missing();
    EXPECT_TRUE(
        marlin::Call(Object(marlin::Get(document.Get(), L"InlineShapes")).Get(), L"AddPicture",
                     {Variant(Wide(picture)), missing, missing,
                      Variant::Object(RangeOf(document.Get(), kPictureAt, kPictureAt).Get())})
            .Ok());
    ComPtr<IDispatch> box = Object(marlin::Call(
        Object(marlin::Get(document.Get(), L"Shapes")).Get(), L"AddTextbox",
        {Variant(1), Variant(330.0f), Variant(90.0f), Variant(150.0f), Variant(40.0f)}));
    EXPECT_TRUE(box);
    if (box)
      marlin::Call(
          Object(marlin::Get(Object(marlin::Get(box.Get(), L"TextFrame")).Get(), L"TextRange"))
              .Get(),
          L"InsertBefore", {Variant(L"Due within thirty days.")});
    // The empty fourth paragraph, one further on for the picture's character.
    const long controlAt = static_cast<long>(std::wstring(kSampleText).find(L"\r\rThank")) + 1 + 1;
    ComPtr<IDispatch> shape = InsertControl(document.Get(), controlAt,
                                            ChooserPlan::Typing(signatureFile, kPassword), seen);
    if (!shape) return {};
    EXPECT_TRUE(ValidState(shape.Get()));
    return SavedControl(document.Get(), path);
  }

  // A copy of the signed sample document for this test, signed by an earlier test of this build
  // or now.
  std::string SignedDocument() {
    const std::string copy = folder_.File("signed-copy.whd");
    if (!FileExists(SharedSignedDocument())) {
      ChooserSeen seen;
      const std::string path = folder_.File("signed-here.whd");
      const ControlProperties signedHere = PropertiesOf(SignSampleDocument(path, &seen));
      if (signedHere.token.empty()) {
        ADD_FAILURE() << "the sample document could not be signed";
        return std::string();
      }
      marlin::Call(Object(marlin::Get(word_.Get(), L"ActiveDocument")).Get(), L"Close",
                   {Variant(0)});
      ShareSignedDocument(path);
    }
    EXPECT_TRUE(CopyFileA(SharedSignedDocument().c_str(), copy.c_str(), FALSE));
    return copy;
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  marlin_testing::ScopedUserKey hostSettings_{"Software\\Lumeda\\WordHost"};
};

}  // namespace control_testing
