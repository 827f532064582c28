// The file window's readers: pen-point files and BMP files written byte by byte into a folder of
// the test's own, and a pen-point signature loaded into a real VekVecImage.
#include "SignatureFiles.h"

#include <ByteBuilder.h>
#include <TempDir.h>
#include <marlin/ComPtr.h>
#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using marlin::ComPtr;
using marlin_testing::Bytes;
using marlin_testing::PutU16;
using marlin_testing::PutU32;
using marlin_testing::ScopedTempDir;
using marlin_testing::WriteFileBytes;
using vek::PenPointSignature;
using vek::ReadBmpFile;
using vek::ReadPenPointFile;

// One point as it lies on disk: two 16-bit words, x before y. The first word shares its top bit
// with the pen state, so 0x8000 | 20 is x 20 with the pen down, and x cannot exceed 32767.
struct FilePoint {
  uint16_t xword;
  uint16_t y;
};

// A pen-point file: version, a second word, three skipped blocks (filled with 0xEE so that reading
// them as header words or points would show), the count and the points.
Bytes PenPointFile(uint16_t version, const uint16_t (&blocks)[3],
                   const std::vector<FilePoint>& points, uint16_t second = 0xBEEF) {
  // With three empty blocks the count sits at byte 10 (2 + 2 + 3 x 2) and the points start at 12.
  // PenPointFileFailures patches byte 10 directly, so a change to this layout has to be carried
  // over there.
  Bytes b;
  PutU16(b, version);
  PutU16(b, second);
  for (uint16_t length : blocks) {
    PutU16(b, length);
    // The length word counts bytes, not words, so an odd length leaves the following fields at odd
    // offsets.
    b.insert(b.end(), length, 0xEE);
  }
  // The count is a 16-bit word, so a list of more than 65535 points would be written with a
  // wrapped count.
  PutU16(b, static_cast<uint16_t>(points.size()));
  for (const FilePoint& p : points) {
    PutU16(b, p.xword);
    PutU16(b, p.y);
  }
  return b;
}

// Gives each test a folder of its own, since GoogleTest builds a new fixture object for each test.
// The derived image fixture adds COM on top of it.
class SignatureFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an empty
  // folder path.
  void SetUp() override { ASSERT_FALSE(dir_.Path().empty()) << "no temporary folder"; }

  // Returns the full path for the reader under test. The table tests call it repeatedly with one
  // name and count on each call replacing the previous contents. A failed write is recorded but
  // does not stop the caller, because the function has to return a value.
  std::string Write(const Bytes& bytes, const char* name = "sig.pps") {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }

  ScopedTempDir dir_;
};

// A file's raw points beside what the reader must make of them. Expected x is the raw x less the
// smallest x, expected y is the largest y less the raw y, and the extent is the largest resulting
// x and y plus one.
struct PenPointCase {
  const char* name;
  uint16_t version;
  uint16_t blocks[3];
  std::vector<FilePoint> points;
  std::vector<VekPenPoint> expected;
  LONG extent[2];
};

// Traced for the first case: the smallest x is 10 and the largest y 15, so (10, 5) becomes (0, 10)
// and (20, 15) becomes (10, 0), with extent 11 x 11. In the second case the blocks take 3 + 0 +
// 300 bytes, which puts the count at the odd offset 313. In the last case the minimum search
// starts at 10000, so x 12000 gives 2000 and not 0.
TEST_F(SignatureFileTest, PenPointFileGivesTransformedPoints) {
  const PenPointCase cases[] = {
      {"two points, blocks empty, newest version",
       256,
       {0, 0, 0},
       {{10, 5}, {0x8000 | 20, 15}},
       {{0, 10, 0}, {10, 0, 0x8000}},
       {11, 11}},
      {"blocks of different lengths are skipped",
       1,
       {3, 0, 300},
       {{0x8000 | 10, 5}, {20, 15}},
       {{0, 10, 0x8000}, {10, 0, 0}},
       {11, 11}},
      {"bit 15 is the pen, bits 0-14 the x",
       0,
       {1, 2, 3},
       {{0x8000 | 5, 0}, {5, 9}, {0xFFFF, 4}},
       {{0, 9, 0x8000}, {0, 0, 0}, {32762, 5, 0x8000}},
       {32763, 10}},
      {"smallest coordinates start at 10000",
       256,
       {0, 0, 0},
       {{12000, 7}},
       // The smallest x stays 10000 and the largest y starts at 0.
       {{2000, 0, 0}},
       {2001, 1}},
  };
  for (const PenPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    PenPointSignature s;
    ASSERT_EQ(ReadPenPointFile(Write(PenPointFile(c.version, c.blocks, c.points)).c_str(), &s),
              S_OK);
    // Fatal on a mismatch, because the loop below indexes s.points by the expected count.
    ASSERT_EQ(s.points.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(s.points[i].x, c.expected[i].x) << "point " << i;
      EXPECT_EQ(s.points[i].y, c.expected[i].y) << "point " << i;
      EXPECT_EQ(s.points[i].down, c.expected[i].down) << "point " << i;
    }
    EXPECT_EQ(s.extent[0], c.extent[0]);
    EXPECT_EQ(s.extent[1], c.extent[1]);
  }
}

// Tells a refused version (VEK_E_BADFORMAT) from a file that ends too early (VEK_E_READFAULT), and
// checks that neither failure touches the caller's structure.
TEST_F(SignatureFileTest, PenPointFileFailures) {
  const Bytes good = PenPointFile(256, {0, 0, 0}, {{10, 5}});
  Bytes longBlock;
  PutU16(longBlock, 1);
  PutU16(longBlock, 0);
  PutU16(longBlock, 0xFFFF);  // a block running past the end
  // 106 bytes in all, of which 100 follow a length word asking for 65535.
  longBlock.resize(longBlock.size() + 100, 0);
  Bytes manyPoints = good;
  // Byte 10 is the low byte of the count. Two points need 8 bytes and only 4 follow.
  manyPoints[10] = 2;  // the count claims a point that is not there
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT expected;
  };
  // The two-byte file holds version 257 and nothing else. It would be a read fault if the reader
  // fetched the remaining fields before judging the version.
  const Case cases[] = {
      {"version 257", PenPointFile(257, {0, 0, 0}, {{10, 5}}), VEK_E_BADFORMAT},
      {"version 0xFFFF", PenPointFile(0xFFFF, {0, 0, 0}, {{10, 5}}), VEK_E_BADFORMAT},
      {"the version is judged before the rest is read", Bytes{0x01, 0x01}, VEK_E_BADFORMAT},
      {"empty file", Bytes{}, VEK_E_READFAULT},
      {"block longer than the file", longBlock, VEK_E_READFAULT},
      {"fewer points than counted", manyPoints, VEK_E_READFAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PenPointSignature s;
    // A marker value no case would produce, so a write to the output on a failing path shows.
    s.extent[0] = 77;
    EXPECT_EQ(ReadPenPointFile(Write(c.bytes).c_str(), &s), c.expected);
    EXPECT_TRUE(s.points.empty());
    EXPECT_EQ(s.extent[0], 77) << "the output is left alone on failure";
  }
}

// Every cut of a complete file, whichever field or block it falls into, is a short file.
TEST_F(SignatureFileTest, TruncatedPenPointFileIsReadFault) {
  // 33 bytes: 4 for the two leading words, 15 for the blocks with their lengths, 2 for the count
  // and 12 for the points. The complete file is read first, so that the failures below can only
  // come from the cut.
  const Bytes full = PenPointFile(256, {2, 3, 4}, {{10, 5}, {0x8000 | 20, 15}, {30, 25}});
  PenPointSignature s;
  ASSERT_EQ(ReadPenPointFile(Write(full).c_str(), &s), S_OK);
  ASSERT_EQ(s.points.size(), 3u);
  // Runs from the empty file to one byte short of the whole. Version 256 is accepted, so cuts
  // behind the version word must not turn into a format error.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    PenPointSignature partial;
    EXPECT_EQ(ReadPenPointFile(Write(Bytes(full.begin(), full.begin() + cut)).c_str(), &partial),
              VEK_E_READFAULT);
  }
}

// The file begins as a complete one-point file and is then stretched to one byte over the limit,
// so none of its fields gives a reason to refuse it.
TEST_F(SignatureFileTest, OversizedPenPointFileIsRefused) {
  const std::string path = Write(PenPointFile(256, {0, 0, 0}, {{10, 5}}));
  marlin::ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.IsValid());
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(vek::kPenPointMaxFileSize) + 1;
  // Moving the pointer past the end does not change the length. The file grows only when
  // SetEndOfFile is called at that position.
  ASSERT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file.Get()));
  // The handle was opened with share mode 0, so it must be closed before the reader can open the
  // same path.
  file.Reset();
  PenPointSignature s;
  EXPECT_EQ(ReadPenPointFile(path.c_str(), &s), VEK_E_READFAULT);
}

TEST_F(SignatureFileTest, MissingFileIsNotFound) {
  const std::string missing = dir_.File("missing.pps");
  PenPointSignature s;
  EXPECT_EQ(ReadPenPointFile(missing.c_str(), &s), VEK_E_NOTFOUND);
  // A non-null dummy handle, never used as memory. It shows that ReadBmpFile sets its output to
  // null on failure, whereas ReadPenPointFile leaves its output as it was.
  HGLOBAL dib = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(ReadBmpFile(missing.c_str(), &dib), VEK_E_NOTFOUND);
  EXPECT_EQ(dib, nullptr);
}

// A packed DIB of 2 x 2 pixels at 24 bits per pixel, with distinct bytes throughout.
Bytes SmallDib() {
  // 56 bytes: the 40-byte header and two rows of 8. Two pixels take 6 bytes, and DIB rows are
  // padded to a multiple of 4.
  Bytes b;
  PutU32(b, 40);
  PutU32(b, 2);
  PutU32(b, 2);
  PutU16(b, 1);
  PutU16(b, 24);
  PutU32(b, BI_RGB);
  PutU32(b, 16);
  for (int i = 0; i < 4; ++i) PutU32(b, 0);
  for (uint8_t i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(0x10 + i));
  return b;
}

// Puts the 14-byte file header in front of a DIB. The size field is taken as given and not
// computed, so a case can make it disagree with the real length.
Bytes BmpFile(const char type[2], uint32_t sizeField, const Bytes& dib) {
  Bytes b = {static_cast<uint8_t>(type[0]), static_cast<uint8_t>(type[1])};
  PutU32(b, sizeField);
  PutU32(b, 0);
  PutU32(b, 14 + 40);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// The whole file is 14 + 56 = 70 bytes. The size field decides how much is returned: 70 gives 56
// bytes even with 8 more behind them, 64 gives 50, and 14 gives a valid block of size 0.
TEST_F(SignatureFileTest, BmpFileGivesExactlyTheDib) {
  const Bytes dib = SmallDib();
  const uint32_t total = static_cast<uint32_t>(14 + dib.size());
  struct Case {
    const char* name;
    Bytes file;
    size_t expectedSize;
  };
  Bytes trailing = BmpFile("BM", total, dib);
  trailing.insert(trailing.end(), 8, 0xAB);
  const Case cases[] = {
      {"size field is the file's length", BmpFile("BM", total, dib), dib.size()},
      {"bytes after the size field's end are not read", trailing, dib.size()},
      {"only as much as the size field says", BmpFile("BM", total - 6, dib), dib.size() - 6},
      {"a header without a DIB", BmpFile("BM", 14, {}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL block = nullptr;
    ASSERT_EQ(ReadBmpFile(Write(c.file, "sig.bmp").c_str(), &block), S_OK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), c.expectedSize);
    // A block of size 0 has no bytes to lock or compare.
    if (c.expectedSize > 0) {
      marlin::GlobalLockGuard lock(block);
      ASSERT_NE(lock.Bytes(), nullptr);
      EXPECT_EQ(std::memcmp(lock.Bytes(), dib.data(), c.expectedSize), 0);
    }
    // The caller owns the returned block. The lock guard's scope has ended by now, so the block is
    // unlocked when it is freed.
    GlobalFree(block);
  }
}

// The size field must lie between 14 and the file's real length of 70. With 13, a plain
// subtraction of the header size would wrap to a huge unsigned number.
TEST_F(SignatureFileTest, BmpFileFailures) {
  const Bytes dib = SmallDib();
  const uint32_t total = static_cast<uint32_t>(14 + dib.size());
  const Bytes good = BmpFile("BM", total, dib);
  struct Case {
    const char* name;
    Bytes file;
    HRESULT expected;
  };
  const Case cases[] = {
      {"type BA", BmpFile("BA", total, dib), VEK_E_BADFORMAT},
      {"type MB", BmpFile("MB", total, dib), VEK_E_BADFORMAT},
      {"empty file", Bytes{}, VEK_E_READFAULT},
      {"13 header bytes", Bytes(good.begin(), good.begin() + 13), VEK_E_READFAULT},
      {"size field one beyond the file", BmpFile("BM", total + 1, dib), VEK_E_READFAULT},
      {"size field 0xFFFFFFFF", BmpFile("BM", 0xFFFFFFFFu, dib), VEK_E_READFAULT},
      {"size field 13", BmpFile("BM", 13, dib), VEK_E_READFAULT},
      {"size field 0", BmpFile("BM", 0, dib), VEK_E_READFAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(ReadBmpFile(Write(c.file, "sig.bmp").c_str(), &block), c.expected);
    EXPECT_EQ(block, nullptr);
  }
}

// Adds a COM apartment for tests that create the image object. Interface pointers have to be local
// to the test body, so that they are released before TearDown closes COM.
class SignatureFileImageTest : public SignatureFileTest {
 protected:
  void SetUp() override {
    SignatureFileTest::SetUp();
    // An ASSERT in the base SetUp returns only from that function, so its failure has to be
    // checked here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Set only after success. S_FALSE, meaning COM was already initialised on this thread, also
    // counts as success and also needs its CoUninitialize.
    initialised_ = true;
  }
  void TearDown() override {
    if (initialised_) CoUninitialize();
  }

  // Uses EXPECT because ASSERT needs a function returning void. The caller must check for a null
  // pointer.
  static ComPtr<IVekVecImage> NewImage() {
    ComPtr<IVekVecImage> image;
    EXPECT_EQ(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                               image.ReceiveVoid()),
              S_OK);
    return image;
  }

  bool initialised_ = false;
};

// Carries points from file to COM object. The 3000-point case separates the two limits: the reader
// returns all 3000, while the image keeps 2048 and reports that with S_FALSE.
TEST_F(SignatureFileImageTest, FileLoadsIntoVectorImage) {
  struct Case {
    const char* name;
    unsigned count;
    HRESULT expected;
    ULONG held;
  };
  const Case cases[] = {
      {"a few points", 3, S_OK, 3},
      {"the image keeps its first 2048 of 3000", 3000, S_FALSE, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // x runs 0..count-1 and y 0..99, pen down on every other point.
    std::vector<FilePoint> points;
    // i stays below 32768, so x never runs into the pen bit.
    for (unsigned i = 0; i < c.count; ++i)
      points.push_back({static_cast<uint16_t>(i | ((i % 2) ? 0x8000 : 0)),
                        static_cast<uint16_t>(c.count > 100 ? i % 100 : i)});
    PenPointSignature s;
    ASSERT_EQ(ReadPenPointFile(Write(PenPointFile(256, {0, 0, 0}, points)).c_str(), &s), S_OK);
    ASSERT_EQ(s.points.size(), c.count) << "the reader returns every point";
    // With more than 100 points y covers 0 to 99, giving 100. With 3 points it covers 0 to 2,
    // giving 3.
    const LONG extentY = c.count > 100 ? 100 : static_cast<LONG>(c.count);
    EXPECT_EQ(s.extent[0], static_cast<LONG>(c.count));
    EXPECT_EQ(s.extent[1], extentY);

    ComPtr<IVekVecImage> image = NewImage();
    ASSERT_TRUE(image);
    // Compared exactly and not with SUCCEEDED, since S_FALSE is a success code too and is what
    // reports the dropped points.
    EXPECT_EQ(vek::LoadPenPointImage(s, image.Get()), c.expected);
    ULONG held = 0;
    ASSERT_EQ(image->GetPointCount(&held), S_OK);
    EXPECT_EQ(held, c.held);
    LONG pen[2] = {-1, -1}, extent[2] = {}, resolution[2] = {-1, -1};
    ASSERT_EQ(image->GetPen(pen), S_OK);
    EXPECT_EQ(pen[0], 0);
    EXPECT_EQ(pen[1], 20);
    ASSERT_EQ(image->GetExtent(extent), S_OK);
    // The extent is that of the whole signature: it stays 3000 wide even when only the first 2048
    // points are held.
    EXPECT_EQ(extent[0], s.extent[0]);
    EXPECT_EQ(extent[1], s.extent[1]);
    ASSERT_EQ(image->GetResolution(resolution), S_OK);
    EXPECT_EQ(resolution[0], 0);
    EXPECT_EQ(resolution[1], 0);

    // The second point as stored: x 1, y flipped, pen down.
    ComPtr<IVekEnumPoints> stored;
    ASSERT_EQ(image->EnumPoints(stored.Receive()), S_OK);
    VekPenPoint got[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(stored->Next(2, got, &fetched), S_OK);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[1].x, 1);
    // The raw y is 1 and the largest y is extentY - 1, so flipping gives extentY - 2: 98 for 3000
    // points, 1 for three.
    EXPECT_EQ(got[1].y, extentY - 2);
    EXPECT_EQ(got[1].down, 0x8000);
  }
}

}  // namespace
