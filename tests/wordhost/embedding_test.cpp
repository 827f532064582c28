// Objects embedded in the host's documents: a test control added through AddOLEObject runs at
// once, keeps its data through saving and opening, shows its picture until it is activated again,
// and a document whose object class is missing still opens and prints that picture.
#include "GuiDriver.h"
#include "PrintedPage.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "word_test_support.h"

#include <DocumentFile.h>
#include <EmbeddedPayload.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

// Most tests pass this class name to AddOLEObject, and the first one also compares it with
// OLEFormat.ProgID after reopening, so the control has to be registered where the host can create
// it.
constexpr wchar_t kControl[] = L"Marlin.TestControl.1";

using wordhost_testing::Wide;

// The test control is 2 x 1 inch of its own: 144 x 72 points, and 192 x 96 pixels at the host's
// 96 pixels to 72 points.
constexpr float kControlWidth = 144.0f;
constexpr float kControlHeight = 72.0f;
// In pixels, not points: 144 * 96 / 72 = 192 and 72 * 96 / 72 = 96. A change to the control's
// extent has to be made in all three constants.
constexpr std::pair<long, long> kControlPixels = {192, 96};

using WindowSizes = std::vector<std::pair<long, long>>;

// EnumChildWindows hands its LPARAM through unchanged, so it carries the address of the caller's
// vector. The enumeration finishes before EnumChildWindows returns, which keeps that local vector
// alive long enough.
BOOL CALLBACK CollectWindowSize(HWND window, LPARAM sizes) {
  RECT rect;
  GetWindowRect(window, &rect);
  // GetWindowRect gives screen coordinates; the differences leave only width and height, so the
  // result does not depend on where the host's window stands.
  reinterpret_cast<WindowSizes*>(sizes)->push_back(
      {rect.right - rect.left, rect.bottom - rect.top});
  // FALSE would end the enumeration after the first window and hide an unexpected second one.
  return TRUE;
}

// The sizes of the windows in the host's window: those of its active objects.
WindowSizes ObjectWindowSizes() {
  WindowSizes sizes;
  // A null title matches any document window of this class, hidden ones included. With no such
  // window the list stays empty, so an empty result means either no host window or no object
  // windows in it.
  HWND host = FindWindowW(L"WordHostDocumentWindow", nullptr);
  if (host) EnumChildWindows(host, CollectWindowSize, reinterpret_cast<LPARAM>(&sizes));
  return sizes;
}

// Tests drive the host through late-bound IDispatch calls, starting from word_ of the base
// fixture. Each test has its own temporary folder for document files and for the printer's output,
// so print jobs count from 1 in every test.
class Embedding : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    // This has to come before WordTest::SetUp, because the host reads its printer folder when it
    // starts. If the setting fails, the ASSERT leaves SetUp and the base's SetUp is not run.
    ASSERT_TRUE(settings_.Set("PrinterFolder", folder_.File("printer")));
    WordTest::SetUp();
  }

  // The object of class progId added at the start of the document.
  ComPtr<IDispatch> AddObject(IDispatch* document, const wchar_t* progId) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
    return Object(marlin::Call(shapes.Get(), L"AddOLEObject", {Variant(progId)}));
  }
  ComPtr<IDispatch> FirstShape(IDispatch* document) {
    ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
    // Item counts from 1, unlike At() of the document model, which a later test calls with 0 for
    // the same first shape.
    return Object(marlin::Call(shapes.Get(), L"Item", {Variant(1)}));
  }
  // OLEFormat.Object is the embedded control's own IDispatch, so properties such as Value and
  // CreateCount are then asked of the control and not of the host's shape.
  ComPtr<IDispatch> Control(IDispatch* shape) {
    return Object(marlin::Get(Object(marlin::Get(shape, L"OLEFormat")).Get(), L"Object"));
  }
  ComPtr<IDispatch> Open(const std::wstring& path) {
    return Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Open",
                               {Variant(path)}));
  }
  // The caller passes the number of this print within the test: 1 for the first PrintOut, 2 for
  // the next. A failed PrintOut is recorded but does not stop the read that follows.
  std::wstring PrintedPage(IDispatch* document, int job) {
    EXPECT_TRUE(marlin::Call(document, L"PrintOut").Ok());
    return marlin_testing::PrintedPageText(
        marlin_testing::PrintedPagePath(folder_.File("printer"), job));
  }

  // Members are destroyed in reverse order, so settings_ goes first, while the folder its
  // PrinterFolder value names still exists.
  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{"Software\\Lumeda\\WordHost"};
};

TEST_F(Embedding, TheControlRunsKeepsItsDataAndShowsItsPictureUntilActivated) {
  ComPtr<IDispatch> document = NewDocument();
  ComPtr<IDispatch> start =
      Object(marlin::Call(document.Get(), L"Range", {Variant(0), Variant(0)}));
  marlin::Call(start.Get(), L"InsertBefore", {Variant(L"Signed: ")});
  // "Signed: " fills positions 0 to 7, so 8 to 8 is an empty range just behind it, where the
  // control is to go.
  ComPtr<IDispatch> at = Object(marlin::Call(document.Get(), L"Range", {Variant(8), Variant(8)}));
  ComPtr<IDispatch> shapes = Object(marlin::Get(document.Get(), L"InlineShapes"));
  // The arguments go by position and the range is the eighth, so the six between the class name
  // and the range are passed as missing.
  const Variant missing = Variant::Missing();
  ComPtr<IDispatch> shape =
      Object(marlin::Call(shapes.Get(), L"AddOLEObject",
                          {Variant(kControl), missing, missing, missing, missing, missing, missing,
                           Variant::Object(at.Get())}));
  ASSERT_TRUE(shape);
  EXPECT_EQ(marlin::Get(shape.Get(), L"Type").value.AsLong(), 1);
  ComPtr<IDispatch> control = Control(shape.Get());
  ASSERT_TRUE(control);
  EXPECT_TRUE(marlin::Get(control.Get(), L"WindowCreated").value.AsBool())
      << "the control's window exists when AddOLEObject returns";
  EXPECT_EQ(marlin::Get(control.Get(), L"CreateCount").value.AsLong(), 1);
  ASSERT_TRUE(marlin::Put(control.Get(), L"Value", Variant(L"signed data")).Ok());
  // The test lets go of this instance before the document closes, so it does not keep the control
  // alive; the Value read after reopening then has to come from the file.
  control.Reset();

  const std::wstring path = Wide(folder_.File("embedded.whd"));
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(path)}).Ok());
  ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());

  document = Open(path);
  ASSERT_TRUE(document);
  // Printed before Activate is called, so the text can only come from the picture in the file.
  // Printing later would no longer show that.
  EXPECT_NE(PrintedPage(document.Get(), 1).find(L"Test control: signed data"), std::wstring::npos)
      << "the saved picture stands for the object that does not run";
  shape = FirstShape(document.Get());
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(shape.Get(), L"OLEFormat")).Get(), L"ProgID").value.AsText(),
      kControl);
  control = Control(shape.Get());
  ASSERT_TRUE(control);
  EXPECT_EQ(marlin::Get(control.Get(), L"Value").value.AsText(), L"signed data");
  // Asked after Value was read: the data of a loaded control can be reached without giving it a
  // window.
  EXPECT_FALSE(marlin::Get(control.Get(), L"WindowCreated").value.AsBool())
      << "opening loads the object without activating it";
  ASSERT_TRUE(marlin::Call(shape.Get(), L"Activate").Ok());
  EXPECT_TRUE(marlin::Get(control.Get(), L"WindowCreated").value.AsBool());
  // The reopened document has a new instance that counts from zero, so one activation gives 1 and
  // not 2.
  EXPECT_EQ(marlin::Get(control.Get(), L"CreateCount").value.AsLong(), 1);
}

TEST_F(Embedding, ANewObjectIsAsLargeAsItsOwnExtentAndStaysSoInItsFile) {
  ComPtr<IDispatch> document = NewDocument();
  ComPtr<IDispatch> shape = AddObject(document.Get(), kControl);
  ASSERT_TRUE(shape);
  // The scale is a percentage of the object's natural size; 100 in both directions means the host
  // took the control's own extent.
  EXPECT_EQ(marlin::Get(shape.Get(), L"ScaleWidth").value.AsFloat(), 100.0f);
  EXPECT_EQ(marlin::Get(shape.Get(), L"ScaleHeight").value.AsFloat(), 100.0f);
  // The whole list is compared, so a second window fails the test as surely as a wrong size.
  EXPECT_EQ(ObjectWindowSizes(), WindowSizes{kControlPixels});

  const std::wstring path = Wide(folder_.File("sized.whd"));
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(path)}).Ok());
  ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());
  EXPECT_TRUE(ObjectWindowSizes().empty());
  // The file is read in the test's own process, without the host, to check the size as stored and
  // not as the host reports it.
  const std::unique_ptr<wordhost::Document> saved = wordhost::LoadDocumentFile(path, nullptr);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->inlineShapes().Count(), 1u);
  // Exact comparison works here because 144 and 72 have exact float values.
  EXPECT_EQ(saved->inlineShapes().At(0)->data().naturalSize.width, kControlWidth);
  EXPECT_EQ(saved->inlineShapes().At(0)->data().naturalSize.height, kControlHeight);

  document = Open(path);
  ASSERT_TRUE(document);
  shape = FirstShape(document.Get());
  // Opening leaves the control without a window, so it has to be activated before there is a size
  // to measure.
  ASSERT_TRUE(marlin::Call(shape.Get(), L"Activate").Ok());
  EXPECT_EQ(ObjectWindowSizes(), WindowSizes{kControlPixels});
}

TEST_F(Embedding, AMissingObjectClassStillOpensAndPrintsItsPicture) {
  // A picture as the object drew it, and a class no machine has.
  HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  // With no file name the metafile is recorded in memory.
  ASSERT_NE(recorder, nullptr);
  TextOutW(recorder, 4, 4, L"cached picture", 14);
  HENHMETAFILE picture = CloseEnhMetaFile(recorder);
  wordhost::EmbeddedPayload payload;
  CLSIDFromString(L"{0BADC0DE-0000-4000-8000-00000000CAFE}", &payload.clsid);
  payload.data = {1, 2, 3};
  // With a null buffer GetEnhMetaFileBits returns the size needed; the second call copies the
  // bytes. The handle can be deleted afterwards because the payload holds its own copy.
  payload.picture.resize(GetEnhMetaFileBits(picture, 0, nullptr));
  GetEnhMetaFileBits(picture, static_cast<UINT>(payload.picture.size()), payload.picture.data());
  DeleteEnhMetaFile(picture);

  // The file is built from the model because AddOLEObject refuses a class that cannot be created.
  wordhost::Document model;
  wordhost::InlineShapeData data;
  data.type = 1;
  data.progId = L"Nowhere.Control.1";
  data.payload = payload.Serialize();
  model.inlineShapes().Add(0, data);
  const std::wstring path = Wide(folder_.File("orphan.whd"));
  ASSERT_TRUE(wordhost::SaveDocumentFile(model, path, nullptr));

  ComPtr<IDispatch> document = Open(path);
  ASSERT_TRUE(document);
  EXPECT_NE(PrintedPage(document.Get(), 1).find(L"cached picture"), std::wstring::npos);
  ComPtr<IDispatch> shape = FirstShape(document.Get());
  // The missing class shows only here: opening, printing and fetching the shape have all worked,
  // and activation fails with an error the caller can read.
  const marlin::CallResult activate = marlin::Call(shape.Get(), L"Activate");
  EXPECT_FALSE(activate.Ok());
  EXPECT_EQ(activate.error, L"The embedded object is not running.");
  EXPECT_EQ(marlin::Get(word_.Get(), L"Name").value.AsText(), L"Microsoft Word")
      << "the host goes on";
}

TEST_F(Embedding, AClickBesideTheActiveControlDeactivatesIt) {
  ComPtr<IDispatch> document = NewDocument();
  ComPtr<IDispatch> shape = AddObject(document.Get(), kControl);
  ASSERT_TRUE(shape);
  ComPtr<IDispatch> control = Control(shape.Get());
  // The click below is real mouse input, which reaches only a window that is on the screen.
  ASSERT_TRUE(marlin::Put(word_.Get(), L"Visible", Variant(true)).Ok());
  HWND window = nullptr;
  // The window may take a while to appear, so it is looked for up to 100 times with messages
  // pumped in between. If it never comes, the ASSERT after the loop ends the test.
  for (int i = 0; i < 100 && !window; ++i) {
    window = FindWindowW(L"WordHostDocumentWindow", L"Document1 - Word Host");
    if (!window) marlin_testing::PumpMessages(50);
  }
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(marlin::Get(control.Get(), L"WindowCreated").value.AsBool());
  // The grey desk left of the page: part of the host's window, not of the control's.
  POINT desk = {4, 200};
  // The point is given in the window's client coordinates while mouse input uses screen
  // coordinates; unconverted, the click could land outside the host.
  ClientToScreen(window, &desk);
  SetForegroundWindow(window);
  marlin_testing::PumpMessages(200);
  marlin_testing::SendMouseAt(MOUSEEVENTF_MOVE, desk);
  marlin_testing::SendMouseAt(MOUSEEVENTF_LEFTDOWN, desk);
  marlin_testing::SendMouseAt(MOUSEEVENTF_LEFTUP, desk);
  // Injected input is handled later by the host, so it gets time to process the click before the
  // control is asked.
  marlin_testing::PumpMessages(400);
  EXPECT_FALSE(marlin::Get(control.Get(), L"WindowCreated").value.AsBool());
  ASSERT_TRUE(marlin::Call(shape.Get(), L"Activate").Ok());
  // The same control instance lives through deactivation: AddOLEObject made its first window and
  // Activate the second. A freshly loaded instance would say 1.
  EXPECT_EQ(marlin::Get(control.Get(), L"CreateCount").value.AsLong(), 2) << "activated again";
}

TEST_F(Embedding, AnObjectThatKeepsItsDataInAPropertyBagIsSavedThere) {
  ComPtr<IDispatch> document = NewDocument();
  ComPtr<IDispatch> shape = AddObject(document.Get(), L"Marlin.TestBagControl.1");
  ASSERT_TRUE(shape);
  ComPtr<IDispatch> control = Control(shape.Get());
  ASSERT_TRUE(control);
  // The starting value differs from the one put next, so a control that came back with only its
  // default would be noticed after reopening.
  EXPECT_EQ(marlin::Get(control.Get(), L"Value").value.AsText(), L"initial");
  ASSERT_TRUE(marlin::Put(control.Get(), L"Value", Variant(L"kept in a bag")).Ok());
  control.Reset();
  const std::wstring path = Wide(folder_.File("bag.whd"));
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(path)}).Ok());
  ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());

  document = Open(path);
  ASSERT_TRUE(document);
  // The shape is a temporary released at the end of this statement; the control stays usable
  // through its own reference.
  control = Control(FirstShape(document.Get()).Get());
  ASSERT_TRUE(control);
  EXPECT_EQ(marlin::Get(control.Get(), L"Value").value.AsText(), L"kept in a bag");
}

TEST_F(Embedding, AnUnknownClassCannotBeAdded) {
  ComPtr<IDispatch> document = NewDocument();
  ComPtr<IDispatch> shapes = Object(marlin::Get(document.Get(), L"InlineShapes"));
  const marlin::CallResult added =
      marlin::Call(shapes.Get(), L"AddOLEObject", {Variant(L"No.Such.Class")});
  EXPECT_FALSE(added.Ok());
  // The failed call must not leave a half-made shape in the collection.
  EXPECT_EQ(marlin::Get(shapes.Get(), L"Count").value.AsLong(), 0);
}

}  // namespace
