// The control base's persistence: the property set in a stream, in a storage's "Contents" stream
// and in a property bag, written and read byte for byte, and damaged streams that load what they
// can without failing and without large allocations.
#include "ByteBuilder.h"
#include "MemoryStream.h"
#include "OleProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <new>

// Every allocation of the test program passes here, so that a test can see the largest one a
// load makes. The library's operator delete frees with free(), as this allocates with malloc().
namespace {
// Both atomics are initialised at compile time, which matters because operator new can run for
// other static objects before main starts.
std::atomic<bool> g_watchAllocations{false};
std::atomic<size_t> g_largestAllocation{0};
}  // namespace

// Replaces the global operator new of the whole program. The standard array form calls it too, so
// buffers made with new[] are measured as well.
void* operator new(std::size_t size) {
  if (g_watchAllocations) {
    size_t largest = g_largestAllocation;
    // When the exchange fails, `largest` is reloaded and the test repeated. With a size of 64 and
    // a stored 32, another thread may store 100 first; 64 is then no longer larger and the loop
    // ends without lowering the record.
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
  }
  // malloc(0) may return null, which would look like a lack of memory, so at least one byte is
  // requested.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace {

using marlin_testing::Bytes;
using marlin_testing::PutU16;
using marlin_testing::PutU32;
using ole_testing::ComPtr;
using ole_testing::NewProbe;
using ole_testing::Probe;

constexpr SIZEL kSavedExtent = {2000, 1000};

// Offsets where each entry of the stream below ends.
constexpr size_t kVersionEnd = 4, kExtentXEnd = 8, kExtentYEnd = 12, kShortEnd = 14, kLongEnd = 18,
                 kBoolEnd = 20, kBlobEnd = 27, kTextEnd = 35;

// The probe's properties as the stream holds them, written out by hand.
Bytes SavedStream() {
  // The sizes add up to the offsets above: 4 + 4 + 4 + 2 + 4 + 2 = 20 up to the Bool, a blob of 4
  // + 3 bytes to 27, and a text of 4 + 2 * 2 bytes to 35.
  Bytes b;
  PutU32(b, ole_testing::kProbeVersion);
  PutU32(b, kSavedExtent.cx);
  PutU32(b, kSavedExtent.cy);
  PutU16(b, 0xFFFE);  // Short -2
  PutU32(b, 0x12345678);
  PutU16(b, 0xFFFF);  // Bool true
  PutU32(b, 3);
  b.insert(b.end(), {1, 2, 3});
  // The text's count is in 16-bit units, not bytes, and no terminator follows.
  PutU32(b, 2);
  PutU16(b, L'h');
  PutU16(b, 0x00E9);
  return b;
}

// The values SavedStream holds.
void SetSavedValues(Probe* probe) {
  SIZEL extent = kSavedExtent;
  // A failure here leaves this helper only; the calling test goes on.
  ASSERT_EQ(S_OK, probe->SetExtent(DVASPECT_CONTENT, &extent));
  probe->shortValue = -2;
  probe->longValue = 0x12345678;
  probe->boolValue = true;
  probe->blob = {1, 2, 3};
  probe->text = L"h\u00e9";
}

SIZEL ExtentOf(Probe* probe) {
  SIZEL extent = {};
  probe->GetExtent(DVASPECT_CONTENT, &extent);
  return extent;
}

using OleControlPersistence = ole_testing::OleTest;

TEST_F(OleControlPersistence, AStreamHoldsVersionExtentThenThePropertiesInOrder) {
  ComPtr<Probe> probe = NewProbe();
  SetSavedValues(probe.Get());
  ComPtr<IPersistStreamInit> persist = probe.As<IPersistStreamInit>();
  EXPECT_EQ(S_OK, persist->IsDirty()) << "a new extent is a change";

  ComPtr<IStream> stream = marlin_testing::StreamOf({});
  // TRUE asks the control to clear its dirty flag, which the S_FALSE below relies on.
  ASSERT_EQ(S_OK, persist->Save(stream.Get(), TRUE));
  EXPECT_EQ(SavedStream(), marlin_testing::BytesOf(stream.Get()));
  EXPECT_EQ(S_FALSE, persist->IsDirty());
  ULARGE_INTEGER size = {};
  ASSERT_EQ(S_OK, persist->GetSizeMax(&size));
  // GetSizeMax may give an upper bound in general, but the probe's answer is expected to be exact.
  EXPECT_EQ(SavedStream().size(), size.QuadPart);
}

TEST_F(OleControlPersistence, AStreamLoadsEveryProperty) {
  ComPtr<Probe> probe = NewProbe();
  ComPtr<IStream> stream = marlin_testing::StreamOf(SavedStream());
  ASSERT_EQ(S_OK, probe.As<IPersistStreamInit>()->Load(stream.Get()));
  EXPECT_EQ(ole_testing::kProbeVersion, probe->exchangedVersion);
  EXPECT_EQ(kSavedExtent.cx, ExtentOf(probe.Get()).cx);
  EXPECT_EQ(kSavedExtent.cy, ExtentOf(probe.Get()).cy);
  EXPECT_EQ(-2, probe->shortValue);
  EXPECT_EQ(0x12345678, probe->longValue);
  EXPECT_TRUE(probe->boolValue);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), probe->blob);
  EXPECT_EQ(L"h\u00e9", probe->text);
  // Loading sets an extent too, but unlike SetExtent it must leave the control unchanged in the
  // eyes of its container.
  EXPECT_EQ(S_FALSE, probe->IsDirty());
}

TEST_F(OleControlPersistence, AStorageKeepsTheStreamAsItsContents) {
  ComPtr<ILockBytes> bytes;
  // The compound file lives in memory that is freed with its last reference, so the test needs no
  // file on disk.
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Receive()));
  ComPtr<IStorage> storage;
  ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes.Get(),
                                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                               0, storage.Receive()));
  ComPtr<Probe> saved = NewProbe();
  SetSavedValues(saved.Get());
  ASSERT_EQ(S_OK, saved.As<IPersistStorage>()->Save(storage.Get(), TRUE));
  // After Save a storage object may not write until SaveCompleted tells it that the save is over;
  // null means it keeps the storage it had.
  ASSERT_EQ(S_OK, saved.As<IPersistStorage>()->SaveCompleted(nullptr));
  ComPtr<IStream> contents;
  ASSERT_EQ(S_OK, storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                      contents.Receive()));
  EXPECT_EQ(SavedStream(), marlin_testing::BytesOf(contents.Get()));
  // The stream was opened for exclusive use, so it has to be closed before Load can open
  // "Contents" again.
  contents.Reset();

  // A fresh probe, so the values found below can only come from the storage.
  ComPtr<Probe> loaded = NewProbe();
  ASSERT_EQ(S_OK, loaded.As<IPersistStorage>()->Load(storage.Get()));
  EXPECT_EQ(0x12345678, loaded->longValue);
  EXPECT_EQ(L"h\u00e9", loaded->text);
}

TEST_F(OleControlPersistence, APropertyBagHoldsNamedValues) {
  ComPtr<Probe> probe = NewProbe();
  SetSavedValues(probe.Get());
  ole_testing::PropertyBag bag;
  ASSERT_EQ(S_OK, probe.As<IPersistPropertyBag>()->Save(&bag, TRUE, TRUE));
  const struct {
    const wchar_t* name;
    VARTYPE type;
    long value;
  } kScalars[] = {{L"_Version", VT_I4, static_cast<long>(ole_testing::kProbeVersion)},
                  {L"_ExtentX", VT_I4, kSavedExtent.cx},
                  {L"_ExtentY", VT_I4, kSavedExtent.cy},
                  {L"Short", VT_I2, -2},
                  {L"Long", VT_I4, 0x12345678},
                  {L"Bool", VT_BOOL, VARIANT_TRUE}};
  for (const auto& scalar : kScalars) {
    // Checked first because looking up a missing name with [] would insert it and upset the count
    // of values at the end.
    ASSERT_EQ(1u, bag.values.count(scalar.name)) << scalar.name;
    EXPECT_EQ(scalar.type, bag.values[scalar.name].Type()) << scalar.name;
    EXPECT_EQ(scalar.value, bag.values[scalar.name].AsLong()) << scalar.name;
  }
  // Has to hold before the array is taken out of the VARIANT, as V_ARRAY reads the union without
  // looking at the type.
  ASSERT_EQ(VT_ARRAY | VT_UI1, bag.values[L"Blob"].Type());
  SAFEARRAY* array = V_ARRAY(bag.values[L"Blob"].Get());
  EXPECT_EQ(3u, array->rgsabound[0].cElements);
  EXPECT_EQ(0, std::memcmp(array->pvData, "\x01\x02\x03", 3));
  EXPECT_EQ(VT_BSTR, bag.values[L"Text"].Type());
  EXPECT_EQ(L"h\u00e9", bag.values[L"Text"].AsText());
  // Six scalars, Blob and Text: nothing else may be written.
  EXPECT_EQ(8u, bag.values.size());

  ole_testing::PropertyBag emptyBlob;
  ASSERT_EQ(S_OK, NewProbe().As<IPersistPropertyBag>()->Save(&emptyBlob, TRUE, TRUE));
  EXPECT_EQ(0u, emptyBlob.values.count(L"Blob")) << "an empty blob is an absent property";
}

TEST_F(OleControlPersistence, ABagValueOfAnotherTypeLoadsTheDefaultAndTheOthersStillLoad) {
  ole_testing::PropertyBag bag;
  // Each value tests one rule: Short cannot be converted, Long is text that can, Blob is a number
  // instead of a byte array, and Text is one character longer than its bound.
  bag.values[L"_ExtentX"] = marlin::Variant(3000L);
  bag.values[L"_ExtentY"] = marlin::Variant(1500L);
  bag.values[L"Short"] = marlin::Variant(L"not a number");
  bag.values[L"Long"] = marlin::Variant(L"42");  // converts
  bag.values[L"Bool"] = marlin::Variant(true);
  bag.values[L"Blob"] = marlin::Variant(5L);
  bag.values[L"Text"] = marlin::Variant(std::wstring(ole_testing::kProbeTextBound + 1, L'x'));
  ComPtr<Probe> probe = NewProbe();
  ASSERT_EQ(S_OK, probe.As<IPersistPropertyBag>()->Load(&bag, nullptr));
  EXPECT_EQ(0u, probe->exchangedVersion) << "no _Version";
  EXPECT_EQ(3000, ExtentOf(probe.Get()).cx);
  EXPECT_EQ(1500, ExtentOf(probe.Get()).cy);
  // 7 is what a new probe holds, so the failed conversion fell back to the default and did not
  // store 0.
  EXPECT_EQ(7, probe->shortValue);
  EXPECT_EQ(42, probe->longValue);
  EXPECT_TRUE(probe->boolValue);
  EXPECT_TRUE(probe->blob.empty());
  EXPECT_EQ(L"default", probe->text) << "a text beyond its bound";
}

TEST_F(OleControlPersistence, EveryTruncationLoadsWhatPrecedesTheCutAndDefaultsTheRest) {
  const Bytes saved = SavedStream();
  // Ties the hand-written offsets to the stream; if a property is added to one but not the other,
  // the test stops here.
  ASSERT_EQ(kTextEnd, saved.size());
  const SIZEL initial = ExtentOf(NewProbe().Get());
  // The cuts run from 0 to 34. The text is complete only at 35, which is why it is the default on
  // every turn.
  for (size_t cut = 0; cut < saved.size(); ++cut) {
    SCOPED_TRACE(cut);
    ComPtr<Probe> probe = NewProbe();
    ComPtr<IStream> stream = marlin_testing::StreamOf(Bytes(saved.begin(), saved.begin() + cut));
    ASSERT_EQ(S_OK, probe.As<IPersistStreamInit>()->Load(stream.Get()));
    // Tells whether an entry ending at `end` survived the cut. At a cut of 13 the extent (12) was
    // read, but the Short (14) has lost a byte and stays 7.
    const auto read = [cut](size_t end) { return cut >= end; };
    EXPECT_EQ(read(kVersionEnd) ? ole_testing::kProbeVersion : 0u, probe->exchangedVersion);
    // The extent is taken only whole.
    const bool extentRead = read(kExtentYEnd);
    // With a cut from 8 to 11 the width is in the stream but the height is not, and both must keep
    // their initial values.
    EXPECT_EQ(extentRead ? kSavedExtent.cx : initial.cx, ExtentOf(probe.Get()).cx);
    EXPECT_EQ(extentRead ? kSavedExtent.cy : initial.cy, ExtentOf(probe.Get()).cy);
    EXPECT_EQ(read(kShortEnd) ? -2 : 7, probe->shortValue);
    EXPECT_EQ(read(kLongEnd) ? 0x12345678 : -1, probe->longValue);
    EXPECT_EQ(read(kBoolEnd), probe->boolValue);
    EXPECT_EQ(read(kBlobEnd) ? 3u : 0u, probe->blob.size());
    EXPECT_EQ(L"default", probe->text);
  }
}

TEST_F(OleControlPersistence, CountsPastTheEndOrTheBoundLoadDefaultsWithoutLargeAllocations) {
  const Bytes saved = SavedStream();
  // The first 20 bytes, up to and including the Bool, are intact in each case, so that the damage
  // begins at a known place.
  const Bytes head(saved.begin(), saved.begin() + kBoolEnd);
  const Bytes blob(saved.begin() + kBoolEnd, saved.begin() + kBlobEnd);
  // Claims `count` bytes but supplies three, so a count above 3 runs past the end of the stream.
  const auto blobCount = [&](uint32_t count) {
    Bytes b = head;
    PutU32(b, count);
    b.insert(b.end(), {1, 2, 3});
    return b;
  };
  // Keeps the valid blob, so the text's count is the first damaged entry; a single character
  // follows it.
  const auto textCount = [&](uint32_t count) {
    Bytes b = head;
    b.insert(b.end(), blob.begin(), blob.end());
    PutU32(b, count);
    PutU16(b, L'h');
    return b;
  };
  const struct {
    const char* what;
    Bytes bytes;
    bool blobRead;
  } kCases[] = {
      {"a blob count past the end", blobCount(40), false},
      {"a blob count just within the bound, past the end", blobCount(ole_testing::kProbeBlobBound),
       false},
      {"a blob count beyond the bound", blobCount(ole_testing::kProbeBlobBound + 1), false},
      {"a huge blob count", blobCount(0xFFFFFFFFu), false},
      {"a text count past the end", textCount(10), true},
      {"a text count beyond the bound", textCount(ole_testing::kProbeTextBound + 1), true},
      {"a huge text count", textCount(0xFFFFFFFFu), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ComPtr<Probe> probe = NewProbe();
    ComPtr<IPersistStreamInit> persist = probe.As<IPersistStreamInit>();
    ComPtr<IStream> stream = marlin_testing::StreamOf(c.bytes);
    g_largestAllocation = 0;
    // Watching covers the load alone. Building the stream before it and reporting results after it
    // allocate too and would blur the figure.
    g_watchAllocations = true;
    const HRESULT hr = persist->Load(stream.Get());
    g_watchAllocations = false;
    EXPECT_EQ(S_OK, hr);
    // Trusting the count 0xFFFFFFFF would ask for about 4 GiB for the blob, or twice that for the
    // text, so a limit of 1 MiB separates the two behaviours clearly.
    EXPECT_LT(g_largestAllocation.load(), 1024u * 1024u);
    EXPECT_TRUE(probe->boolValue) << "what precedes the damage loads";
    EXPECT_EQ(c.blobRead ? 3u : 0u, probe->blob.size());
    EXPECT_EQ(L"default", probe->text);
  }
}

TEST_F(OleControlPersistence, ABagOnlyControlOffersNoStreamOrStorage) {
  const struct {
    REFIID iid;
    bool stream;
    bool bagOnly;
  } kInterfaces[] = {{IID_IPersist, true, true},
                     {IID_IPersistPropertyBag, true, true},
                     {IID_IPersistStreamInit, true, false},
                     {IID_IPersistStream, true, false},
                     {IID_IPersistStorage, true, false}};
  ComPtr<Probe> stream = NewProbe();
  ComPtr<Probe> bagOnly = NewProbe(ole_testing::kBagOnlyProbeClass);
  // The ordinary probe answers all five interfaces, while the bag-only one keeps IPersist and
  // IPersistPropertyBag. A container that asks for a stream or a storage is thus turned away at
  // QueryInterface.
  for (const auto& i : kInterfaces) {
    ComPtr<IUnknown> found;
    EXPECT_EQ(i.stream, SUCCEEDED(stream->QueryInterface(i.iid, found.ReceiveVoid())));
    EXPECT_EQ(i.bagOnly, SUCCEEDED(bagOnly->QueryInterface(i.iid, found.ReceiveVoid())));
  }
}

}  // namespace
