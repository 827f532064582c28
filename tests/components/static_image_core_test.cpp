// The bitmap signature image core: the 4-bit RLE encoder, fitting a source into the
// 600 x 200 canvas, the stored bitmap, SetDIB's checks of the caller's DIB, persistence and
// drawing.
//
// Pixels are always judged after GDI decoded the bytes (SetDIBitsToDevice of the packed RLE4 DIB
// into a 24-bit DIB section), never by reading the encoder's own idea of them.
#include "StaticImageCore.h"

#include <ByteBuilder.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using marlin_testing::Bytes;
using marlin_testing::GetU32;
using marlin_testing::PutU16;
using marlin_testing::PutU32;
using vek::StaticImageCore;

// The canvas that sources are fitted into. The expected rectangles and run lengths below are
// worked out by hand from these two sizes.
constexpr int kW = 600;
constexpr int kH = 200;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// A colour no stored bitmap can have: marks pixels nothing was painted over.
constexpr COLORREF kSentinel = RGB(0x12, 0x34, 0x56);

// The VGA colours as COLORREF, written out independently of the code under test.
const COLORREF kVga[16] = {
    RGB(0, 0, 0),          RGB(0x80, 0, 0),    RGB(0, 0x80, 0),    RGB(0x80, 0x80, 0),
    RGB(0, 0, 0x80),       RGB(0x80, 0, 0x80), RGB(0, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
    RGB(0x80, 0x80, 0x80), RGB(0xFF, 0, 0),    RGB(0, 0xFF, 0),    RGB(0xFF, 0xFF, 0),
    RGB(0, 0, 0xFF),       RGB(0xFF, 0, 0xFF), RGB(0, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
};

// Turns bytes into text so that a failed comparison prints readable hex. The buffer holds two
// digits, a space and the terminator.
std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

// A small deterministic generator.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    // Relies on unsigned arithmetic wrapping modulo 2^32. The same seed gives the same sequence,
    // so a failing image can be produced again.
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator modulo a power of two repeat after short periods, so the lowest
    // eight are dropped.
    return state >> 8;
  }
  // n must be positive. The result lies in 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// ---- building source DIBs -----------------------------------------------------------------------

using ColourAt = std::function<COLORREF(int x, int y)>;  // y counted from the top

// Writes the 40 bytes of a BITMAPINFOHEADER without checking them, so that the tests can also
// build headers that contradict their data. A negative height goes in as its two's complement,
// which marks a top-down DIB.
void PutInfoHeader(Bytes& b, int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                   uint32_t sizeImage, uint32_t clrUsed) {
  PutU32(b, 40);
  PutU32(b, static_cast<uint32_t>(width));
  PutU32(b, static_cast<uint32_t>(height));
  PutU16(b, 1);
  PutU16(b, bitCount);
  PutU32(b, compression);
  PutU32(b, sizeImage);
  PutU32(b, 2835);
  PutU32(b, 2835);
  PutU32(b, clrUsed);
  PutU32(b, 0);
}

// Bytes per row, rounded up to a multiple of 4. Three pixels at 24 bits are 72 bits: (72 + 31) /
// 32 = 3 words, so 12 bytes.
size_t Stride(int width, int bitCount) {
  return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
}

// A 24-bit BI_RGB packed DIB, bottom-up unless topDown.
Bytes MakeDib24(int width, int height, const ColourAt& colour, bool topDown = false) {
  Bytes b;
  const size_t stride = Stride(width, 24);
  PutInfoHeader(b, width, topDown ? -height : height, 24, BI_RGB,
                static_cast<uint32_t>(stride * height), 0);
  const size_t bits = b.size();
  b.resize(bits + stride * height, 0);
  for (int row = 0; row < height; ++row) {
    // The colour function counts y from the top, while a bottom-up DIB stores its last line first:
    // row 0 of the data is y = height - 1.
    const int y = topDown ? row : height - 1 - row;
    uint8_t* p = &b[bits + stride * row];
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      // 24-bit DIB pixels are stored blue, green, red, the reverse of COLORREF's byte order.
      p[3 * x] = GetBValue(c);
      p[3 * x + 1] = GetGValue(c);
      p[3 * x + 2] = GetRValue(c);
    }
  }
  return b;
}

// An 8-bit BI_RGB packed DIB with the given palette; index(x, y) picks the entry.
Bytes MakeDib8(int width, int height, const std::vector<COLORREF>& palette,
               const std::function<int(int x, int y)>& index) {
  Bytes b;
  const size_t stride = Stride(width, 8);
  // An image size of 0 is allowed for BI_RGB. The colour count tells a reader how many table
  // entries lie before the bits, so it has to match the entries written below.
  PutInfoHeader(b, width, height, 8, BI_RGB, 0, static_cast<uint32_t>(palette.size()));
  for (COLORREF c : palette) {
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
    b.push_back(0);
  }
  const size_t bits = b.size();
  b.resize(bits + stride * height, 0);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      // The index is not compared with the palette's length, so the caller must return an existing
      // entry.
      b[bits + stride * row + x] = static_cast<uint8_t>(index(x, height - 1 - row));
    }
  }
  return b;
}

// A 4-bit packed DIB with a BITMAPCOREHEADER and its RGBTRIPLE colour table.
Bytes MakeCoreDib4(int width, int height, const std::vector<COLORREF>& palette,
                   const std::function<int(int x, int y)>& index) {
  Bytes b;
  PutU32(b, 12);
  PutU16(b, static_cast<uint16_t>(width));
  PutU16(b, static_cast<uint16_t>(height));
  PutU16(b, 1);
  PutU16(b, 4);
  // A core header has no colour count field, so a 4-bit DIB must carry 16 entries. A shorter
  // palette is filled up with black. The table takes 16 x 3 = 48 bytes.
  for (int i = 0; i < 16; ++i) {
    const COLORREF c = i < static_cast<int>(palette.size()) ? palette[i] : kBlack;
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
  }
  const size_t stride = Stride(width, 4);
  const size_t bits = b.size();
  b.resize(bits + stride * height, 0);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const int v = index(x, height - 1 - row) & 0x0F;
      uint8_t& byte = b[bits + stride * row + x / 2];
      // The left pixel of each pair goes into the high nibble. The bits start out as zero, so OR
      // is enough to set them.
      byte = static_cast<uint8_t>((x & 1) ? (byte | v) : (byte | (v << 4)));
    }
  }
  return b;
}

// ---- global blocks ------------------------------------------------------------------------------

struct GlobalFreer {
  // Lets a unique_ptr<void> own a global memory handle, since HGLOBAL is itself a void pointer.
  void operator()(void* h) const { GlobalFree(static_cast<HGLOBAL>(h)); }
};
using OwnedGlobal = std::unique_ptr<void, GlobalFreer>;

// Copies the bytes into a new global block that the returned pointer owns, or returns null if the
// allocation fails. GlobalLock works for both moveable and fixed blocks, so the flags need no
// special case.
OwnedGlobal ToGlobal(const Bytes& bytes, UINT flags = GMEM_MOVEABLE) {
  HGLOBAL h = GlobalAlloc(flags, bytes.size());
  if (!h) return OwnedGlobal();
  void* p = GlobalLock(h);
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  return OwnedGlobal(h);
}

Bytes FromGlobal(HGLOBAL h) {
  const SIZE_T size = GlobalSize(h);
  Bytes b(size);
  // An empty block is not locked and comes back as empty Bytes.
  if (size) {
    const void* p = GlobalLock(h);
    std::memcpy(b.data(), p, size);
    GlobalUnlock(h);
  }
  return b;
}

// ---- a 24-bit drawing surface -------------------------------------------------------------------

class Surface {
 public:
  // Selects a DIB section into a memory DC. GDI then draws into memory the test can read pixel by
  // pixel, and the fill shows later which pixels were left unpainted.
  Surface(int width, int height, COLORREF fill = kSentinel) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row y is y pixels from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bitmap owns the memory behind the returned pointer, so bits_ is valid only until the
    // bitmap is deleted.
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint8_t*>(bits);
    stride_ = Stride(width, 24);
    // The DC's original bitmap is kept because it has to be selected back before this one can be
    // deleted.
    previous_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) Set(x, y, fill);
    }
  }
  // The order matters: GDI does not delete a bitmap that is still selected into a DC.
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would release the same GDI handles a second time.
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool Ok() const { return dc_ && bitmap_ && bits_; }
  HDC Dc() const { return dc_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF At(int x, int y) const {
    // GDI may batch drawing calls. Without the flush, a direct read of the section's memory could
    // see pixels from before the last drawing.
    GdiFlush();
    const uint8_t* p = bits_ + stride_ * y + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  void Set(int x, int y, COLORREF c) {
    uint8_t* p = bits_ + stride_ * y + 3 * x;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint8_t* bits_ = nullptr;
  size_t stride_ = 0;
};

// A packed 4-bit RLE DIB written by hand: 40-byte header, the VGA table, the bits.
Bytes PackRle4(int width, int height, const Bytes& rle) {
  Bytes b;
  // A colour count of 0 means the full 16 entries at 4 bits. Compressed bits need their byte count
  // in the header, because width and height do not determine it.
  PutInfoHeader(b, width, height, 4, BI_RLE4, static_cast<uint32_t>(rle.size()), 0);
  for (COLORREF c : kVga) {
    b.push_back(GetBValue(c));
    b.push_back(GetGValue(c));
    b.push_back(GetRValue(c));
    b.push_back(0);
  }
  marlin_testing::Append(b, rle);
  return b;
}

// GDI decodes a packed DIB with a 40-byte header and a 16-entry table into a surface of its size.
void DecodeThroughGdi(const Bytes& dib, Surface& s) {
  // 104 is 40 header bytes plus 16 table entries of 4 bytes. A fatal failure leaves only this
  // function, and the caller carries on with whatever the surface holds.
  ASSERT_GE(dib.size(), 104u);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  const int width = info->bmiHeader.biWidth, height = info->bmiHeader.biHeight;
  // Draws the whole image unscaled at the origin. The return value is the number of scan lines
  // set, so 0 means that GDI rejected the data.
  const int lines = SetDIBitsToDevice(s.Dc(), 0, 0, width, height, 0, 0, 0, height,
                                      dib.data() + 104, info, DIB_RGB_COLORS);
  ASSERT_GT(lines, 0);
  GdiFlush();
}

// A strict reading of RLE4 bits as this system writes them: every row complete, absolute runs of
// at least 3 pixels with zero word padding, no delta, 00 00 between rows, 00 01 exactly at the end.
// Gives bottom-up indices.
bool StrictDecodeRle4(const Bytes& rle, int width, int height, std::vector<uint8_t>* out,
                      std::string* why) {
  // 0xFF is no 4-bit index, so a pixel that was never written cannot pass for a decoded one.
  out->assign(static_cast<size_t>(width) * height, 0xFF);
  size_t pos = 0;
  int x = 0, y = 0;
  while (pos + 2 <= rle.size()) {
    // The bits are read in byte pairs. A non-zero first byte is a run length, and a zero makes the
    // second byte an escape code or the length of an absolute run.
    const uint8_t a = rle[pos], b = rle[pos + 1];
    pos += 2;
    if (a > 0) {
      // The comma expression stores the reason and then yields false, so each check stays on one
      // line.
      if (x + a > width) return *why = "encoded run past the row", false;
      for (int i = 0; i < a; ++i) (*out)[y * width + x++] = (i & 1) ? (b & 0x0F) : (b >> 4);
    } else if (b == 0) {
      if (x != width) return *why = "row ended early", false;
      x = 0;
      // The last row must end with 00 01. Refusing a line end there also keeps y inside the
      // output.
      if (++y >= height) return *why = "end of line after the last row", false;
    } else if (b == 1) {
      if (x != width || y != height - 1) return *why = "end of bitmap too early", false;
      if (pos != rle.size()) return *why = "bytes after end of bitmap", false;
      return true;
    } else if (b == 2) {
      return *why = "delta escape", false;
    } else {
      const int n = b;
      // Five pixels take 3 bytes and are padded to 4, while four pixels take 2 and need no
      // padding.
      const size_t bytes = (n + 1) / 2, padded = bytes + (bytes & 1);
      // Checked with the padding included, before any byte of the run is read.
      if (pos + padded > rle.size()) return *why = "absolute run past the data", false;
      if (x + n > width) return *why = "absolute run past the row", false;
      for (int i = 0; i < n; ++i) {
        const uint8_t v = rle[pos + i / 2];
        (*out)[y * width + x++] = (i & 1) ? (v & 0x0F) : (v >> 4);
      }
      // With an odd count the low nibble of the last byte belongs to no pixel. It must be 0 so
      // that equal pixels give equal bytes.
      if ((n & 1) && (rle[pos + bytes - 1] & 0x0F)) return *why = "odd nibble not zero", false;
      if ((bytes & 1) && rle[pos + bytes] != 0) return *why = "padding not zero", false;
      pos += padded;
    }
  }
  return *why = "no end of bitmap", false;
}

// The stored bitmap of an image, through Save (the persisted form minus its header).
Bytes StoredDib(const StaticImageCore& image) {
  // GetSizeMax sizes the buffer and Save reports how much it used. Empty Bytes stand for a failed
  // call, so callers check the size before reading the header.
  ULONG max = 0;
  if (FAILED(image.GetSizeMax(&max))) return Bytes();
  Bytes buffer(max);
  ULONG length = 0;
  // The persisted header is 32 bytes: kind, reserved bytes, four geometry words and the payload
  // length, laid out as in MakeRecord.
  if (FAILED(image.Save(buffer.data(), &length)) || length < 32) return Bytes();
  return Bytes(buffer.begin() + 32, buffer.begin() + length);
}

// The stored bitmap decoded through GDI into a 600 x 200 surface.
std::unique_ptr<Surface> DecodeStored(const StaticImageCore& image) {
  auto s = std::make_unique<Surface>(kW, kH);
  const Bytes dib = StoredDib(image);
  if (dib.size() < 104) {
    ADD_FAILURE() << "no stored bitmap";
    // The surface comes back still filled with the sentinel colour, so a caller can use it without
    // a null check and its region checks fail.
    return s;
  }
  // Offset 20 is biSizeImage: the block must end exactly where the RLE bits do.
  EXPECT_EQ(dib.size(), 104u + GetU32(dib, 20));
  DecodeThroughGdi(dib, *s);
  return s;
}

// The source block is freed on return, so whatever a test reads from the image afterwards has to
// come from the image's own memory.
HRESULT SetDibFrom(StaticImageCore& image, const Bytes& dib, LONG format = 1) {
  OwnedGlobal block = ToGlobal(dib);
  if (!block) return E_OUTOFMEMORY;
  return image.SetDIB(static_cast<HGLOBAL>(block.get()), format);
}

// Counts pixels of a region not of the expected colour; reports the first.
int CountOther(const Surface& s, int left, int top, int right, int bottom, COLORREF expected,
               std::string* first) {
  // Right and bottom are exclusive, as in a RECT. Only the first wrong pixel is described, which
  // keeps a wholly wrong region to one message.
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const COLORREF c = s.At(x, y);
      if (c != expected) {
        if (count++ == 0) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "(%d, %d) is %06lX, expected %06lX", x, y,
                        static_cast<unsigned long>(c), static_cast<unsigned long>(expected));
          *first = buf;
        }
      }
    }
  }
  return count;
}

// The message text is streamed only after the comparison has run, so first_ is already filled in
// by then. The do-while makes the macro a single statement, usable in an if without braces.
#define EXPECT_REGION(s, l, t, r, b, colour)                                        \
  do {                                                                              \
    std::string first_;                                                             \
    EXPECT_EQ(CountOther((s), (l), (t), (r), (b), (colour), &first_), 0) << first_; \
  } while (0)

// A record as Load reads it: header with kind, geometry and payload length, then the payload.
Bytes MakeRecord(uint16_t kind, const Bytes& payload, uint16_t ew = 0, uint16_t eh = 0,
                 uint16_t rx = 0, uint16_t ry = 0) {
  Bytes b;
  PutU16(b, kind);
  // Zeroes the reserved bytes 2 to 19. The geometry words follow at 20 to 27, the length at 28 and
  // the payload at 32.
  b.resize(20, 0);
  PutU16(b, ew);
  PutU16(b, eh);
  PutU16(b, rx);
  PutU16(b, ry);
  PutU32(b, static_cast<uint32_t>(payload.size()));
  marlin_testing::Append(b, payload);
  return b;
}

// ================================================================================================
// RLE4 encoder

Bytes Encode(const std::vector<uint8_t>& indices, int width, int height) {
  return vek::EncodeRle4(indices.data(), width, height);
}

// An encoded run is a count and a byte with two colour nibbles: 08 33 is eight pixels of colour 3.
// The count is one byte, so 300 pixels become 255 + 45 (0x2D).
TEST(StaticImageRle4, RunOfOneColour) {
  EXPECT_EQ(Hex(Encode({3, 3, 3, 3, 3, 3, 3, 3}, 8, 1)), Hex({0x08, 0x33, 0x00, 0x01}));
  // A run longer than 255 pixels is split into runs of at most 255.
  EXPECT_EQ(Hex(Encode(std::vector<uint8_t>(300, 5), 300, 1)),
            Hex({0xFF, 0x55, 0x2D, 0x55, 0x00, 0x01}));
  // A white canvas row: 255 + 255 + 90.
  EXPECT_EQ(Hex(Encode(std::vector<uint8_t>(600, 15), 600, 1)),
            Hex({0xFF, 0xFF, 0xFF, 0xFF, 0x5A, 0xFF, 0x00, 0x01}));
}

// The two nibbles of a run's colour byte are used in turn, so 07 12 gives 1 2 1 2 1 2 1. The odd
// seventh pixel takes the first nibble again.
TEST(StaticImageRle4, TwoAlternatingColoursAreOneEncodedRun) {
  EXPECT_EQ(Hex(Encode({1, 2, 1, 2, 1, 2, 1}, 7, 1)), Hex({0x07, 0x12, 0x00, 0x01}));
}

TEST(StaticImageRle4, AbsoluteRunsArePaddedToAWord) {
  // 4 pixels: 2 bytes, already even.
  EXPECT_EQ(Hex(Encode({1, 2, 3, 4}, 4, 1)), Hex({0x00, 0x04, 0x12, 0x34, 0x00, 0x01}));
  // 5 pixels: 3 bytes (the last nibble 0) and one padding byte.
  EXPECT_EQ(Hex(Encode({1, 2, 3, 4, 5}, 5, 1)),
            Hex({0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x01}));
  // 6 pixels: 3 bytes and one padding byte.
  EXPECT_EQ(Hex(Encode({1, 2, 3, 4, 5, 6}, 6, 1)),
            Hex({0x00, 0x06, 0x12, 0x34, 0x56, 0x00, 0x00, 0x01}));
  // 3 pixels, the shortest absolute run: 2 bytes.
  EXPECT_EQ(Hex(Encode({1, 2, 3}, 3, 1)), Hex({0x00, 0x03, 0x12, 0x30, 0x00, 0x01}));
}

// After a zero byte the values 0, 1 and 2 are escapes, so an absolute run cannot be shorter than 3
// pixels. Pairs and single pixels therefore need encoded runs. A single pixel leaves the low
// nibble 0, hence 01 70.
TEST(StaticImageRle4, OneOrTwoPixelsAreAnEncodedRun) {
  EXPECT_EQ(Hex(Encode({7}, 1, 1)), Hex({0x01, 0x70, 0x00, 0x01}));
  EXPECT_EQ(Hex(Encode({3, 9}, 2, 1)), Hex({0x02, 0x39, 0x00, 0x01}));
}

// The five equal pixels cost one pair, 05 00. The remaining 1, 2, 3 form an absolute run whose 2
// data bytes already end on a word.
TEST(StaticImageRle4, RunThenAbsoluteRun) {
  EXPECT_EQ(Hex(Encode({0, 0, 0, 0, 0, 1, 2, 3}, 8, 1)),
            Hex({0x05, 0x00, 0x00, 0x03, 0x12, 0x30, 0x00, 0x01}));
}

TEST(StaticImageRle4, EndOfLineBetweenRowsEndOfBitmapAfterTheLast) {
  // Rows bottom-up: the first row given is the bottom row, as the DIB stores it.
  EXPECT_EQ(Hex(Encode({15, 15, 15, 15, 0, 0, 0, 0}, 4, 2)),
            Hex({0x04, 0xFF, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01}));
  // Rows one pixel wide: each takes one encoded pair, with 00 00 between rows and 00 01 in place
  // of a line end after the third.
  EXPECT_EQ(Hex(Encode({1, 2, 3}, 1, 3)),
            Hex({0x01, 0x10, 0x00, 0x00, 0x01, 0x20, 0x00, 0x00, 0x01, 0x30, 0x00, 0x01}));
}

// A null pointer, a zero size or a negative width gives an empty result, not even an end-of-bitmap
// pair.
TEST(StaticImageRle4, InvalidArgumentsGiveNothing) {
  const uint8_t one = 1;
  EXPECT_TRUE(vek::EncodeRle4(nullptr, 1, 1).empty());
  EXPECT_TRUE(vek::EncodeRle4(&one, 0, 1).empty());
  EXPECT_TRUE(vek::EncodeRle4(&one, 1, 0).empty());
  EXPECT_TRUE(vek::EncodeRle4(&one, -1, 1).empty());
}

// Random-ish 4-bit images: noise, runs of random lengths, alternating pairs, and rows mixing them.
std::vector<uint8_t> RandomIndices(Lcg& rng, int width, int height, int kind) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &px[static_cast<size_t>(y) * width];
    // Kind 3 picks one of the three styles anew for each row, so a change of style across a line
    // end is covered too.
    const int rowKind = kind == 3 ? rng.Below(3) : kind;
    int x = 0;
    while (x < width) {
      switch (rowKind) {
        case 0:  // noise
          row[x++] = static_cast<uint8_t>(rng.Below(16));
          break;
        case 1: {  // runs of one colour, 1 to 300 pixels
          // The inner draw chooses between short runs of 1 to 8 pixels and long ones of 1 to 300.
          // Short runs exercise the switches between encoded and absolute, and long ones pass the
          // 255-pixel limit.
          const int n = 1 + rng.Below(rng.Below(2) ? 8 : 300);
          const uint8_t c = static_cast<uint8_t>(rng.Below(16));
          for (int i = 0; i < n && x < width; ++i) row[x++] = c;
          break;
        }
        default: {  // alternating pairs, 1 to 300 pixels
          const int n = 1 + rng.Below(rng.Below(2) ? 9 : 300);
          const uint8_t a = static_cast<uint8_t>(rng.Below(16)),
                        b = static_cast<uint8_t>(rng.Below(16));
          // Even positions get a and odd ones b. The two may come out equal, which makes the
          // stretch a run of one colour.
          for (int i = 0; i < n && x < width; ++i) row[x++] = (i & 1) ? b : a;
          break;
        }
      }
    }
  }
  return px;
}

// Checks each encoded image twice: StrictDecodeRle4 holds the bytes to the exact form expected of
// this encoder, and GDI confirms that an independent decoder sees the same pixels.
TEST(StaticImageRle4, GdiDecodesTheEncoderOutputToTheSamePixels) {
  Lcg rng{12345};
  // Small widths cover the absolute run minimum and its padding. 254 to 257 surround the largest
  // run length, 511 is 2 x 255 + 1, and 600 is the canvas width with 601 just past it.
  const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 254, 255, 256, 257, 511, 600, 601};
  const int heights[] = {1, 2, 5};
  int images = 0;
  for (int width : widths) {
    for (int height : heights) {
      for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE("width " + std::to_string(width) + " height " + std::to_string(height) +
                     " kind " + std::to_string(kind));
        const std::vector<uint8_t> px = RandomIndices(rng, width, height, kind);
        const Bytes rle = vek::EncodeRle4(px.data(), width, height);

        std::vector<uint8_t> strict;
        std::string why;
        ASSERT_TRUE(StrictDecodeRle4(rle, width, height, &strict, &why)) << why;
        ASSERT_EQ(strict, px);

        // A new surface for each image, so a pixel the decoder skipped keeps the sentinel colour
        // and cannot match a VGA colour.
        Surface s(width, height);
        ASSERT_TRUE(s.Ok());
        DecodeThroughGdi(PackRle4(width, height, rle), s);
        for (int y = 0; y < height; ++y) {  // surface row y is image row height - 1 - y
          for (int x = 0; x < width; ++x) {
            ASSERT_EQ(s.At(x, y), kVga[px[static_cast<size_t>(height - 1 - y) * width + x]])
                << "pixel (" << x << ", " << y << ")";
          }
        }
        ++images;
      }
    }
  }
  // Guards against the loops quietly doing nothing: 180 images must have been compared.
  EXPECT_EQ(images, 15 * 3 * 4);
}

TEST(StaticImageRle4, GdiDecodesA600x200ImageAlsoIntoADibSection) {
  Lcg rng{777};
  const std::vector<uint8_t> px = RandomIndices(rng, kW, kH, 3);
  const Bytes dib = PackRle4(kW, kH, vek::EncodeRle4(px.data(), kW, kH));
  // CreateDIBSection of a bottom-up 24-bit section, then SetDIBits of the RLE4 DIB into it.
  HDC screen = GetDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kW;
  info.bmiHeader.biHeight = kH;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  // 0x5A in all three channels is not a VGA colour, so a pixel that SetDIBits leaves unwritten
  // fails the comparison.
  std::memset(bits, 0x5A, Stride(kW, 24) * kH);
  // The section is not selected into any DC, as SetDIBits requires. Success means that all 200
  // scan lines were set.
  EXPECT_EQ(SetDIBits(screen, section, 0, kH, dib.data() + 104,
                      reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS),
            kH);
  GdiFlush();
  const uint8_t* p = static_cast<const uint8_t*>(bits);
  for (int row = 0; row < kH; ++row) {  // both bottom-up: row for row
    for (int x = 0; x < kW; ++x) {
      const uint8_t* q = p + Stride(kW, 24) * row + 3 * x;
      ASSERT_EQ(RGB(q[2], q[1], q[0]), kVga[px[static_cast<size_t>(row) * kW + x]])
          << "pixel " << x << " of row " << row;
    }
  }
  DeleteObject(section);
  ReleaseDC(nullptr, screen);
}

// ================================================================================================
// Colours and fitting arithmetic

TEST(StaticImageColours, TheTableIsTheVgaPalette) {
  // Compares against the table written out in this file. The order counts as much as the colours,
  // because the encoder's nibbles are positions in the table.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(
        RGB(vek::kVgaPalette[i].rgbRed, vek::kVgaPalette[i].rgbGreen, vek::kVgaPalette[i].rgbBlue),
        kVga[i])
        << i;
    EXPECT_EQ(vek::kVgaPalette[i].rgbReserved, 0) << i;
  }
}

TEST(StaticImageColours, NearestVgaColour) {
  // Each palette colour must map to itself, which also shows that no earlier entry takes its
  // place.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(vek::NearestVgaIndex(GetRValue(kVga[i]), GetGValue(kVga[i]), GetBValue(kVga[i])), i);
  }
  EXPECT_EQ(vek::NearestVgaIndex(250, 10, 5), 9);      // red
  // Each channel is 28 away from 0x80 but 100 away from 0, so entry 8 is nearer than black.
  EXPECT_EQ(vek::NearestVgaIndex(100, 100, 100), 8);   // grey
  EXPECT_EQ(vek::NearestVgaIndex(30, 20, 10), 0);      // black
  EXPECT_EQ(vek::NearestVgaIndex(240, 240, 230), 15);  // white
  EXPECT_EQ(vek::NearestVgaIndex(0, 0, 100), 4);       // dark blue
  EXPECT_EQ(vek::NearestVgaIndex(200, 190, 200), 7);   // light grey
  // (160, 160, 160) is as far from 0xC0C0C0 as from 0x808080: the lower index wins.
  EXPECT_EQ(vek::NearestVgaIndex(160, 160, 160), 7);
}

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

// With rx = width / 600 and ry = height / 200, both sides are divided by the larger ratio and the
// result is centred. For 1200 x 200 the divisor is 2: 600 x 100, top 100 - 50 = 50. For 100 x 100
// it is 0.5: 200 x 200, left 300 - 100 = 200. Fractions are cut off before centring.
TEST(StaticImageFitting, TargetRectangles) {
  ExpectRect(vek::FitIntoCanvas(1200, 200), 0, 50, 600, 150);  // rx 2 > ry 1
  ExpectRect(vek::FitIntoCanvas(300, 200), 150, 0, 450, 200);  // rx 0.5 < ry 1
  ExpectRect(vek::FitIntoCanvas(600, 200), 0, 0, 600, 200);
  ExpectRect(vek::FitIntoCanvas(2400, 800), 0, 0, 600, 200);
  ExpectRect(vek::FitIntoCanvas(150, 100), 150, 0, 450, 200);
  ExpectRect(vek::FitIntoCanvas(100, 100), 200, 0, 400, 200);  // W = 100 / 0.5
  ExpectRect(vek::FitIntoCanvas(601, 100), 0, 51, 600, 150);   // H = 99.83 -> 99, top 100 - 49
  // Single precision: 240 / 0.4f is exactly 600 in float (599.99999 in double).
  ExpectRect(vek::FitIntoCanvas(240, 80), 0, 0, 600, 200);
  // A source so thin that it shrinks to no rows.
  ExpectRect(vek::FitIntoCanvas(100000, 1), 0, 100, 600, 100);
}

// ================================================================================================
// SetDIB: fitting into the canvas, by pixels

TEST(StaticImageSetDib, WideSourceFillsTheWidthCentredVertically) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(1200, 200, [](int, int) { return kBlack; })), S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, kW, 50, kWhite);
  EXPECT_REGION(*s, 0, 50, kW, 150, kBlack);
  EXPECT_REGION(*s, 0, 150, kW, kH, kWhite);
}

// The height ratio of 1 decides, so the 300 columns keep their size and leave 150 white columns on
// each side.
TEST(StaticImageSetDib, NarrowSourceFillsTheHeightCentredHorizontally) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(300, 200, [](int, int) { return kBlack; })), S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, 150, kH, kWhite);
  EXPECT_REGION(*s, 150, 0, 450, kH, kBlack);
  EXPECT_REGION(*s, 450, 0, kW, kH, kWhite);
}

TEST(StaticImageSetDib, EightBitSourceIsStretchedAndItsPaletteUsed) {
  // 150 x 100: rx 0.25 < ry 0.5, painted at 300 x 200 from left 150. Top half red, bottom blue.
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib8(150, 100, {kRed, kBlue, kBlack},
                                       [](int, int y) { return y < 50 ? 0 : 1; })),
            S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, 150, kH, kWhite);
  // The colours meet at row 50 x 2 = 100. Rows 98 to 101 are not judged, since stretching may mix
  // or shift the edge there.
  EXPECT_REGION(*s, 150, 0, 450, 98, kRed);
  EXPECT_REGION(*s, 150, 102, 450, kH, kBlue);
  EXPECT_REGION(*s, 450, 0, kW, kH, kWhite);
}

TEST(StaticImageSetDib, SourceOfTheCanvasSizeIsCopiedPixelForPixel) {
  // An 8-bit 600 x 200 source with the 16 VGA colours in a noisy pattern: SetDIBitsToDevice,
  // no stretching, so every pixel comes back exactly.
  auto index = [](int x, int y) { return (x * 7 + y * 13 + (x * y) / 5) % 16; };
  std::vector<COLORREF> palette(kVga, kVga + 16);
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib8(kW, kH, palette, index)), S_OK);
  auto s = DecodeStored(image);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) ASSERT_EQ(s->At(x, y), kVga[index(x, y)]) << x << ", " << y;
  }
}

TEST(StaticImageSetDib, CoreHeaderSourceWithRgbTripleTable) {
  // BITMAPCOREHEADER, 4 bits, 300 x 100: rx = ry = 0.5, stretched to the whole canvas. The left
  // half is entry 0 (red), the right half entry 1 (blue): a table read as RGBQUADs would give
  // other colours.
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeCoreDib4(300, 100, {kRed, kBlue},
                                           [](int x, int) { return x < 150 ? 0 : 1; })),
            S_OK);
  auto s = DecodeStored(image);
  // The edge lies at column 150 x 2 = 300. Two columns on either side are left out because of the
  // stretching.
  EXPECT_REGION(*s, 0, 0, 298, kH, kRed);
  EXPECT_REGION(*s, 302, 0, kW, kH, kBlue);
}

TEST(StaticImageSetDib, CoreHeaderWideSource) {
  StaticImageCore image;
  // Only entry 0 is given and used, and MakeCoreDib4 fills the rest of the table. The 16-bit width
  // field of the core header holds 1200.
  ASSERT_EQ(SetDibFrom(image, MakeCoreDib4(1200, 200, {kBlack}, [](int, int) { return 0; })), S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, kW, 50, kWhite);
  EXPECT_REGION(*s, 0, 50, kW, 150, kBlack);
  EXPECT_REGION(*s, 0, 150, kW, kH, kWhite);
}

// If the negative height were ignored, the black band would end up in rows 140 to 199.
TEST(StaticImageSetDib, TopDownSourceKeepsItsOrientation) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(
                                  kW, kH, [](int, int y) { return y < 60 ? kBlack : kWhite; },
                                  /*topDown=*/true)),
            S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, kW, 60, kBlack);
  EXPECT_REGION(*s, 0, 60, kW, kH, kWhite);
}

// The source has the canvas size, so nothing is stretched and the bands can be checked right up to
// their edges at columns 200 and 400.
TEST(StaticImageSetDib, ColoursBecomeTheNearestVgaColour) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(kW, kH,
                                        [](int x, int) {
                                          return x < 200   ? RGB(250, 10, 5)
                                                 : x < 400 ? RGB(100, 100, 100)
                                                           : RGB(0, 0, 100);
                                        })),
            S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, 200, kH, kRed);
  EXPECT_REGION(*s, 200, 0, 400, kH, RGB(0x80, 0x80, 0x80));
  EXPECT_REGION(*s, 400, 0, kW, kH, RGB(0, 0, 0x80));
}

TEST(StaticImageSetDib, StoredBitmapIs600x200Rle4With16Colours) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(1200, 200, [](int, int) { return kBlack; })), S_OK);
  EXPECT_TRUE(image.HasBitmap());
  EXPECT_TRUE(image.Ready());
  EXPECT_EQ(image.Format(), 6);
  // The handle still belongs to the image. The test takes a copy of the bytes and must not free
  // it.
  const Bytes dib = FromGlobal(image.Bitmap());
  ASSERT_GE(dib.size(), 104u);
  EXPECT_EQ(GetU32(dib, 0), 40u);                 // BITMAPINFOHEADER
  EXPECT_EQ(GetU32(dib, 4), 600u);                // width
  EXPECT_EQ(GetU32(dib, 8), 200u);                // height, bottom-up
  EXPECT_EQ(dib[12] | (dib[13] << 8), 1);         // planes
  EXPECT_EQ(dib[14] | (dib[15] << 8), 4);         // bit count
  EXPECT_EQ(GetU32(dib, 16), uint32_t{BI_RLE4});  // compression
  const uint32_t clrUsed = GetU32(dib, 32);
  // Both values describe a full 16-entry table at 4 bits, so either is accepted.
  EXPECT_TRUE(clrUsed == 0 || clrUsed == 16) << clrUsed;
  for (int i = 0; i < 16; ++i) {  // the colour table: 16 RGBQUADs
    const uint8_t* e = &dib[40 + 4 * i];
    EXPECT_EQ(RGB(e[2], e[1], e[0]), kVga[i]) << i;
  }
  // Header, 64-byte table, then exactly biSizeImage bytes of RLE bits.
  const uint32_t sizeImage = GetU32(dib, 20);
  EXPECT_EQ(dib.size(), 104u + sizeImage);
  // Uniform rows cost 8 bytes each (255 + 255 + 90 pixels and an escape): runs were encoded.
  EXPECT_EQ(sizeImage, 200u * 8u);
  std::vector<uint8_t> px;
  std::string why;
  EXPECT_TRUE(StrictDecodeRle4(Bytes(dib.begin() + 104, dib.end()), kW, kH, &px, &why)) << why;
  // SetDIB leaves size, extent and resolution 0.
  LONG pair[2] = {-1, -1};
  // The getter must succeed and overwrite the -1 values. The image holds a bitmap, so 0 here is a
  // stored value and not a sign of failure.
  EXPECT_EQ(image.GetSize(pair), S_OK);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 0);
  EXPECT_EQ(image.GetExtent(pair), S_OK);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(image.GetResolution(pair), S_OK);
  EXPECT_EQ(pair[1], 0);
}

// Both ratios are 4, so the whole canvas is covered. Only the header is judged here: neither the
// source's size nor its depth may reach the stored bitmap.
TEST(StaticImageSetDib, LargeAndDeepSourcesAllBecome600x200FourBit) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(2400, 800,
                                        [](int x, int y) {
                                          return ((x / 40 + y / 40) & 1) ? kBlack : kWhite;
                                        })),
            S_OK);
  const Bytes dib = FromGlobal(image.Bitmap());
  EXPECT_EQ(GetU32(dib, 4), 600u);
  EXPECT_EQ(GetU32(dib, 8), 200u);
  EXPECT_EQ(dib[14], 4);
  EXPECT_EQ(GetU32(dib, 16), uint32_t{BI_RLE4});
}

TEST(StaticImageSetDib, BitfieldsAnd32BitSources) {
  // 32 bits BI_BITFIELDS, masks after the 40-byte header; blue in the low byte.
  Bytes b;
  // The three masks written next are not counted in the header size of 40, so a reader has to skip
  // 12 more bytes to find the bits.
  PutInfoHeader(b, 300, 200, 32, BI_BITFIELDS, 300 * 200 * 4, 0);
  PutU32(b, 0x00FF0000);
  PutU32(b, 0x0000FF00);
  PutU32(b, 0x000000FF);
  // Under these masks the low byte is blue. Read as a COLORREF it would be red, so a swapped
  // channel order shows.
  for (int i = 0; i < 300 * 200; ++i) PutU32(b, 0x000000FF);  // blue
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, b), S_OK);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, 150, kH, kWhite);
  EXPECT_REGION(*s, 150, 0, 450, kH, kBlue);
  EXPECT_REGION(*s, 450, 0, kW, kH, kWhite);
}

// For a GMEM_FIXED block the handle is the address itself, so an image that kept the caller's
// handle would also be holding the caller's memory.
TEST(StaticImageSetDib, FixedBlockOfTheCallerIsCopiedAndLeftAlone) {
  const Bytes source = MakeDib24(60, 20, [](int x, int) { return x < 30 ? kBlack : kWhite; });
  OwnedGlobal block = ToGlobal(source, GMEM_FIXED);
  ASSERT_TRUE(block);
  StaticImageCore image;
  EXPECT_EQ(image.SetDIB(static_cast<HGLOBAL>(block.get()), 1), S_OK);
  // The image must not adopt the caller's block, since both would then free it.
  EXPECT_NE(image.Bitmap(), static_cast<HGLOBAL>(block.get()));
  EXPECT_EQ(FromGlobal(static_cast<HGLOBAL>(block.get())), source);
  block.reset();  // the caller still owns and frees its block; the image keeps its own
  auto s = DecodeStored(image);
  // 60 x 20 scales by 10 to the full canvas, which puts the edge at column 300.
  EXPECT_REGION(*s, 0, 0, 298, kH, kBlack);
  EXPECT_REGION(*s, 302, 0, kW, kH, kWhite);
}

TEST(StaticImageSetDib, ASecondSetDibReplacesTheFirst) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(1200, 200, [](int, int) { return kBlack; })), S_OK);
  ASSERT_EQ(SetDibFrom(image, MakeDib24(300, 200, [](int, int) { return kBlack; })), S_OK);
  // The first image was black in rows 50 to 149 across the whole width. Anything left of it would
  // show in the side margins, which must be white.
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, 150, kH, kWhite);
  EXPECT_REGION(*s, 150, 0, 450, kH, kBlack);
}

// The DIB itself is good, so the format alone causes the failure. The image still loses what it
// held and answers like a new one.
TEST(StaticImageSetDib, FormatOtherThanOneFailsAndDropsTheHeldBitmap) {
  const Bytes source = MakeDib24(30, 10, [](int, int) { return kBlack; });
  for (LONG format : {0L, 2L, 6L, -1L}) {
    StaticImageCore image;
    ASSERT_EQ(SetDibFrom(image, source), S_OK);
    ASSERT_TRUE(image.HasBitmap());
    EXPECT_EQ(SetDibFrom(image, source, format), E_UNEXPECTED) << format;
    EXPECT_FALSE(image.HasBitmap());
    EXPECT_FALSE(image.Ready());
    EXPECT_EQ(image.Format(), 0);
    LONG pair[2];
    EXPECT_EQ(image.GetSize(pair), E_UNEXPECTED);
    // Starts non-zero to show that a failing GetSizeMax sets the length to 0.
    ULONG length = 5;
    EXPECT_EQ(image.GetSizeMax(&length), E_UNEXPECTED);
    EXPECT_EQ(length, 0u);
  }
}

// A null handle is reported as E_UNEXPECTED, like a bad format, and not as a pointer error.
TEST(StaticImageSetDib, NullHandleFails) {
  StaticImageCore image;
  EXPECT_EQ(image.SetDIB(nullptr, 1), E_UNEXPECTED);
  EXPECT_FALSE(image.HasBitmap());
  EXPECT_FALSE(image.Ready());
}

// ---- DIBs that lie about their size ----

struct LyingDib {
  const char* what;
  Bytes bytes;
};

Bytes Truncated(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

std::vector<LyingDib> LyingDibs() {
  // Most entries start from a good 64-byte DIB or a hand-written header and break one thing, so
  // that each refusal can be traced to one rule.
  std::vector<LyingDib> v;
  const Bytes good24 = MakeDib24(3, 2, [](int, int) { return kBlack; });  // 40 + 2 x 12 bytes
  v.push_back({"block shorter than the header size field", {40, 0, 0}});
  v.push_back({"header size 40 past a 30-byte block", Truncated(good24, 30)});
  {
    Bytes b = good24;
    // Byte 0 is the low byte of the header size field and the other three are 0, so the field now
    // reads 124.
    b[0] = 124;  // BITMAPV5HEADER size in a 64-byte block
    v.push_back({"V5 header size past the block", b});
  }
  {
    Bytes b = good24;
    b[0] = 20;
    v.push_back({"header size neither 12 nor at least 40", b});
  }
  {
    Bytes b = good24;
    b[0] = 0xFF;
    b[1] = 0xFF;
    b[2] = 0xFF;
    b[3] = 0xFF;
    v.push_back({"header size 0xFFFFFFFF", b});
  }
  v.push_back({"bits one byte short", Truncated(good24, good24.size() - 1)});
  {
    Bytes b;
    // The rows would need 3000 x 1000 bytes, while 160 follow the header.
    PutInfoHeader(b, 1000, 1000, 24, BI_RGB, 0, 0);
    b.resize(200, 0);
    v.push_back({"width and height larger than the block", b});
  }
  {
    // 4 x 2 at 24 bits: rows of 12 bytes; bit count 32 makes them 16 bytes.
    Bytes b = MakeDib24(4, 2, [](int, int) { return kBlack; });
    // The rows grow to 16 bytes, so two of them need 32, but the block holds 24 bytes of bits.
    b[14] = 32;
    v.push_back({"bit count making the rows larger than the block", b});
  }
  {
    Bytes b;
    // A row takes 4 x (2^31 - 1) bytes. Times 2^31 - 1 rows, that is nearly 2^64, beyond the range
    // of a signed 64-bit integer.
    PutInfoHeader(b, 0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, 0, 0);
    b.resize(100, 0);
    v.push_back({"stride x height overflowing 64 bits", b});
  }
  {
    Bytes b;
    // The same product with a negative height, so the sign has to be removed before the size is
    // computed.
    PutInfoHeader(b, 0x7FFFFFFF, -0x7FFFFFFF, 32, BI_RGB, 0, 0);
    b.resize(100, 0);
    v.push_back({"top-down stride x height overflowing", b});
  }
  {
    Bytes b;
    // A colour count of 0 stands for the full 256 entries at 8 bits, and only 1000 bytes follow
    // the header.
    PutInfoHeader(b, 1, 1, 8, BI_RGB, 0, 0);  // 256 entries: 1024 bytes
    b.resize(40 + 1000, 0);
    v.push_back({"8-bit colour table past the block", b});
  }
  {
    Bytes b;
    // The table and the row are present in full, so only the count of 300, above the 256 that 8
    // bits can index, is left to refuse.
    PutInfoHeader(b, 1, 1, 8, BI_RGB, 0, 300);
    b.resize(40 + 1200 + 4, 0);
    v.push_back({"more colours than 8 bits index", b});
  }
  {
    Bytes b;
    // In 32-bit arithmetic 40 + 4 x (2^32 - 1) wraps round to 36, which would seem to fit this
    // 104-byte block.
    PutInfoHeader(b, 1, 1, 24, BI_RGB, 0, 0xFFFFFFFF);
    b.resize(40 + 64, 0);
    v.push_back({"24-bit optional table of 2^32-1 entries", b});
  }
  {
    Bytes b;
    // A 24-bit DIB may carry a colour table too, and its bits start behind it. The single pixel
    // needs a 4-byte row and 3 bytes are left.
    PutInfoHeader(b, 1, 1, 24, BI_RGB, 0, 4);  // 16 table bytes + 4 bits
    b.resize(40 + 16 + 3, 0);
    v.push_back({"24-bit optional table leaving the bits short", b});
  }
  {
    Bytes b;
    // The masks take 12 bytes and only 8 follow the header.
    PutInfoHeader(b, 2, 2, 16, BI_BITFIELDS, 0, 0);
    b.resize(40 + 8, 0);
    v.push_back({"bit-field masks past the block", b});
  }
  {
    Bytes b;
    PutU32(b, 12);
    PutU16(b, 1);
    PutU16(b, 1);
    PutU16(b, 1);
    PutU16(b, 8);
    b.resize(12 + 700, 0);  // 256 RGBTRIPLEs are 768 bytes
    v.push_back({"core header colour table past the block", b});
  }
  {
    Bytes b;
    // Rows of 300 bytes times 100 make 30000, against 100 in the block.
    PutU32(b, 12);
    PutU16(b, 100);
    PutU16(b, 100);
    PutU16(b, 1);
    PutU16(b, 24);
    b.resize(12 + 100, 0);
    v.push_back({"core header bits past the block", b});
  }
  {
    Bytes b;
    // The length of RLE bits cannot be worked out from width and height, so the image size field
    // has to be checked against the block: 1000 claimed, 4 present.
    PutInfoHeader(b, 4, 1, 8, BI_RLE8, 1000, 1);
    PutU32(b, 0);
    b.insert(b.end(), {0x04, 0x00, 0x00, 0x01});
    v.push_back({"RLE8 image size past the block", b});
  }
  {
    Bytes b;
    // The same data with the field left at 0, which gives no length to check.
    PutInfoHeader(b, 4, 1, 8, BI_RLE8, 0, 1);
    PutU32(b, 0);
    b.insert(b.end(), {0x04, 0x00, 0x00, 0x01});
    v.push_back({"RLE8 without an image size", b});
  }
  {
    Bytes b;
    // The image size is right this time. Compressed DIBs have to be bottom-up, so the negative
    // height alone is the reason.
    PutInfoHeader(b, 4, -1, 8, BI_RLE8, 4, 1);
    PutU32(b, 0);
    b.insert(b.end(), {0x04, 0x00, 0x00, 0x01});
    v.push_back({"top-down RLE8", b});
  }
  {
    Bytes b = good24;
    b[4] = b[5] = b[6] = b[7] = 0;
    v.push_back({"width 0", b});
  }
  {
    Bytes b = good24;
    b[4] = b[5] = b[6] = b[7] = 0xFF;
    v.push_back({"width -1", b});
  }
  {
    Bytes b = good24;
    b[8] = b[9] = b[10] = b[11] = 0;
    v.push_back({"height 0", b});
  }
  {
    Bytes b = good24;
    b[14] = 2;
    v.push_back({"bit count 2", b});
  }
  {
    Bytes b = good24;
    // A JPEG DIB has a bit count of 0, so the depth is set to match and the compression value is
    // what gets refused.
    b[14] = 0;
    b[16] = BI_JPEG;
    v.push_back({"JPEG", b});
  }
  {
    Bytes b = good24;
    b[16] = BI_RLE4;
    v.push_back({"RLE4 with 24 bits", b});
  }
  return v;
}

// Each round starts by storing a good bitmap, so the checks afterwards prove that it was dropped
// and not merely that nothing was stored.
TEST(StaticImageSetDib, DibsThatLieAboutTheirSizeFail) {
  for (const LyingDib& lie : LyingDibs()) {
    StaticImageCore image;
    // A bitmap held before is gone after the failure too.
    ASSERT_EQ(SetDibFrom(image, MakeDib24(30, 10, [](int, int) { return kBlack; })), S_OK);
    EXPECT_EQ(SetDibFrom(image, lie.bytes), E_UNEXPECTED) << lie.what;
    EXPECT_FALSE(image.HasBitmap()) << lie.what;
    EXPECT_FALSE(image.Ready()) << lie.what;
  }
}

// The counterpart of the lying DIBs: blocks with no byte to spare must be accepted, which catches
// a bounds check that is off by one.
TEST(StaticImageSetDib, DibsThatFitTheirBlockExactlySucceed) {
  const Bytes good24 = MakeDib24(3, 2, [](int, int) { return kBlack; });
  ASSERT_EQ(good24.size(), 40u + 24u);
  StaticImageCore image;
  EXPECT_EQ(SetDibFrom(image, good24), S_OK);
  // An 8-bit DIB with a 2-entry table (biClrUsed 2).
  EXPECT_EQ(SetDibFrom(image, MakeDib8(4, 4, {kBlack, kWhite}, [](int x, int) { return x & 1; })),
            S_OK);
  // An RLE8 source whose image size is exactly what remains.
  Bytes rle8;
  // The table has one entry, black. The bits 04 00 are four pixels of entry 0, and 00 01 ends the
  // bitmap, 4 bytes in all.
  PutInfoHeader(rle8, 4, 1, 8, BI_RLE8, 4, 1);
  PutU32(rle8, 0);
  rle8.insert(rle8.end(), {0x04, 0x00, 0x00, 0x01});
  EXPECT_EQ(SetDibFrom(image, rle8), S_OK);
  // 4 x 1 pixels of entry 0 (black), fitted by width.
  const RECT t = vek::FitIntoCanvas(4, 1);
  EXPECT_EQ(t.left, 0);
  EXPECT_EQ(t.right, kW);
  auto s = DecodeStored(image);
  EXPECT_REGION(*s, 0, 0, kW, t.top, kWhite);
  EXPECT_REGION(*s, 0, t.top, kW, t.bottom, kBlack);
  EXPECT_REGION(*s, 0, t.bottom, kW, kH, kWhite);
}

// The checks read nothing past the block: each DIB is placed so that its block ends where an
// inaccessible page starts. A read past the block would fault.
TEST(StaticImageSetDib, ViewReadsNothingPastTheBlock) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const size_t page = si.dwPageSize;
  // Three usable pages and a fourth that is made inaccessible. The largest DIB in the list has
  // 1244 bytes and fits in front of it.
  uint8_t* region = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 4 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  DWORD old;
  ASSERT_TRUE(VirtualProtect(region + 3 * page, page, PAGE_NOACCESS, &old));
  auto place = [&](const Bytes& b) {
    // Aligns the end of the block with the guard page, not its start, so the address is often not
    // a multiple of 4.
    uint8_t* at = region + 3 * page - b.size();
    std::memcpy(at, b.data(), b.size());
    return at;
  };
  for (const LyingDib& lie : LyingDibs()) {
    vek::PackedDibView view;
    EXPECT_FALSE(vek::ViewPackedDib(place(lie.bytes), lie.bytes.size(), &view)) << lie.what;
  }
  const Bytes good = MakeDib24(3, 2, [](int, int) { return kBlack; });
  vek::PackedDibView view;
  const uint8_t* at = place(good);
  ASSERT_TRUE(vek::ViewPackedDib(at, good.size(), &view));
  // The view points into the caller's block and copies nothing. Without a table or masks the bits
  // start right behind the 40-byte header.
  EXPECT_EQ(view.bits, at + 40);
  // Two rows of 12 bytes, padding included.
  EXPECT_EQ(view.bitsSize, 24u);
  EXPECT_EQ(view.width, 3);
  EXPECT_EQ(view.height, 2);
  VirtualFree(region, 0, MEM_RELEASE);
}

// ================================================================================================
// Persistence

Bytes SaveAll(const StaticImageCore& image) {
  // Asks for the size, saves, and requires both lengths to agree. The buffer has 16 bytes more
  // than asked for, so a correct length must come from Save and not from the buffer's size.
  ULONG max = 0;
  EXPECT_EQ(image.GetSizeMax(&max), S_OK);
  Bytes buffer(max + 16, 0xCC);
  ULONG length = 0;
  EXPECT_EQ(image.Save(buffer.data(), &length), S_OK);
  EXPECT_EQ(length, max);
  buffer.resize(length);
  return buffer;
}

// The payload is the global block byte for byte. Nothing is converted on the way out.
TEST(StaticImagePersist, SaveWritesTheHeaderAndTheBlock) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(300, 200, [](int, int) { return kBlack; })), S_OK);
  const Bytes dib = FromGlobal(image.Bitmap());
  const Bytes saved = SaveAll(image);
  ASSERT_EQ(saved.size(), dib.size() + 32);
  EXPECT_EQ(saved[0], 6);  // kind
  EXPECT_EQ(saved[1], 0);
  for (int i = 2; i < 28; ++i) EXPECT_EQ(saved[i], 0) << i;  // reserved; geometry 0 after SetDIB
  EXPECT_EQ(GetU32(saved, 28), dib.size());
  EXPECT_EQ(Bytes(saved.begin() + 32, saved.end()), dib);
}

// The geometry fields are unsigned 16-bit words, while the getters return LONG. 0xFFFF and 0x8001
// would come back negative if they were sign-extended. The size is not part of the record and
// reads as 0 after a load.
TEST(StaticImagePersist, GeometryWordsRoundTrip) {
  const Bytes payload = {1, 2, 3, 4, 5};
  const Bytes record = MakeRecord(6, payload, 0x1234, 0xFFFF, 3, 0x8001);
  StaticImageCore image;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  EXPECT_EQ(length, 37u);
  LONG pair[2];
  ASSERT_EQ(image.GetExtent(pair), S_OK);
  EXPECT_EQ(pair[0], 0x1234);
  EXPECT_EQ(pair[1], 0xFFFF);  // zero-extended
  ASSERT_EQ(image.GetResolution(pair), S_OK);
  EXPECT_EQ(pair[0], 3);
  EXPECT_EQ(pair[1], 0x8001);
  ASSERT_EQ(image.GetSize(pair), S_OK);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 0);
  // Any payload is accepted; Save gives the record back, the reserved bytes written as 0.
  Bytes dirty = record;
  for (int i = 2; i < 20; ++i) dirty[i] = 0xAB;
  length = static_cast<ULONG>(dirty.size());
  ASSERT_EQ(image.Load(dirty.data(), &length), S_OK);
  // Comparing with the clean record shows that the dirty reserved bytes were neither rejected nor
  // kept.
  EXPECT_EQ(Hex(SaveAll(image)), Hex(record));
}

TEST(StaticImagePersist, SaveThenLoadGivesTheSameDib) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(1200, 200,
                                        [](int x, int y) {
                                          return ((x / 30 + y / 30) & 1) ? kBlack : RGB(255, 0, 0);
                                        })),
            S_OK);
  const Bytes saved = SaveAll(image);
  StaticImageCore loaded;
  ULONG length = static_cast<ULONG>(saved.size());
  ASSERT_EQ(loaded.Load(saved.data(), &length), S_OK);
  EXPECT_EQ(length, saved.size());
  EXPECT_TRUE(loaded.Ready());
  EXPECT_EQ(loaded.Format(), 6);
  EXPECT_EQ(FromGlobal(loaded.Bitmap()), FromGlobal(image.Bitmap()));
  // Saving the loaded copy again must give the same bytes, so repeated round trips do not change
  // the record.
  EXPECT_EQ(SaveAll(loaded), saved);
  LONG size[2] = {-1, -1};
  EXPECT_EQ(loaded.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  // The loaded bitmap draws like the original.
  Surface a(kW, kH), b(kW, kH);
  const RECT r = {0, 0, kW, kH};
  EXPECT_EQ(image.Draw(a.Dc(), &r, 0), S_OK);
  EXPECT_EQ(loaded.Draw(b.Dc(), &r, 0), S_OK);
  for (int y = 0; y < kH; y += 3) {
    // Every third pixel in each direction is enough here, as the bytes of both bitmaps were
    // already found equal.
    for (int x = 0; x < kW; x += 3) ASSERT_EQ(a.At(x, y), b.At(x, y));
  }
}

// The length goes in as the size of the buffer, 37, and comes out as the bytes consumed, 32 + 3 =
// 35. A caller can find the data behind the record that way.
TEST(StaticImagePersist, LoadTakesOnlyItsRecordFromALongerBuffer) {
  Bytes record = MakeRecord(6, {9, 8, 7});
  record.insert(record.end(), {0xEE, 0xEE});
  StaticImageCore image;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  EXPECT_EQ(length, 35u);
  EXPECT_EQ(FromGlobal(image.Bitmap()), (Bytes{9, 8, 7}));
}

TEST(StaticImagePersist, LoadShorterThanTheRecordFailsWithLengthUnchanged) {
  const Bytes record = MakeRecord(6, Bytes(50, 0x11));
  StaticImageCore image;
  // The record has 82 bytes. The values are nothing at all, one short of the header, the header
  // alone and one short of the whole.
  for (ULONG given : {0u, 31u, 32u, 81u}) {
    ULONG length = given;
    EXPECT_EQ(image.Load(record.data(), &length), E_INVALIDARG) << given;
    EXPECT_EQ(length, given);
    EXPECT_FALSE(image.Ready());
  }
  // A payload length field near 2^32 does not wrap around.
  Bytes huge = MakeRecord(6, Bytes(8, 0));
  // In 32-bit arithmetic 32 + 0xFFFFFFFF wraps to 31, which would look smaller than the 40 bytes
  // given.
  huge[28] = huge[29] = huge[30] = huge[31] = 0xFF;
  ULONG length = static_cast<ULONG>(huge.size());
  EXPECT_EQ(image.Load(huge.data(), &length), E_INVALIDARG);
  EXPECT_EQ(length, huge.size());
}

TEST(StaticImagePersist, LoadOfAnotherKindFailsWithLengthZero) {
  // 0x0106 has 6 in its low byte, so it passes only if the kind is wrongly compared as a byte. The
  // record is complete, and unlike a short buffer a foreign kind sets the length to 0.
  for (uint16_t kind : {uint16_t{1}, uint16_t{0}, uint16_t{7}, uint16_t{0x0106}}) {
    const Bytes record = MakeRecord(kind, Bytes(12, 0x22));
    StaticImageCore image;
    ULONG length = static_cast<ULONG>(record.size());
    EXPECT_EQ(image.Load(record.data(), &length), E_INVALIDARG) << kind;
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(image.Ready());
    EXPECT_FALSE(image.HasBitmap());
  }
}

// Load does not restore the earlier bitmap when it fails: the image ends up as if it had just been
// created.
TEST(StaticImagePersist, FailedLoadOnAReadyImageLeavesItNew) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(30, 10, [](int, int) { return kBlack; })), S_OK);
  const Bytes record = MakeRecord(1, Bytes(12, 0));
  ULONG length = static_cast<ULONG>(record.size());
  EXPECT_EQ(image.Load(record.data(), &length), E_INVALIDARG);
  EXPECT_FALSE(image.Ready());
  EXPECT_FALSE(image.HasBitmap());
}

// The image is new, a state in which Save and the getters would answer E_UNEXPECTED. Getting
// E_POINTER shows that the pointers are checked before the state.
TEST(StaticImagePersist, NullArguments) {
  StaticImageCore image;
  const Bytes record = MakeRecord(6, {1});
  ULONG length = static_cast<ULONG>(record.size());
  EXPECT_EQ(image.Load(nullptr, &length), E_POINTER);
  EXPECT_EQ(image.Load(record.data(), nullptr), E_POINTER);
  EXPECT_EQ(image.Save(nullptr, nullptr), E_POINTER);
  BYTE buffer[64];
  EXPECT_EQ(image.Save(buffer, nullptr), E_POINTER);
  length = 77;
  EXPECT_EQ(image.Save(nullptr, &length), E_POINTER);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(image.GetSizeMax(nullptr), E_POINTER);
  EXPECT_EQ(image.GetSize(nullptr), E_POINTER);
  EXPECT_EQ(image.GetExtent(nullptr), E_POINTER);
  EXPECT_EQ(image.GetResolution(nullptr), E_POINTER);
}

// The lengths start at 77 to show that both calls clear them even though they fail.
TEST(StaticImagePersist, NewImageHasNothingToSave) {
  StaticImageCore image;
  ULONG length = 77;
  EXPECT_EQ(image.GetSizeMax(&length), E_UNEXPECTED);
  EXPECT_EQ(length, 0u);
  BYTE buffer[64];
  length = 77;
  EXPECT_EQ(image.Save(buffer, &length), E_UNEXPECTED);
  EXPECT_EQ(length, 0u);
  LONG pair[2];
  EXPECT_EQ(image.GetSize(pair), E_UNEXPECTED);
  EXPECT_EQ(image.GetExtent(pair), E_UNEXPECTED);
  EXPECT_EQ(image.GetResolution(pair), E_UNEXPECTED);
}

TEST(StaticImagePersist, EmptyPayloadIsABlockOfNothing) {
  const Bytes record = MakeRecord(6, Bytes());
  StaticImageCore image;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  EXPECT_EQ(length, 32u);
  // Having a bitmap depends on the block existing and not on its size, so an image with 0 bytes
  // still counts as holding one and can be saved.
  EXPECT_TRUE(image.HasBitmap());
  EXPECT_EQ(SaveAll(image), record);
  Surface s(10, 10);
  const RECT r = {0, 0, 10, 10};
  EXPECT_EQ(image.Draw(s.Dc(), &r, 0), E_UNEXPECTED);  // no DIB in the block
}

// Goes through load, reset and a second load on one object. The length is both input and output,
// so it is set again before the second call.
TEST(StaticImagePersist, InitNewForgetsEverything) {
  const Bytes record = MakeRecord(6, {1, 2, 3}, 10, 20, 3, 4);
  StaticImageCore image;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  EXPECT_EQ(image.InitNew(), S_OK);
  EXPECT_FALSE(image.Ready());
  EXPECT_FALSE(image.HasBitmap());
  EXPECT_EQ(image.Format(), 0);
  LONG pair[2];
  EXPECT_EQ(image.GetExtent(pair), E_UNEXPECTED);
  ULONG max = 9;
  EXPECT_EQ(image.GetSizeMax(&max), E_UNEXPECTED);
  EXPECT_EQ(max, 0u);
  // The record loads again into the same object: extent from the record.
  length = static_cast<ULONG>(record.size());
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  ASSERT_EQ(image.GetExtent(pair), S_OK);
  EXPECT_EQ(pair[0], 10);
  EXPECT_EQ(pair[1], 20);
}

// The copy must have a block of its own. That is checked by comparing the handles and then by
// clearing the source and saving the copy again.
TEST(StaticImagePersist, CopyFromCopiesTheBlockAndTheGeometry) {
  const Bytes record = MakeRecord(6, {5, 6, 7, 8}, 100, 200, 8, 9);
  StaticImageCore image;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  StaticImageCore copy;
  ASSERT_EQ(copy.CopyFrom(image), S_OK);
  EXPECT_TRUE(copy.Ready());
  EXPECT_TRUE(copy.HasBitmap());
  EXPECT_EQ(copy.Format(), 6);
  EXPECT_NE(copy.Bitmap(), image.Bitmap());
  EXPECT_EQ(SaveAll(copy), record);
  image.InitNew();  // the copy owns its own block
  EXPECT_EQ(SaveAll(copy), record);

  // Copying from a new image succeeds and carries the empty state over.
  StaticImageCore empty, copyOfEmpty;
  EXPECT_EQ(copyOfEmpty.CopyFrom(empty), S_OK);
  EXPECT_FALSE(copyOfEmpty.Ready());
  EXPECT_FALSE(copyOfEmpty.HasBitmap());
  // Copying a new image over one with a bitmap forgets the bitmap.
  EXPECT_EQ(copy.CopyFrom(empty), S_OK);
  EXPECT_FALSE(copy.HasBitmap());
}

// ================================================================================================
// Draw

// 600 x 200 with the 16 VGA colours in a noisy pattern, through SetDIB's exact-size path.
const Bytes& PatternSource() {
  // Built once and shared by the drawing tests. The formula must stay the same as in PatternAt,
  // which gives the expected colours.
  static const Bytes dib = MakeDib8(kW, kH, std::vector<COLORREF>(kVga, kVga + 16),
                                    [](int x, int y) { return (x * 3 + y * 11 + (x ^ y)) % 16; });
  return dib;
}

COLORREF PatternAt(int x, int y) { return kVga[(x * 3 + y * 11 + (x ^ y)) % 16]; }

// On a new image the null arguments still give E_INVALIDARG, so the arguments are checked before
// the state.
TEST(StaticImageDraw, ArgumentsAndState) {
  StaticImageCore image;
  Surface s(10, 10);
  const RECT r = {0, 0, 10, 10};
  EXPECT_EQ(image.Draw(nullptr, &r, 0), E_INVALIDARG);
  EXPECT_EQ(image.Draw(s.Dc(), nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(image.Draw(s.Dc(), &r, 0), E_UNEXPECTED);
  // A payload that is not a DIB draws nothing and does not fail silently.
  const Bytes record = MakeRecord(6, Bytes(100, 0x7F));
  ULONG length = static_cast<ULONG>(record.size());
  // Load accepts the payload unseen, so only drawing finds out that it is no DIB. Its first four
  // bytes read as a header size far larger than the 100-byte block.
  ASSERT_EQ(image.Load(record.data(), &length), S_OK);
  EXPECT_EQ(image.Draw(s.Dc(), &r, 0), E_UNEXPECTED);
  EXPECT_REGION(s, 0, 0, 10, 10, kSentinel);
}

TEST(StaticImageDraw, ExactSizeCopiesUnscaled) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, PatternSource()), S_OK);
  Surface s(640, 240);
  // Exactly 600 x 200, but away from the origin, so a drawing that ignored the rectangle's left or
  // top would be noticed.
  const RECT r = {10, 20, 10 + kW, 20 + kH};
  for (DWORD flags : {0u, 1u, 2u, 3u}) {  // flags are ignored
    EXPECT_EQ(image.Draw(s.Dc(), &r, flags), S_OK);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(s.At(10 + x, 20 + y), PatternAt(x, y)) << x << ", " << y << " flags " << flags;
      }
    }
    // The four strips around the rectangle must keep the sentinel colour, so nothing may be
    // painted outside it.
    EXPECT_REGION(s, 0, 0, 640, 20, kSentinel);
    EXPECT_REGION(s, 0, 220, 640, 240, kSentinel);
    EXPECT_REGION(s, 0, 20, 10, 220, kSentinel);
    EXPECT_REGION(s, 610, 20, 640, 220, kSentinel);
  }
}

// The columns and the rows are scaled independently. The first target divides the width by 3 and
// keeps the height at 200, which puts the edge between black and red at column 100.
TEST(StaticImageDraw, OtherSizesStretchWithoutKeepingTheAspectRatio) {
  // Left half black, right half red, top 50 rows of the left half blue.
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, MakeDib24(kW, kH,
                                        [](int x, int y) {
                                          return x < 300 ? (y < 50 ? kBlue : kBlack) : kRed;
                                        })),
            S_OK);
  {
    // Square 200 x 200 at (5, 5): columns 0-99 dark, 100-199 red; blue rows 0-49.
    Surface s(210, 210);
    const RECT r = {5, 5, 205, 205};
    EXPECT_EQ(image.Draw(s.Dc(), &r, 0), S_OK);
    // The rectangle starts at 5, and the checks stop 2 pixels short of each colour edge, where
    // stretching may blur it.
    EXPECT_REGION(s, 5, 5, 5 + 98, 5 + 48, kBlue);
    EXPECT_REGION(s, 5, 5 + 52, 5 + 98, 205, kBlack);
    EXPECT_REGION(s, 5 + 102, 5, 205, 205, kRed);
    EXPECT_REGION(s, 0, 0, 210, 5, kSentinel);
    EXPECT_REGION(s, 205, 0, 210, 210, kSentinel);
  }
  {
    // Twice the size: 1200 x 400; blue rows 0-99 of columns 0-599.
    Surface s(1200, 400);
    const RECT r = {0, 0, 1200, 400};
    EXPECT_EQ(image.Draw(s.Dc(), &r, 0), S_OK);
    EXPECT_REGION(s, 0, 0, 598, 98, kBlue);
    EXPECT_REGION(s, 0, 102, 598, 400, kBlack);
    EXPECT_REGION(s, 602, 0, 1200, 400, kRed);
  }
}

// Drawing at half size has to stretch. The DC belongs to the caller, so a stretch mode changed for
// the drawing must be set back, or the caller's later stretching would change.
TEST(StaticImageDraw, StretchModeOfTheDeviceContextIsKept) {
  StaticImageCore image;
  ASSERT_EQ(SetDibFrom(image, PatternSource()), S_OK);
  Surface s(300, 100);
  SetStretchBltMode(s.Dc(), COLORONCOLOR);
  const RECT r = {0, 0, 300, 100};
  EXPECT_EQ(image.Draw(s.Dc(), &r, 0), S_OK);
  EXPECT_EQ(GetStretchBltMode(s.Dc()), COLORONCOLOR);
  // Something was painted.
  int painted = 0;
  // Adds 1 for each painted pixel of row 50. The full 300 show that the drawing really took place,
  // since an untouched DC would also have kept its mode.
  for (int x = 0; x < 300; ++x) painted += s.At(x, 50) != kSentinel;
  EXPECT_EQ(painted, 300);
}

}  // namespace
