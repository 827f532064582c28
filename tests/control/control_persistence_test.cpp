// The control's persisted properties, in the bytes every build reads and writes, and what it does
// with property streams that come from someone else's document.
#include "MarlinCtrl.h"

#include "ByteBuilder.h"
#include "control_test_support.h"
#include "MemoryStream.h"
#include "ScopedUserKey.h"

#include <marlin/ComPtr.h>
#include <marlin/com/Module.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <cstdint>
#include <vector>

namespace {

using marlin::ComPtr;
using marlin::control::CMarlinCtrl;
using marlin_testing::Bytes;

using Stream = control_testing::PropertyStream;
using control_testing::FixedExtent;
using control_testing::PictureBlob;

// The 37 bytes all differ, running from 0xA0 to 0xC4, so a lost, repeated or shifted byte shows in
// a comparison.
Bytes KnownToken() {
  Bytes token;
  for (int i = 0; i < 37; ++i) token.push_back(static_cast<uint8_t>(0xA0 + i));
  return token;
}

// The tests judge what a control kept by saving it again and comparing the bytes with a Stream
// built from the expected properties. Controls live in local ComPtrs, so they are released before
// TearDown ends OLE.
class ControlPersistence : public ::testing::Test {
 protected:
  // The control is created from code linked into the test program, so the program's own handle
  // serves as the module instance, set once before the first control is made.
  static void SetUpTestSuite() { marlin::com::Module::SetInstance(GetModuleHandleW(nullptr)); }
  void SetUp() override { ASSERT_EQ(OleInitialize(nullptr), S_OK); }
  void TearDown() override { OleUninitialize(); }

  static ComPtr<IPersistStreamInit> NewControl() {
    ComPtr<IPersistStreamInit> control;
    EXPECT_EQ(marlin::com::CreateObject<CMarlinCtrl>(nullptr, IID_IPersistStreamInit,
                                                     control.ReceiveVoid()),
              S_OK);
    return control;
  }

  // What a control that loaded `bytes` (or was made new, for none) saves.
  static Bytes Resaved(const Bytes* bytes, HRESULT* loaded = nullptr) {
    // If no control can be made, `loaded` stays untouched, which is why callers preset it to
    // E_FAIL.
    ComPtr<IPersistStreamInit> control = NewControl();
    if (!control) return {};
    // A failing load is reported, not asserted, and the control is saved all the same, so the
    // bytes tell what the load left behind.
    const HRESULT hr =
        bytes ? control->Load(marlin_testing::StreamOf(*bytes).Get()) : control->InitNew();
    if (loaded) *loaded = hr;
    ComPtr<IStream> saved;
    CreateStreamOnHGlobal(nullptr, TRUE, saved.Receive());
    EXPECT_EQ(control->Save(saved.Get(), TRUE), S_OK);
    return marlin_testing::BytesOf(saved.Get());
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it outlasts the
  // controls a test makes.
  marlin_testing::PrivateUserHive hive_;
};

TEST_F(ControlPersistence, UnsignedControlWritesItsModeAndNothingElse) {
  const Bytes saved = Resaved(nullptr);
  EXPECT_EQ(saved, Stream{}.Build()) << "version 1.0, extent, MarlinMode 0, three empty blobs";
}

TEST_F(ControlPersistence, HandWrittenStreamLoadsAndSavesBackByteForByte) {
  // The two pictures are asked for in different sizes, so swapping them would change the saved
  // bytes.
  Stream stream;
  stream.token = KnownToken();
  stream.safe = PictureBlob(1000);
  stream.invalid = PictureBlob(800);
  const Bytes bytes = stream.Build();
  HRESULT loaded = E_FAIL;
  EXPECT_EQ(Resaved(&bytes, &loaded), bytes);
  EXPECT_EQ(loaded, S_OK);
}

TEST_F(ControlPersistence, AnotherVersionLoadsAsUnsigned) {
  for (const uint32_t version : {0x00010001u, 0x00020000u, 0x00000000u}) {
    Stream stream;
    stream.version = version;
    // Mode, token and picture all differ from the defaults, so anything kept from a stream of
    // another version would show in the result.
    stream.mode = 7;
    stream.token = KnownToken();
    stream.safe = PictureBlob(1000);
    const Bytes bytes = stream.Build();
    EXPECT_EQ(Resaved(&bytes), Stream{}.Build()) << std::hex << version;
  }
}

// Every truncation of a valid stream: what was read completely stays, a property cut short and
// the ones after it keep their defaults.
TEST_F(ControlPersistence, TruncatedStreamsKeepOnlyWhatWasWhole) {
  Stream full;
  full.token = KnownToken();
  full.safe = PictureBlob(1000);
  full.invalid = PictureBlob(800);
  const Bytes bytes = full.Build();
  // Version, extent and mode take 14 bytes and the token's count four, so the 37-byte token ends
  // at 55: a cut to 54 loses it, a cut to 55 keeps it. The safe picture follows with its own
  // four-byte count.
  const size_t tokenEnd = 18 + full.token.size();
  const size_t safeEnd = tokenEnd + 4 + full.safe.size();
  // The loop stops one byte short of the whole stream, so the last picture is never complete and
  // `expected.invalid` stays empty. A cut to 0 must load with S_OK too.
  for (size_t length = 0; length < bytes.size(); ++length) {
    const Bytes cut(bytes.begin(), bytes.begin() + length);
    Stream expected;
    if (length >= tokenEnd) expected.token = full.token;
    if (length >= safeEnd) expected.safe = full.safe;
    HRESULT loaded = E_FAIL;
    const Bytes saved = Resaved(&cut, &loaded);
    EXPECT_EQ(saved, expected.Build()) << "cut to " << length;
    EXPECT_EQ(loaded, S_OK) << "cut to " << length;
  }
}

TEST_F(ControlPersistence, CountsPastTheStreamOrBeyondTheBoundLoadNothing) {
  PROCESS_MEMORY_COUNTERS before = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  Stream stream;
  stream.token = KnownToken();
  stream.safe = PictureBlob(1000);
  const Bytes valid = stream.Build();
  // One more than the bytes that follow the count field, the smallest count this stream cannot
  // satisfy.
  const uint32_t pastTheEnd = static_cast<uint32_t>(valid.size() - 18 + 1);
  for (const uint32_t count :
       {pastTheEnd, 0x00FFFFFFu, CMarlinCtrl::kMaxTokenBytes + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    Bytes bytes = valid;
    // Overwrites the token's count at offset 14, low byte first: 0x00FFFFFF becomes FF FF FF 00.
    // The rest of the stream stays valid.
    bytes[14] = static_cast<uint8_t>(count);
    bytes[15] = static_cast<uint8_t>(count >> 8);
    bytes[16] = static_cast<uint8_t>(count >> 16);
    bytes[17] = static_cast<uint8_t>(count >> 24);
    EXPECT_EQ(Resaved(&bytes), Stream{}.Build()) << count;
  }
  // The peak is a high-water mark that does not fall, so a block freed again before this reading
  // still counts.
  PROCESS_MEMORY_COUNTERS after = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  EXPECT_LT(after.PeakPagefileUsage, before.PeakPagefileUsage + 32 * 1024 * 1024)
      << "no block was allocated for a count the stream cannot hold";
}

TEST_F(ControlPersistence, PictureThatIsNoMetafileLoadsEmpty) {
  Stream stream;
  stream.token = KnownToken();
  stream.safe = PictureBlob(1000);
  stream.safe[16 + 6] ^= 0x10;  // the metafile's header lies about its size
  stream.invalid = PictureBlob(800);
  // Copied after the header was altered, then only the safe picture is cleared: the token before
  // it and the invalid picture after it must survive.
  Stream expected = stream;
  expected.safe.clear();
  const Bytes bytes = stream.Build();
  EXPECT_EQ(Resaved(&bytes), expected.Build());
}

TEST_F(ControlPersistence, TheExtentStaysFixed) {
  ComPtr<IPersistStreamInit> persist = NewControl();
  ASSERT_TRUE(persist);
  ASSERT_EQ(persist->InitNew(), S_OK);
  ComPtr<IOleObject> object = persist.As<IOleObject>();
  ComPtr<IViewObject2> view = persist.As<IViewObject2>();
  ASSERT_TRUE(object && view);
  // Covers both dimensions wrong, the right width with a wrong height, and an empty size.
  for (SIZEL asked : {SIZEL{1000, 1000}, SIZEL{FixedExtent().cx, 1}, SIZEL{0, 0}}) {
    // The result is left unchecked because the test fixes only the outcome: whatever SetExtent
    // answers, the extent read back must be the same.
    object->SetExtent(DVASPECT_CONTENT, &asked);
    SIZEL extent = {};
    ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, FixedExtent().cx);
    EXPECT_EQ(extent.cy, FixedExtent().cy);
    // A container may ask for the size through either interface, so both must agree.
    ASSERT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent), S_OK);
    EXPECT_EQ(extent.cx, FixedExtent().cx);
  }
}

}  // namespace
