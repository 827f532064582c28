// The safe and invalid pictures recorded at signing: what the metafile holds and the bounds it was
// recorded for.
#include "StatePicture.h"

#include "signature_test_support.h"

#include <marlin/ByteOrder.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using control_testing::BlockOf;
using control_testing::Bytes;
using control_testing::Canvas;
using control_testing::VectorImage;
using marlin::control::BuildStatePicture;
using marlin::control::MetafilePicture;
using marlin::control::PictureKind;

constexpr uint16_t kStretchDib = 0x0F43;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kCreateFont = 0x02FB;

// The parameters leave out the six bytes of size and function code, so the offsets used in the
// test count from the first byte after those.
struct Record {
  uint16_t function;
  Bytes parameters;
};

// The records of an old-style metafile, after its 18-byte header.
std::vector<Record> Records(const Bytes& bits) {
  std::vector<Record> records;
  size_t at = 18;
  // Six bytes are the least a record can have: a 32-bit size and a 16-bit function code.
  while (at + 6 <= bits.size()) {
    const uint32_t words = marlin::LoadU32LE(&bits[at]);
    const uint16_t function = marlin::LoadU16LE(&bits[at + 4]);
    // The size counts 16-bit words and includes its own six bytes, so 3 words is a record without
    // parameters. A smaller size would turn the parameter range backwards, and 0 would never
    // advance `at`. A record running past the end stops the walk, and those read before it are
    // still returned.
    if (words < 3 || at + words * 2 > bits.size()) break;
    records.push_back({function, Bytes(bits.begin() + at + 6, bits.begin() + at + words * 2)});
    at += words * 2;
  }
  return records;
}

// A window whose client area is 300 x 100 pixels.
class ControlSizedWindow {
 public:
  ControlSizedWindow() {
    RECT frame = {0, 0, 300, 100};
    // The rectangle grows outwards to take in the frame and caption, so its left and top turn
    // negative and the window's size has to be taken as differences.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowW(L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
  }
  ~ControlSizedWindow() { DestroyWindow(window_); }
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

// The client area in hundredths of a millimetre, by the window's device.
RECT ExpectedBounds(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  // Multiplying before dividing keeps the precision in whole numbers. For example, 300 pixels on a
  // device 508 mm and 1920 pixels wide give 300 * 508 * 100 / 1920 = 7937, the fraction dropped.
  const RECT bounds = {
      0, 0, client.right * GetDeviceCaps(dc, HORZSIZE) * 100 / GetDeviceCaps(dc, HORZRES),
      client.bottom * GetDeviceCaps(dc, VERTSIZE) * 100 / GetDeviceCaps(dc, VERTRES)};
  ReleaseDC(window, dc);
  return bounds;
}

struct KindCase {
  PictureKind kind;
  const char* face;
  COLORREF colour;
};

TEST(BuildStatePicture, RecordsTheSignatureAsSmallRle4BitmapWithGlyphAndCaption) {
  ControlSizedWindow window;
  ASSERT_NE(window.Get(), nullptr);
  const RECT expected = ExpectedBounds(window.Get());
  ASSERT_GT(expected.right, 0);
  // One horizontal stroke at half the height of a 100 x 50 canvas: the pen moves to the left edge
  // while up, then draws to the right edge.
  const marlin::GlobalBlock image =
      BlockOf(VectorImage(100, 50, {{0, 25, false}, {100, 25, true}}, RGB(0, 0, 0), 3));

  for (const KindCase& c : {KindCase{PictureKind::kSafe, "Arial Black", RGB(0, 0, 255)},
                            KindCase{PictureKind::kInvalid, "Webdings", RGB(255, 0, 0)}}) {
    SCOPED_TRACE(c.face);
    MetafilePicture picture(L"SafeImage");
    BuildStatePicture(window.Get(), image.Get(), c.kind, &picture);
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.Bounds().left, 0);
    EXPECT_EQ(picture.Bounds().top, 0);
    EXPECT_EQ(picture.Bounds().right, expected.right);
    EXPECT_EQ(picture.Bounds().bottom, expected.bottom);

    const Bytes blob = picture.ToBlob();
    // The metafile's bits start 16 bytes into the blob; a shorter blob would make the range below
    // invalid.
    ASSERT_GT(blob.size(), 16u);
    const std::vector<Record> records = Records(Bytes(blob.begin() + 16, blob.end()));
    int stretches = 0;
    bool glyphFont = false, glyphColour = false;
    for (const Record& r : records) {
      // In a font record the face name follows five 16-bit fields and eight single bytes, 18 bytes
      // in all. One matching font among several is enough.
      if (r.function == kCreateFont && r.parameters.size() > 18)
        glyphFont |= std::string(reinterpret_cast<const char*>(&r.parameters[18])) == c.face;
      // A COLORREF has red in its lowest byte, so blue is stored as 0x00FF0000.
      if (r.function == kSetTextColor && r.parameters.size() >= 4)
        glyphColour |= marlin::LoadU32LE(&r.parameters[0]) == c.colour;
      if (r.function != kStretchDib) continue;
      ++stretches;
      // rop, usage, source height, width, y, x, destination height, width, y, x, then the DIB.
      ASSERT_GE(r.parameters.size(), 22u + 40u);
      // The fields before the DIB take 4 + 9 * 2 = 22 bytes, which puts the destination height at
      // 4 + 5 * 2 = 14.
      const uint8_t* p = r.parameters.data();
      EXPECT_EQ(marlin::LoadU16LE(p + 14), expected.bottom);
      EXPECT_EQ(marlin::LoadU16LE(p + 16), expected.right);
      EXPECT_EQ(marlin::LoadU16LE(p + 18), 0);
      EXPECT_EQ(marlin::LoadU16LE(p + 20), 0);
      const uint8_t* header = p + 22;
      EXPECT_EQ(marlin::LoadU32LE(header + 4), 150u);
      EXPECT_EQ(marlin::LoadU32LE(header + 8), 50u);
      EXPECT_EQ(marlin::LoadU16LE(header + 14), 4);
      EXPECT_EQ(marlin::LoadU32LE(header + 16), static_cast<uint32_t>(BI_RLE4));

      // The bitmap holds the signature: drawn 1:1, the stroke across its middle is dark.
      Canvas canvas(150, 50);
      const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
      // The pixels follow the 40-byte header and a full 4-bit colour table of 16 four-byte
      // entries.
      const uint8_t* bits = header + 40 + 16 * 4;
      StretchDIBits(canvas.Dc(), 0, 0, 150, 50, 0, 0, 150, 50, bits, info, DIB_RGB_COLORS, SRCCOPY);
      EXPECT_FALSE(canvas.White(75, 25));
      EXPECT_TRUE(canvas.White(75, 5));
    }
    // The bitmap checks run only inside the loop, so without this count a metafile with no bitmap
    // would pass them unnoticed.
    EXPECT_EQ(stretches, 1);
    EXPECT_TRUE(glyphFont);
    EXPECT_TRUE(glyphColour);
  }
}

TEST(BuildStatePicture, WithoutAWindowThePictureStaysAsItWas) {
  MetafilePicture picture(L"SafeImage");
  BuildStatePicture(nullptr, nullptr, PictureKind::kSafe, &picture);
  EXPECT_TRUE(picture.Empty());
}

}  // namespace
