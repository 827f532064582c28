// The control's pictures: old-style metafiles with their bounds, persisted as blobs that may come
// from anyone's document.
#include "MetafilePicture.h"

#include "ByteBuilder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

using marlin::control::IsWellFormedMetafile;
using marlin::control::MetafilePicture;
using marlin_testing::Bytes;
using marlin_testing::PutU16;
using marlin_testing::PutU32;

// A metafile that fills its bounds (0, 0)-(1000, 500) with black; like the control's pictures it
// sets no mapping of its own, the player maps the bounds.
marlin::ScopedMetafile BlackRectangle() {
  // A null file name keeps the recording in memory, so CloseMetaFile hands back a handle that the
  // returned ScopedMetafile then owns.
  HDC dc = CreateMetaFileW(nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  // Rectangle leaves out its right and bottom edges and the null pen draws no outline, so the
  // corner goes one unit past (1000, 500) to let the fill reach the bounds.
  Rectangle(dc, 0, 0, 1001, 501);
  return marlin::ScopedMetafile(CloseMetaFile(dc));
}

Bytes BitsOf(HMETAFILE metafile) {
  // The first call, with no buffer, only returns the size; the second copies the bits. The handle
  // stays with the caller.
  Bytes bits(GetMetaFileBitsEx(metafile, 0, nullptr));
  GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
  return bits;
}

// A metafile written out by hand: the header, one record, the end record.
Bytes HandWrittenMetafile() {
  // PutU16 and PutU32 append, so the order here fixes the byte offsets the tests patch: header at
  // 0, SetBkMode record at 18, end record at 28, 34 bytes in all.
  Bytes m;
  PutU16(m, 1);          // in memory
  PutU16(m, 9);          // header words
  PutU16(m, 0x0300);     // version
  // The total counts the header too: 9 + 5 + 3 = 17 words, the 34 bytes built here.
  PutU32(m, 9 + 5 + 3);  // total words
  PutU16(m, 0);          // objects
  PutU32(m, 5);          // largest record, words
  PutU16(m, 0);
  PutU32(m, 5);  // SetBkMode(OPAQUE): 5 words
  PutU16(m, 0x0102);
  PutU16(m, 2);
  PutU16(m, 0);
  PutU32(m, 3);  // end
  PutU16(m, 0);
  return m;
}

TEST(MetafilePicture, WellFormedMetafilesAreTold) {
  const Bytes good = HandWrittenMetafile();
  ASSERT_TRUE(IsWellFormedMetafile(good.data(), good.size()));
  const Bytes recorded = BitsOf(BlackRectangle().Get());
  EXPECT_TRUE(IsWellFormedMetafile(recorded.data(), recorded.size())) << "what GDI records";

  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
  };
  // Each case changes one low or high byte of a little-endian field. Offset 6 is the total size
  // (17), 18 the first record's size (5), 28 the end record's size (3) and 32 its function number,
  // where 1 in place of 0 leaves the metafile without an end.
  const Case lies[] = {
      {"type 3", 0, 3},
      {"header of 8 words", 2, 8},
      {"version 0x0200", 5, 0x02},
      {"total size one word more", 6, 18},
      {"total size one word less", 6, 16},
      {"record longer than the largest", 18, 6},
      {"record of two words", 18, 2},
      {"record past the end", 18, 0xF0},
      {"end record of four words", 28, 4},
      {"no end record", 32, 0x01},
  };
  for (const Case& c : lies) {
    Bytes bytes = good;
    bytes[c.offset] = c.value;
    EXPECT_FALSE(IsWellFormedMetafile(bytes.data(), bytes.size())) << c.name;
  }
  // Covers the empty input and cuts inside the header, inside a record and just before the end
  // record.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(IsWellFormedMetafile(good.data(), size)) << "cut to " << size;
  // Two bytes make a whole word, so the size stays even and only the mismatch with the 17 words
  // declared can give it away.
  Bytes longer = good;
  longer.push_back(0);
  longer.push_back(0);
  EXPECT_FALSE(IsWellFormedMetafile(longer.data(), longer.size())) << "bytes after the end";
}

TEST(MetafilePicture, BlobIsBoundsThenTheBits) {
  MetafilePicture picture(L"SafeImage");
  EXPECT_TRUE(picture.ToBlob().empty()) << "no metafile, empty blob";
  marlin::ScopedMetafile metafile = BlackRectangle();
  // The bits are taken before the move, because afterwards the picture holds the metafile.
  const Bytes bits = BitsOf(metafile.Get());
  // The negative left edge shows that bounds keep their sign through the unsigned words of the
  // blob. Size() counts the metafile's bits without the 16 bytes of bounds.
  picture.Set(std::move(metafile), RECT{-5, 10, 7937, 2646});
  EXPECT_EQ(picture.Size(), bits.size());

  Bytes expected;
  PutU32(expected, static_cast<uint32_t>(-5));
  PutU32(expected, 10);
  PutU32(expected, 7937);
  PutU32(expected, 2646);
  expected.insert(expected.end(), bits.begin(), bits.end());
  EXPECT_EQ(picture.ToBlob(), expected);

  MetafilePicture loaded(L"SafeImage");
  ASSERT_TRUE(loaded.FromBlob(expected));
  EXPECT_FALSE(loaded.Empty());
  EXPECT_EQ(loaded.Bounds().left, -5);
  EXPECT_EQ(loaded.Bounds().bottom, 2646);
  EXPECT_EQ(loaded.ToBlob(), expected);
}

TEST(MetafilePicture, BlobsThatAreNoPictureLeaveItEmpty) {
  MetafilePicture source(L"InvalidImage");
  source.Set(BlackRectangle(), RECT{0, 0, 1000, 500});
  const Bytes good = source.ToBlob();
  Bytes lyingHeader = good;
  // The blob has 16 bytes of bounds in front, so the size field at offset 6 of the metafile lies
  // at 22.
  lyingHeader[16 + 6] ^= 0x40;  // the metafile's total size
  // In order: bounds with no metafile, the last word cut off, the false total size, and a blob too
  // short even for the bounds.
  const Bytes cases[] = {Bytes(good.begin(), good.begin() + 16),
                         Bytes(good.begin(), good.end() - 2), lyingHeader, Bytes(8, 0)};
  for (const Bytes& blob : cases) {
    MetafilePicture picture(L"InvalidImage");
    // The picture holds something beforehand, so a failed load has to clear it and not just leave
    // it alone.
    picture.Set(BlackRectangle(), RECT{0, 0, 1, 1});
    EXPECT_FALSE(picture.FromBlob(blob)) << blob.size() << " bytes";
    EXPECT_TRUE(picture.Empty());
    EXPECT_TRUE(picture.ToBlob().empty());
  }
  MetafilePicture picture(L"InvalidImage");
  picture.Set(BlackRectangle(), RECT{0, 0, 1, 1});
  // Unlike the cases above this load succeeds, yet it also drops the picture held before.
  EXPECT_TRUE(picture.FromBlob({})) << "an empty blob is an empty picture";
  EXPECT_TRUE(picture.Empty());
}

// The recorded bounds fill the rectangle the picture is drawn into, wherever that lies.
TEST(MetafilePicture, DrawsIntoTheGivenRectangle) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 100;
  // A negative height makes the rows run top-down, so pixel (x, y) is at y * 100 + x.
  info.bmiHeader.biHeight = -60;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  marlin::ScopedBitmap bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  ASSERT_NE(bitmap.Get(), nullptr);
  {
    // The inner scope ends the selection before the DC is deleted and the bitmap freed; GDI does
    // not delete a bitmap that is still selected.
    marlin::ScopedSelection selected(dc, bitmap.Get());
    RECT all = {0, 0, 100, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    MetafilePicture picture(L"SafeImage");
    picture.Set(BlackRectangle(), RECT{0, 0, 1000, 500});
    picture.Draw(dc, RECT{40, 20, 80, 40});
    // GDI may batch its calls, so they are flushed before the pixels are read straight from
    // memory.
    GdiFlush();
  }
  const auto* p = static_cast<const uint32_t*>(pixels);
  auto black = [&](int x, int y) { return (p[y * 100 + x] & 0xFFFFFF) == 0; };
  // The 1000 x 500 bounds shrink to 40 x 20 pixels at (40, 20). The probes keep a pixel or two
  // away from the edges, so rounding there does not decide the test.
  EXPECT_TRUE(black(41, 21));
  EXPECT_TRUE(black(78, 38));
  EXPECT_FALSE(black(38, 30)) << "left of the rectangle";
  EXPECT_FALSE(black(60, 18)) << "above it";
  EXPECT_FALSE(black(82, 30)) << "right of it";
  EXPECT_FALSE(black(10, 10)) << "the origin is not where it is drawn";
  DeleteDC(dc);
}

}  // namespace
