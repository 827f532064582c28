// The document signing control inside the Word host, driven from this separate program the way
// the Word signing entry and a user drive it: inserted with AddOLEObject, automated through its
// object, saved into documents and read back.
#include "ChooserDriver.h"
#include "GuiDriver.h"
#include "control_test_support.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "word_test_support.h"

#include <DocumentFile.h>
#include <EmbeddedPayload.h>
#include <MarlinCtrl_h.h>
#include <marlin/SettingsKey.h>

#include <oleidl.h>

#include <string>
#include <vector>

namespace {

using control_testing::FixedExtent;
using control_testing::PictureBlob;
using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;
using Bytes = std::vector<uint8_t>;

constexpr wchar_t kProgId[] = L"MARLIN.MarlinCtrl.1";
constexpr char kAboutCaption[] = "About Lumeda";

using wordhost_testing::Wide;

// A property stream with the given parts and MarlinMode 0.
Bytes PropertyStream(uint32_t version, const Bytes& token, const Bytes& safe,
                     const Bytes& invalid) {
  control_testing::PropertyStream stream;
  stream.version = version;
  stream.token = token;
  stream.safe = safe;
  stream.invalid = invalid;
  return stream.Build();
}

// What a control without a signature saves, and also what it saves after refusing the data it was
// given.
const Bytes kUnsigned = PropertyStream(0x00010000, {}, {}, {});

// The tests reach the control through Word's object model and its OLE interfaces, and check what
// it stores by reading the saved document file directly.
class ControlInWord : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    // The About box shows on a user's first control only; these tests are past that.
    ASSERT_TRUE(settings_.Set("FirstTime", "False"));
    WordDocumentTest::SetUp();
  }
  // References to the control and its shape go before the base class releases its own objects.
  void ReleaseObjects() override {
    control_.Reset();
    shape_.Reset();
    WordDocumentTest::ReleaseObjects();
  }

  // A failure is recorded with the host's error text and HRESULT, but does not end the test;
  // callers check the pointer returned.
  ComPtr<IDispatch> AddControl(IDispatch* document) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
    const marlin::CallResult added =
        marlin::Call(shapes.Get(), L"AddOLEObject", {Variant(kProgId)});
    EXPECT_TRUE(added.Ok()) << std::string(added.error.begin(), added.error.end()) << " (0x"
                            << std::hex << added.hr << ")";
    return Object(added);
  }
  // The shape is only the container's object; the control's own interface lies behind
  // OLEFormat.Object.
  static ComPtr<IDispatch> ControlOf(IDispatch* shape) {
    return Object(marlin::Get(Object(marlin::Get(shape, L"OLEFormat")).Get(), L"Object"));
  }
  ComPtr<IDispatch> Open(const std::wstring& path) {
    return Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Open",
                               {Variant(path)}));
  }
  // Word's collections count from 1, unlike the model's At(0) used on the loaded file below.
  ComPtr<IDispatch> FirstShape(IDispatch* document) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
    return Object(marlin::Call(shapes.Get(), L"Item", {Variant(1)}));
  }

  // Saves `document` under `name` and returns what the document keeps of its first object.
  Bytes SavedControlData(IDispatch* document, const char* name) {
    const std::wstring path = Wide(folder_.File(name));
    EXPECT_TRUE(marlin::Call(document, L"SaveAs", {Variant(path)}).Ok());
    // The file is loaded in this process, without Word or the control, so the bytes compared are
    // those stored and not what a running control reports.
    std::unique_ptr<wordhost::Document> saved = wordhost::LoadDocumentFile(path, nullptr);
    // Empty bytes stand for a file that did not load, has no inline shape or has a payload that
    // does not parse.
    if (!saved || saved->inlineShapes().Count() == 0) return {};
    wordhost::EmbeddedPayload payload;
    if (!wordhost::EmbeddedPayload::Parse(saved->inlineShapes().At(0)->data().payload, &payload))
      return {};
    // The data can be compared as a property stream only if it belongs to this control and was
    // saved through its stream persistence.
    EXPECT_TRUE(IsEqualCLSID(payload.clsid, CLSID_Marlin));
    EXPECT_EQ(payload.persistence, wordhost::EmbeddedPayload::kStream);
    return payload.data;
  }

  // A document file with one control whose saved data is `data`, as another build wrote it.
  std::wstring DocumentWithControlData(const char* name, const Bytes& data) {
    wordhost::EmbeddedPayload payload;
    payload.clsid = CLSID_Marlin;
    payload.data = data;
    // The document is put together from the model alone, so the control never sees the data before
    // Word opens the file. That allows data the control itself would not write.
    wordhost::Document model;
    wordhost::InlineShapeData shape;
    // The same type that Word reports for a control inserted with AddOLEObject.
    shape.type = 1;
    shape.progId = kProgId;
    shape.payload = payload.Serialize();
    model.inlineShapes().Add(0, shape);
    const std::wstring path = Wide(folder_.File(name));
    EXPECT_TRUE(wordhost::SaveDocumentFile(model, path, nullptr));
    return path;
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  // A control without a token asks for a signature file as its window is made; these tests are
  // about the shell, so the user cancels every time.
  control_testing::ChooserDriver cancelling_{control_testing::ChooserPlan::Cancelling()};
  // Kept in the fixture rather than in the tests, so that ReleaseObjects can drop them even when
  // an ASSERT ends a test early.
  ComPtr<IDispatch> shape_;
  ComPtr<IDispatch> control_;
};

TEST_F(ControlInWord, AddOLEObjectEmbedsTheControlWithItsWindow) {
  shape_ = AddControl(document_.Get());
  ASSERT_TRUE(shape_);
  EXPECT_EQ(marlin::Get(shape_.Get(), L"Type").value.AsLong(), 1);
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(shape_.Get(), L"OLEFormat")).Get(), L"ProgID").value.AsText(),
      kProgId);
  control_ = ControlOf(shape_.Get());
  ASSERT_TRUE(control_);
  // The control's window, reached through its OLE interface as the host reaches it.
  ComPtr<IOleWindow> ole = control_.As<IOleWindow>();
  ASSERT_TRUE(ole);
  HWND window = nullptr;
  // The handle belongs to a window in Word's process; IsWindow and GetClientRect work on it from
  // here all the same.
  ASSERT_EQ(ole->GetWindow(&window), S_OK);
  ASSERT_TRUE(IsWindow(window));
  RECT rect = {};
  GetClientRect(window, &rect);
  // A client rectangle starts at 0, 0, so right and bottom are the width and height.
  EXPECT_EQ(rect.right, 300) << "the control keeps its size";
  EXPECT_EQ(rect.bottom, 100);
}

TEST_F(ControlInWord, ValidStateReadsAndWritesAndChangesNothingElse) {
  shape_ = AddControl(document_.Get());
  control_ = ControlOf(shape_.Get());
  ASSERT_TRUE(control_);
  EXPECT_FALSE(marlin::Get(control_.Get(), L"ValidState").value.AsBool())
      << "the signing run was cancelled";
  // Taken before any write to ValidState, as the measure for the save at the end.
  const Bytes before = SavedControlData(document_.Get(), "before.whd");
  EXPECT_EQ(before, kUnsigned);
  // The first write repeats the value already held; the next two change it in each direction.
  for (const bool state : {false, true, false}) {
    ASSERT_TRUE(marlin::Put(control_.Get(), L"ValidState", Variant(state)).Ok());
    EXPECT_EQ(marlin::Get(control_.Get(), L"ValidState").value.AsBool(), state);
  }
  // The state was switched in between, yet the saved stream must be identical.
  EXPECT_EQ(SavedControlData(document_.Get(), "after.whd"), before);
}

TEST_F(ControlInWord, SetMarlinModeAnswersZeroAndTheModeStaysZero) {
  shape_ = AddControl(document_.Get());
  control_ = ControlOf(shape_.Get());
  ASSERT_TRUE(control_);
  // The argument is not zero, so a mode that was taken over would show in the saved bytes.
  const marlin::CallResult result = marlin::Call(control_.Get(), L"SetMarlinMode", {Variant(5)});
  ASSERT_TRUE(result.Ok()) << std::string(result.error.begin(), result.error.end());
  EXPECT_EQ(result.value.AsLong(), 0);
  const Bytes saved = SavedControlData(document_.Get(), "mode.whd");
  // Guards the two indexes below, which need at least 14 bytes.
  ASSERT_GE(saved.size(), 14u);
  // The mode lies in bytes 12 and 13, just ahead of the token's count at 14.
  EXPECT_EQ(saved[12], 0);
  EXPECT_EQ(saved[13], 0);
}

TEST_F(ControlInWord, AboutBoxShowsTheBox) {
  shape_ = AddControl(document_.Get());
  control_ = ControlOf(shape_.Get());
  ASSERT_TRUE(control_);
  // Must be in place before the call, because a message box holds its caller until it is closed.
  marlin_testing::MessageBoxDismisser about(kAboutCaption, 0);
  EXPECT_TRUE(marlin::Call(control_.Get(), L"AboutBox").Ok());
  EXPECT_EQ(about.Dismissed(), 1);
}

// The About box greets a user's first control: a flag that is absent or reads true shows it once
// and is then written false.
TEST_F(ControlInWord, FirstTimeShowsTheAboutBoxOnce) {
  // The flag is compared without regard to case, and a text other than true, such as "yes", counts
  // as already greeted.
  const struct {
    const char* stored;  // null: no value
    int shown;
  } cases[] = {{nullptr, 1}, {"TRUE", 1}, {"true", 1}, {"yes", 0}};
  for (const auto& c : cases) {
    const std::string name = c.stored ? c.stored : "(absent)";
    // SetUp and the cases before this one leave a value behind, so each case starts by removing
    // it.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, "FirstTime");
    if (c.stored) {
      ASSERT_TRUE(settings_.Set("FirstTime", c.stored));
    }
    ComPtr<IDispatch> document = NewDocument();
    int shown = 0;
    {
      marlin_testing::MessageBoxDismisser about(kAboutCaption, 0);
      ASSERT_TRUE(AddControl(document.Get())) << name;
      // The first control has already written the flag, so the second must not raise the count.
      ASSERT_TRUE(AddControl(document.Get())) << name << ": a second control";
      // Read while the dismisser still exists; it ends with this scope.
      shown = about.Dismissed();
    }
    EXPECT_EQ(shown, c.shown) << name;
    // Where the box was shown the flag now reads "False"; "yes" stays as it was. The case without
    // a stored value expects the box, so the null pointer is never compared.
    EXPECT_EQ(settings_.Get("FirstTime"), c.shown ? "False" : c.stored) << name;
    // 0 closes without saving, so Word does not ask about the changed document.
    marlin::Call(document.Get(), L"Close", {Variant(0)});
  }
}

TEST_F(ControlInWord, UnsignedControlIsSavedWithoutTokenAndReopensUnsigned) {
  shape_ = AddControl(document_.Get());
  ASSERT_TRUE(shape_);
  EXPECT_EQ(SavedControlData(document_.Get(), "unsigned.whd"), kUnsigned);
  // The reference into the document is dropped before the document closes.
  shape_.Reset();
  ASSERT_TRUE(marlin::Call(document_.Get(), L"Close", {Variant(0)}).Ok());

  document_ = Open(Wide(folder_.File("unsigned.whd")));
  ASSERT_TRUE(document_);
  shape_ = FirstShape(document_.Get());
  control_ = ControlOf(shape_.Get());
  ASSERT_TRUE(control_);
  // A control loaded from a file answers true, unlike a newly inserted one whose signing was
  // cancelled.
  EXPECT_TRUE(marlin::Get(control_.Get(), L"ValidState").value.AsBool());
  ASSERT_TRUE(marlin::Call(shape_.Get(), L"Activate").Ok());
  // Opening and activating the control must leave its stored data unsigned.
  EXPECT_EQ(SavedControlData(document_.Get(), "unsigned-again.whd"), kUnsigned);
}

// Documents from other builds: what a control loads it saves back unchanged; what it cannot take
// leaves it unsigned.
TEST_F(ControlInWord, PropertiesFromADocumentAreKeptOrRefused) {
  Bytes token;
  // The values wrap at 256, for example 37 * 7 = 259 becomes 3, so the token covers a spread of
  // byte values, zero included.
  for (int i = 0; i < 61; ++i) token.push_back(static_cast<uint8_t>(i * 7));
  const Bytes picture = PictureBlob(7000);
  // One picture serves for both the safe and the invalid part.
  const Bytes signedData = PropertyStream(0x00010000, token, picture, picture);
  Bytes hugeCount = signedData;
  // Bytes 14 to 17 hold the token's count; all ones claims 4294967295 bytes, far more than the
  // stream has.
  hugeCount[14] = hugeCount[15] = hugeCount[16] = hugeCount[17] = 0xFF;
  // Each case gives the data put into the document and the data expected after Word has opened and
  // saved it again. The cut at 40 bytes leaves at most 22 of the token's 61 bytes behind its
  // count.
  const struct {
    const char* name;
    Bytes data;
    Bytes saved;
  } cases[] = {
      {"signed", signedData, signedData},
      {"version 2.0", PropertyStream(0x00020000, token, picture, picture), kUnsigned},
      {"count past the end", hugeCount, kUnsigned},
      {"cut inside the token", Bytes(signedData.begin(), signedData.begin() + 40), kUnsigned},
  };
  for (const auto& c : cases) {
    ComPtr<IDispatch> document =
        Open(DocumentWithControlData((std::string(c.name) + ".whd").c_str(), c.data));
    ASSERT_TRUE(document) << c.name;
    ComPtr<IDispatch> control = ControlOf(FirstShape(document.Get()).Get());
    // Refused data must not keep the control from loading; it only starts without a signature.
    EXPECT_TRUE(control) << c.name << ": loads";
    control.Reset();
    // Every case saves under the same name, so the file holds the result of the current case only.
    EXPECT_EQ(SavedControlData(document.Get(), "resaved.whd"), c.saved) << c.name;
    marlin::Call(document.Get(), L"Close", {Variant(0)});
  }
}

// Whatever size the container asks for, on the verb or otherwise, the control keeps its own.
TEST_F(ControlInWord, TheExtentStaysFixed) {
  shape_ = AddControl(document_.Get());
  control_ = ControlOf(shape_.Get());
  ComPtr<IOleObject> object = control_.As<IOleObject>();
  ASSERT_TRUE(object);
  SIZEL asked = {12000, 9000};
  // The result is not checked, since the control may refuse or accept the call; what counts is the
  // extent it reports afterwards.
  object->SetExtent(DVASPECT_CONTENT, &asked);
  SIZEL extent = {};
  ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, FixedExtent().cx);
  EXPECT_EQ(extent.cy, FixedExtent().cy);

  ComPtr<IOleWindow> ole = control_.As<IOleWindow>();
  HWND window = nullptr;
  // The window is needed first, because its parent is what the verb below is given. The test on
  // `ole` keeps GetWindow from being called on null.
  ASSERT_TRUE(ole && ole->GetWindow(&window) == S_OK);
  // Larger than the control's 300 by 100 pixels, so following the rectangle would change the
  // extent.
  const RECT wide = {0, 0, 500, 200};
  EXPECT_EQ(object->DoVerb(OLEIVERB_PRIMARY, nullptr, nullptr, 0, GetParent(window), &wide), S_OK);
  ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, FixedExtent().cx) << "the verb's rectangle does not resize the control";
  EXPECT_EQ(extent.cy, FixedExtent().cy);
}

}  // namespace
