// VecImageCore: point codes, the persisted form byte for byte, bounded loading, adding
// points, capture and normalisation, properties, and drawing checked pixel by pixel.
#include "VecImageCore.h"

#include "ByteBuilder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using marlin_testing::Bytes;
using marlin_testing::PutU16;
using marlin_testing::PutU32;
using vek::VecImageCore;

// The stored form of pen down. Input may use a nonzero flag such as 1, 7 or -1; the image keeps
// 0x8000 for it.
constexpr LONG kDown = 0x8000;

// Compares the flag by value, so a point with down = 1 is not the same as one with kDown. Expected
// points must use the stored form.
bool Same(const VekPenPoint& a, const VekPenPoint& b) {
  return a.x == b.x && a.y == b.y && a.down == b.down;
}

// The sizes are compared first because std::equal reads as many elements from b as a has.
bool Same(const std::vector<VekPenPoint>& a, const std::vector<VekPenPoint>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const VekPenPoint& p, const VekPenPoint& q) { return Same(p, q); });
}

// Text for failure messages. It shows the flag only as up or down, so two points that differ just
// in its raw value look alike here.
std::string Describe(const std::vector<VekPenPoint>& points) {
  std::string s;
  for (const VekPenPoint& p : points) {
    s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.down ? ",down) " : ",up) ");
  }
  return s;
}

std::vector<VekPenPoint> PointsOf(const VecImageCore& core) {
  std::vector<VekPenPoint> out;
  for (ULONG i = 0; i < core.PointCount(); ++i) out.push_back(core.PointAt(i));
  return out;
}

// Takes the expected points as variadic arguments because the commas in a braced list would
// otherwise split it. The do-while makes the macro a single statement.
#define EXPECT_POINTS(core, ...)                                                       \
  do {                                                                                 \
    const std::vector<VekPenPoint> expected_ = __VA_ARGS__;                            \
    const std::vector<VekPenPoint> actual_ = PointsOf(core);                           \
    EXPECT_TRUE(Same(actual_, expected_))                                              \
        << "actual:   " << Describe(actual_) << "\nexpected: " << Describe(expected_); \
  } while (0)

// A ready image of the given extent and resolution, pen (colour, width).
void Prepare(VecImageCore& core, LONG extentW, LONG extentH, LONG resX = 1, LONG resY = 1,
             LONG colour = 0, LONG width = 100) {
  // Setting an extent or a resolution is what makes an image ready; without it Save, Draw, Clear
  // and most getters return E_UNEXPECTED. The default resolution 1 with width 100 gives a pen of
  // one image unit.
  const LONG pen[2] = {colour, width};
  const LONG extent[2] = {extentW, extentH};
  const LONG resolution[2] = {resX, resY};
  ASSERT_EQ(core.SetProperties(pen, extent, resolution), S_OK);
}

// For points that must all fit. AddPoints lowers the count to the number it took and returns
// S_FALSE at the point limit, so either check catches a partial add.
void Add(VecImageCore& core, std::vector<VekPenPoint> points) {
  ULONG count = static_cast<ULONG>(points.size());
  ASSERT_EQ(core.AddPoints(points.data(), &count), S_OK);
  ASSERT_EQ(count, points.size());
}

// Allocates the upper bound and trims to the length Save reports. It uses EXPECT because the
// ASSERT macros can only stand in a function returning void.
Bytes SaveOf(const VecImageCore& core) {
  ULONG max = 0;
  EXPECT_EQ(core.GetSizeMax(&max), S_OK);
  Bytes out(max);
  ULONG length = 0;
  EXPECT_EQ(core.Save(out.data(), &length), S_OK);
  out.resize(length);
  return out;
}

// A persisted record written out by hand: header with junk in the reserved bytes (never read), the
// vector fields, then `codes`. The payload length is right unless the test changes it.
Bytes Record(uint16_t extentW, uint16_t extentH, uint16_t resX, uint16_t resY, uint8_t widthByte,
             uint8_t blue, uint8_t green, uint8_t red, uint16_t sizeW, uint16_t sizeH,
             uint32_t countField, const Bytes& codes, uint16_t kind = 1) {
  // Offsets of the result: kind at 0, reserved bytes 2 to 19, extent 20, resolution 24, payload
  // length 28, pen width 32, blue, green and red 33 to 35, size 36, count 40, codes from 44. The
  // count field is the number of points plus one.
  Bytes b;
  PutU16(b, kind);
  b.insert(b.end(), 18, 0xEE);
  PutU16(b, extentW);
  PutU16(b, extentH);
  PutU16(b, resX);
  PutU16(b, resY);
  // The payload starts at offset 32, so 12 bytes of pen, size and count come before the codes.
  PutU32(b, static_cast<uint32_t>(12 + codes.size()));
  b.push_back(widthByte);
  b.push_back(blue);
  b.push_back(green);
  b.push_back(red);
  PutU16(b, sizeW);
  PutU16(b, sizeH);
  PutU32(b, countField);
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

// --- point codes --------------------------------------------------------------------------------

struct CodeCase {
  // One step from a previous point to a new one and the bytes that stand for it. The bytes hold
  // the difference, so the same code can serve many pairs of points.
  const char* name;
  int prevX, prevY, x, y;
  bool down;
  Bytes code;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

// Written out by hand from the point-code table. Boundaries: pen down 3/4, 63/64, 1023/1024,
// 4095/4096; pen up 15/16, 255/256, 4095/4096.
const CodeCase kCodes[] = {
    {"DownPlus3Minus2", 10, 10, 13, 8, true, {0x9E}},
    {"DownZero", 7, 7, 7, 7, true, {0x80}},
    {"Down3", 0, 0, 3, 3, true, {0x8F}},
    {"DownMinus1XPlus1Y", 10, 10, 9, 11, true, {0xA5}},
    {"Down4", 0, 0, 4, 0, true, {0x40, 0x40}},
    {"Down63", 0, 0, 63, 63, true, {0x4F, 0xFF}},
    {"DownMinus47Plus17", 100, 100, 53, 117, true, {0x69, 0xF1}},
    {"Down64", 0, 0, 64, 0, true, {0xC0, 0x40, 0x00}},
    {"Down1023", 0, 0, 0, 1023, true, {0xC3, 0x00, 0xFF}},
    {"DownMinus500Minus300", 1000, 1000, 500, 700, true, {0xF5, 0xF4, 0x2C}},
    {"Down1024", 0, 0, 0, 1024, true, {0x05, 0x04, 0x00, 0x00}},
    {"Down2000x3000", 0, 0, 2000, 3000, true, {0x05, 0x7B, 0xD0, 0xB8}},
    {"Down4095", 0, 0, 4095, 0, true, {0x05, 0xF0, 0xFF, 0x00}},
    {"Down4096", 0, 0, 4096, 0, true, {0x07, 0x10, 0x00, 0x00, 0x00}},
    {"Down32767", 0, 0, 32767, 32767, true, {0x07, 0x7F, 0xFF, 0x7F, 0xFF}},
    {"UpZero", 5, 5, 5, 5, false, {0x00, 0x00}},
    {"Up15", 0, 0, 15, 15, false, {0x00, 0xFF}},
    {"Up1", 0, 0, 1, 0, false, {0x00, 0x10}},
    {"Up16", 0, 0, 16, 0, false, {0x02, 0x10, 0x00}},
    {"Up255", 0, 0, 0, 255, false, {0x02, 0x00, 0xFF}},
    {"Up256", 0, 0, 256, 0, false, {0x04, 0x10, 0x00, 0x00}},
    {"Up4095", 0, 0, 0, 4095, false, {0x04, 0x0F, 0x00, 0xFF}},
    {"Up4096", 0, 0, 0, 4096, false, {0x06, 0x00, 0x00, 0x10, 0x00}},
    {"UpMinus30000Minus20000", 30000, 20000, 0, 0, false, {0x36, 0x75, 0x30, 0x4E, 0x20}},
    // y spans 16 bits: +40000 is coded as -25536, which the reader's wraparound turns back.
    {"DownYLongWayRound", 0, 0, 0, 40000, true, {0x17, 0x00, 0x00, 0x63, 0xC0}},
};

// In bits 0x9E is 10 0 1 11 10: a one-byte pen-down code, x positive, y negative, distances 3 and
// 2, which leads from (10, 10) to (13, 8). Longer codes keep the signs in the same two bits. For
// 0x69 0xF1 the low half of the first byte holds the upper two bits of 47 and 17, and the second
// byte their lower four bits each.
class PointCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PointCode, EncodesToTheTableBytes) {
  const CodeCase& c = GetParam();
  // Five bytes is the longest code. The 0xCC filling makes a reported length longer than what was
  // written show up as wrong bytes.
  uint8_t out[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
  const size_t n = vek::EncodePointCode(c.prevX, c.prevY, c.x, c.y, c.down, out);
  EXPECT_EQ(Bytes(out, out + n), c.code);
}

TEST_P(PointCode, DecodesToTheNewPoint) {
  const CodeCase& c = GetParam();
  Bytes stream = c.code;
  stream.push_back(0x55);  // the next code: left alone
  marlin::ByteReader reader(stream.data(), stream.size());
  // Start values that no case expects, with the flag reversed, so an output the decoder leaves
  // unset fails the test.
  int x = -1, y = -1;
  bool down = !c.down;
  ASSERT_TRUE(vek::DecodePointCode(reader, c.prevX, c.prevY, &x, &y, &down));
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(down, c.down);
  EXPECT_EQ(reader.Offset(), c.code.size());
}

// A reader of `cut` bytes stops inside the code. The failed call must leave the offset at 0 and
// not half way through, whatever the point where the bytes ran out.
TEST_P(PointCode, CutShortFailsWithoutMoving) {
  const CodeCase& c = GetParam();
  for (size_t cut = 0; cut < c.code.size(); ++cut) {
    marlin::ByteReader reader(c.code.data(), cut);
    int x = -1, y = -1;
    bool down = false;
    EXPECT_FALSE(vek::DecodePointCode(reader, c.prevX, c.prevY, &x, &y, &down)) << "cut " << cut;
    EXPECT_EQ(reader.Offset(), 0u);
  }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(VecImage, PointCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes only a reader meets: 16-bit wraparound and the bits written as 0 and ignored.
const CodeCase kDecodeOnly[] = {
    {"XWrapsBelowZero", 0, 0, 65535, 0, true, {0xA4}},
    {"YWrapsAbove65535", 3, 65535, 3, 0, true, {0x81}},
    {"XWrapsAbove65535", 65530, 0, 4, 0, false, {0x00, 0xA0}},
    {"Bit3OfThe00FamilyIgnored", 0, 0, 16, 0, false, {0x0A, 0x10, 0x00}},
    {"Bit7OfBytes1And3Ignored", 0, 0, 4096, 5, true, {0x07, 0x90, 0x00, 0x80, 0x05}},
};

// Kept apart from PointCode because these cases are checked in one direction only. Coordinates
// wrap at 16 bits: code 0x00 0xA0 adds 10 to x, and 65530 + 10 - 65536 gives 4.
class PointCodeDecodeOnly : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PointCodeDecodeOnly, Decodes) {
  const CodeCase& c = GetParam();
  marlin::ByteReader reader(c.code.data(), c.code.size());
  int x = -1, y = -1;
  bool down = !c.down;
  ASSERT_TRUE(vek::DecodePointCode(reader, c.prevX, c.prevY, &x, &y, &down));
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(down, c.down);
  EXPECT_EQ(reader.Remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(VecImage, PointCodeDecodeOnly, ::testing::ValuesIn(kDecodeOnly),
                         [](const auto& info) { return std::string(info.param.name); });

// --- pen width conversions
// -------------------------------------------------------------------------

struct PenWidthCase {
  // Resolution is in dots per millimetre and width in hundredths of a millimetre, so width 100 at
  // resolution 10, 10 is ten dots.
  LONG resX, resY, width;
  int imageUnits;     // ceil(ceil((rx + ry) / 2) * width / 100), at least 1
  uint8_t persisted;  // trunc((rx + ry) / 2 * width / 100), 1 to 255
};

const PenWidthCase kPenWidths[] = {
    {3, 3, 50, 2, 1},    {1, 1, 100, 1, 1}, {0, 0, 50, 1, 1},      {3, 4, 50, 2, 1},
    {8, 8, 200, 16, 16}, {1, 1, 150, 2, 1}, {10, 11, 100, 11, 10}, {100, 100, 1000, 1000, 255},
    {4, 4, 0, 1, 1},     {4, 4, -50, 1, 1}, {5, 6, 200, 12, 11},
};

// These cases have no name field, so the printed inputs are what identifies a failing one.
void PrintTo(const PenWidthCase& c, std::ostream* os) {
  *os << "resolution " << c.resX << "," << c.resY << " width " << c.width;
}

class PenWidth : public ::testing::TestWithParam<PenWidthCase> {};

// The two conversions round in opposite directions. For resolution 3, 4 and width 50 the drawn
// width is ceil(3.5) * 50 / 100 = 2, while the saved byte is 3.5 * 50 / 100 = 1.75 cut to 1. Zero
// and negative widths give 1 in both, and the byte stops at 255.
TEST_P(PenWidth, InImageUnitsAndPersisted) {
  const PenWidthCase& c = GetParam();
  EXPECT_EQ(vek::PenWidthInImageUnits(c.resX, c.resY, c.width), c.imageUnits);
  EXPECT_EQ(vek::PersistedPenWidth(c.resX, c.resY, c.width), c.persisted);
}

INSTANTIATE_TEST_SUITE_P(VecImage, PenWidth, ::testing::ValuesIn(kPenWidths));

// The expected widths are byte * 100 divided by the mean resolution, rounded up and at least 10.
// Byte 7 at resolution 3, 4 gives 700 / 3.5 = 200; byte 1 at 20, 20 gives 5 and is raised to 10. A
// resolution of 0, 0 also gives 10.
TEST(VecImagePenWidth, LoadedFromTheByte) {
  struct {
    uint8_t byte;
    LONG resX, resY, width;
  } const cases[] = {
      {1, 3, 3, 34},      {16, 8, 8, 200}, {5, 0, 0, 10}, {0, 4, 4, 10},
      {255, 1, 0, 51000}, {1, 20, 20, 10}, {3, 4, 4, 75}, {7, 3, 4, 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vek::LoadedPenWidth(c.byte, c.resX, c.resY), c.width)
        << "byte " << int(c.byte) << " resolution " << c.resX << "," << c.resY;
  }
}

// The byte cannot hold the exact width: 3 * 50 / 100 = 1.5 is cut to 1, and loading turns it into
// 100 / 3, rounded up to 34. A maintainer must not expect a pen width to survive saving unchanged.
TEST(VecImagePenWidth, Width50AtResolution3SavesByte1AndLoadsAs34) {
  VecImageCore core;
  Prepare(core, 100, 100, 3, 3, 0, 50);
  Add(core, {{1, 1, 0}, {2, 2, 1}});
  const Bytes saved = SaveOf(core);
  // Guards the index below, since a refused Save would leave an empty buffer.
  ASSERT_GE(saved.size(), 44u);
  EXPECT_EQ(saved[32], 1);

  VecImageCore loaded;
  ULONG length = static_cast<ULONG>(saved.size());
  ASSERT_EQ(loaded.Load(saved.data(), &length), S_OK);
  LONG pen[2] = {-1, -1};
  ASSERT_EQ(loaded.GetPen(pen), S_OK);
  EXPECT_EQ(pen[0], 0);
  EXPECT_EQ(pen[1], 34);
}

// --- persisted form ------------------------------------------------------------------------------

TEST(VecImagePersist, SaveWritesTheFormByteForByte) {
  VecImageCore core;
  Prepare(core, 5000, 3000, 8, 8, 0x00123456, 200);
  // Each point is coded relative to the one before it, the first relative to (0, 0). The steps are
  // chosen so that codes of one to five bytes all occur.
  Add(core, {{10, 20, 0},
             {13, 18, 1},
             {60, 18, 1},
             {60, 1100, 1},
             {4060, 1100, 0},
             {500, 300, 1},
             {4999, 300, 1},
             {4998, 301, 1}});
  // The size field is the largest x and the largest y, which may come from different points: 4999
  // and 1100 here. The y step of 1082 is 0x43A, so its code has the nibbles 0 and 4 in the second
  // byte and then 0x00 and 0x3A.
  const Bytes expected = {
      0x01, 0x00,                                                           // kind 1
      0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // reserved
      0x88, 0x13, 0xB8, 0x0B,                                               // extent 5000 x 3000
      0x08, 0x00, 0x08, 0x00,                                               // resolution 8, 8
      0x24, 0x00, 0x00, 0x00,                                               // payload 68 - 32
      0x10,                                                                 // pen width 16 dots
      0x12, 0x34, 0x56,                                                     // blue, green, red
      0x87, 0x13, 0x4C, 0x04,                                               // size 4999 x 1100
      0x09, 0x00, 0x00, 0x00,                                               // 8 points + 1
      0x02, 0x0A, 0x14,                                                     // up (+10, +20)
      0x9E,                                                                 // down (+3, -2)
      0x48, 0xF0,                                                           // down (+47, 0)
      0x05, 0x04, 0x00, 0x3A,                                               // down (0, +1082)
      0x04, 0xF0, 0xA0, 0x00,                                               // up (+4000, 0)
      0x35, 0xD3, 0xE8, 0x20,                                               // down (-3560, -800)
      0x07, 0x11, 0x93, 0x00, 0x00,                                         // down (+4499, 0)
      0xA5,                                                                 // down (-1, +1)
  };
  EXPECT_EQ(SaveOf(core), expected);

  ULONG max = 0;
  ASSERT_EQ(core.GetSizeMax(&max), S_OK);
  // The bound assumes five bytes for each point and gives 84, while this image needs 68.
  EXPECT_EQ(max, 44u + 5u * 8u);
}

TEST(VecImagePersist, LoadReadsAHandBuiltRecord) {
  // The count field 5 announces four points. Their seven code bytes make a record of 51 bytes.
  const Bytes record = Record(300, 200, 8, 8, 16, 0x12, 0x34, 0x56, 20, 30, 5,
                              {0x00, 0x5A,    // up (+5, +10)
                               0x9E,          // down (+3, -2)
                               0x40, 0xC0,    // down (+12, 0)
                               0x41, 0x06});  // down (0, +22)
  VecImageCore core;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(core.Load(record.data(), &length), S_OK);
  // The reported length is computed from the count field, not from the bytes read: 64 here,
  // although the block holds 51. Callers cannot use it as the position of the data that follows.
  EXPECT_EQ(length, 44u + 4u * 5u) << "44 + 4 x the count field";
  EXPECT_POINTS(core, {{5, 10, 0}, {8, 8, kDown}, {20, 8, kDown}, {20, 30, kDown}});

  LONG pair[2];
  ASSERT_EQ(core.GetExtent(pair), S_OK);
  EXPECT_EQ(pair[0], 300);
  EXPECT_EQ(pair[1], 200);
  ASSERT_EQ(core.GetResolution(pair), S_OK);
  EXPECT_EQ(pair[0], 8);
  EXPECT_EQ(pair[1], 8);
  ASSERT_EQ(core.GetSize(pair), S_OK);
  EXPECT_EQ(pair[0], 20);
  EXPECT_EQ(pair[1], 30);
  ASSERT_EQ(core.GetPen(pair), S_OK);
  EXPECT_EQ(pair[0], 0x123456);
  // Byte 16 at resolution 8, 8 is 1600 / 8 = 200.
  EXPECT_EQ(pair[1], 200);
  ULONG count = 0;
  ASSERT_EQ(core.GetPointCount(&count), S_OK);
  EXPECT_EQ(count, 4u);
}

TEST(VecImagePersist, LoadIgnoresBytesAfterTheCodesAndLargeExtentsReadUnsigned) {
  // 0xFFFF, 0x8000 and 0xFFFE would be negative as signed 16-bit numbers. The count field 2 asks
  // for one point, so reading stops after 0x80 and the three bytes appended below are not decoded.
  Bytes record = Record(0xFFFF, 0x8000, 0xFFFE, 2, 1, 0, 0, 0, 0, 0, 2, {0x80});
  record.insert(record.end(), {0xFF, 0xFF, 0xFF});
  VecImageCore core;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(core.Load(record.data(), &length), S_OK);
  LONG pair[2];
  ASSERT_EQ(core.GetExtent(pair), S_OK);
  EXPECT_EQ(pair[0], 65535);
  EXPECT_EQ(pair[1], 32768);
  ASSERT_EQ(core.GetResolution(pair), S_OK);
  EXPECT_EQ(pair[0], 65534);
  EXPECT_POINTS(core, {{0, 0, kDown}});
}

struct LoadCase {
  const char* name;
  // The size stored in the record, which decides the points that are kept. It is separate from the
  // extent, which LoadRecord fixes at 100 x 100.
  uint16_t sizeW, sizeH;
  uint32_t countField;
  Bytes codes;
  std::vector<VekPenPoint> points;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// In the first case 0x00 0x55 gives (5, 5), 0x40 0x80 adds 8 to x and gives (13, 5), and 0xAD adds
// (-3, +1) and gives (10, 6). Dropping the middle point from the running position would put the
// last one at (2, 6).
const LoadCase kLoadCases[] = {
    // (13, 5) lies outside the 10 x 10 size and is skipped, yet (10, 6) is coded relative to it.
    {"SkippedPointStaysTheReference",
     10,
     10,
     4,
     {0x00, 0x55, 0x40, 0x80, 0xAD},
     {{5, 5, 0}, {10, 6, kDown}}},
    // x wraps to 65535 (skipped), then +2 wraps to 1 (kept).
    {"WrappedPointSkippedThenWrapsBack", 10, 10, 3, {0xA4, 0x88}, {{1, 0, kDown}}},
    // (3, 3), (4, 3), (4, 4) kept; (5, 4) is just past the right edge.
    {"PointsOnTheRightAndBottomEdgeKept",
     4,
     4,
     5,
     {0x8F, 0x84, 0x81, 0x84},
     {{3, 3, kDown}, {4, 3, kDown}, {4, 4, kDown}}},
    {"CountFieldOneMeansNoPoints", 10, 10, 1, {}, {}},
    {"NoPointsCodesAfterwardsIgnored", 10, 10, 1, {0x80, 0x80}, {}},
};

class LoadRecord : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadRecord, KeepsThePointsInsideTheSize) {
  const LoadCase& c = GetParam();
  // The extent is far larger than the size in each case, so a missing point can only be due to the
  // size. Points lying exactly on the size's right or bottom edge are kept.
  const Bytes record = Record(100, 100, 4, 4, 2, 0, 0, 0, c.sizeW, c.sizeH, c.countField, c.codes);
  VecImageCore core;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(core.Load(record.data(), &length), S_OK);
  // Follows the count field even when some of the points were skipped.
  EXPECT_EQ(length, 44u + 4u * c.countField);
  EXPECT_POINTS(core, c.points);
}

INSTANTIATE_TEST_SUITE_P(VecImage, LoadRecord, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The saved record of the byte-for-byte test: every cut inside its codes must fail.
Bytes SmallRecord() {
  // Ten code bytes for (5, 10), (8, 8), (20, 8) and (20, 30), 54 bytes in all. The first and last
  // codes are longer than their distances need, which gives more places to cut and shows that the
  // reader accepts them.
  return Record(300, 200, 8, 8, 16, 0x12, 0x34, 0x56, 20, 30, 5,
                {0x02, 0x05, 0x0A, 0x9E, 0x40, 0xC0, 0x05, 0x00, 0x00, 0x16});
}

TEST(VecImageLoad, EveryCutInsideTheCodesIsRefused) {
  const Bytes full = SmallRecord();
  {
    VecImageCore core;
    ULONG length = static_cast<ULONG>(full.size());
    ASSERT_EQ(core.Load(full.data(), &length), S_OK) << "the uncut record loads";
  }
  // The cuts run from 44, a whole header without codes, to one byte before the end. The count
  // field still promises four points each time, so the codes run out early.
  for (size_t cut = 44; cut < full.size(); ++cut) {
    // Exactly `cut` bytes in a block of their own, so reading one more would be out of bounds.
    std::vector<BYTE> block(full.begin(), full.begin() + cut);
    VecImageCore core;
    ULONG length = static_cast<ULONG>(cut);
    EXPECT_EQ(core.Load(block.data(), &length), E_INVALIDARG) << "cut at " << cut;
    EXPECT_EQ(length, 0u);
    // Points decoded before the cut are thrown away too; a failed load does not leave part of a
    // signature behind.
    EXPECT_EQ(core.PointCount(), 0u) << "cut at " << cut;
    ULONG count = 99;
    EXPECT_EQ(core.GetPointCount(&count), E_UNEXPECTED) << "ready flag stays clear";
  }
}

// With only the last byte gone, three points decode before the failure. The points are dropped,
// but the pen and extent already taken from the header remain.
TEST(VecImageLoad, HeaderFieldsReadBeforeADecodingFailureStay) {
  const Bytes full = SmallRecord();
  VecImageCore core;
  ULONG length = static_cast<ULONG>(full.size() - 1);
  ASSERT_EQ(core.Load(full.data(), &length), E_INVALIDARG);
  LONG pen[2];
  ASSERT_EQ(core.GetPen(pen), S_OK);
  EXPECT_EQ(pen[0], 0x123456);
  EXPECT_EQ(pen[1], 200);
  // The extent survived too: it is what admits this point.
  const LONG nothing[2] = {0, 0};
  // Setting only the resolution raises the ready flag without touching the extent, so the next
  // call can show what the extent is. (299, 199) is the last point inside 300 x 200.
  EXPECT_EQ(core.SetProperties(nullptr, nullptr, nothing), S_OK);
  VekPenPoint inside{299, 199, 0};
  EXPECT_EQ(core.AddPoints(&inside, nullptr), S_OK);
}

TEST(VecImageLoad, ShortBlocksAndOtherKindsAreRefused) {
  const Bytes full = SmallRecord();
  for (ULONG cut : {0u, 1u, 32u, 43u}) {
    VecImageCore core;
    // With fewer than 44 bytes the call fails before it writes the length. From 44 bytes on a
    // failed load sets it to 0, as the kind 6 record shows.
    ULONG length = cut;
    EXPECT_EQ(core.Load(full.data(), &length), E_INVALIDARG) << cut;
    EXPECT_EQ(length, cut) << "below 44 bytes *length is left alone";
  }
  Bytes kind6 = full;
  kind6[0] = 6;
  VecImageCore core;
  ULONG length = static_cast<ULONG>(kind6.size());
  EXPECT_EQ(core.Load(kind6.data(), &length), E_INVALIDARG);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(core.PointCount(), 0u);
}

TEST(VecImageLoad, CountFieldZeroOrMoreThan2048PointsAreRefused) {
  {
    // The field is the number of points plus one, so 0 stands for no possible count. The two codes
    // after it make sure the refusal is not due to missing bytes.
    const Bytes record = Record(100, 100, 4, 4, 2, 0, 0, 0, 0, 0, 0, {0x80, 0x80});
    VecImageCore core;
    ULONG length = static_cast<ULONG>(record.size());
    EXPECT_EQ(core.Load(record.data(), &length), E_INVALIDARG);
  }
  // 2048 points, count field 2049, is the largest record accepted. Each 0x80 is a whole code that
  // repeats the previous point, so the codes are complete in both rounds and only the count
  // differs.
  for (uint32_t points : {2048u, 2049u}) {
    const Bytes record = Record(100, 100, 4, 4, 2, 0, 0, 0, 0, 0, points + 1, Bytes(points, 0x80));
    VecImageCore core;
    ULONG length = static_cast<ULONG>(record.size());
    EXPECT_EQ(core.Load(record.data(), &length), points <= 2048 ? S_OK : E_INVALIDARG) << points;
    EXPECT_EQ(core.PointCount(), points <= 2048 ? points : 0u);
  }
}

TEST(VecImageLoad, NullArgumentsAreRefused) {
  const Bytes full = SmallRecord();
  VecImageCore core;
  ULONG length = static_cast<ULONG>(full.size());
  EXPECT_EQ(core.Load(nullptr, &length), E_POINTER);
  EXPECT_EQ(core.Load(full.data(), nullptr), E_POINTER);
  // A refused null argument leaves the length as the caller set it.
  EXPECT_EQ(length, full.size());
}

TEST(VecImageLoad, AReadyImageIsResetFirst) {
  VecImageCore core;
  Prepare(core, 100, 100, 5, 5, 0xFF, 70);
  Add(core, {{1, 1, 0}, {2, 2, 1}});
  const Bytes full = SmallRecord();
  // Too short to load, yet the old content is gone afterwards: points, ready flag and pen are back
  // at their initial values. Load resets first and checks the block later, so a failed call does
  // not preserve the previous image.
  ULONG length = 43;
  EXPECT_EQ(core.Load(full.data(), &length), E_INVALIDARG);
  EXPECT_EQ(core.PointCount(), 0u);
  LONG pair[2];
  EXPECT_EQ(core.GetSize(pair), E_UNEXPECTED);
  ASSERT_EQ(core.GetPen(pair), S_OK);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 50);
}

// --- Save bounds --------------------------------------------------------------------------------

struct SaveBoundCase {
  const char* name;
  LONG extentW, extentH;
  // A function and not a vector, so the points are built when the test runs. The extent has to be
  // larger than the largest coordinate, as AddPoints refuses a point on the limit itself.
  std::vector<VekPenPoint> (*points)();
};

void PrintTo(const SaveBoundCase& c, std::ostream* os) { *os << c.name; }

// x jumps by 29999 at each step, more than the 4095 a four-byte code can hold, so all points after
// the first take five bytes. The first takes two, and the image needs 44 + 2 + 2047 * 5 = 10281 of
// the 10284 bytes allowed. The flags run from 0 to 4 to include nonzero values other than 1.
std::vector<VekPenPoint> ZigZag30000() {
  std::vector<VekPenPoint> p;
  for (LONG i = 0; i < 2048; ++i) p.push_back({(i % 2) ? 29999 : 0, (i % 3) ? 29999 : 0, i % 5});
  return p;
}

// x changes by 7919 or, after the modulo, by -24849, so the moves between points need the
// five-byte form with the pen up. The products stay below the 32-bit limit.
std::vector<VekPenPoint> FarApartUpMoves() {
  std::vector<VekPenPoint> p;
  for (LONG i = 0; i < 2048; ++i) p.push_back({(i * 7919) % 32768, (i * 104729) % 40000, 0});
  return p;
}

std::vector<VekPenPoint> RandomWalk() {
  std::vector<VekPenPoint> p;
  unsigned seed = 12345;
  for (LONG i = 0; i < 2048; ++i) {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same points in each
    // run. The points jump all over the extent with both pen states and so mix code lengths.
    seed = seed * 1103515245u + 12345u;
    p.push_back({static_cast<LONG>((seed >> 8) % 5000), static_cast<LONG>((seed >> 4) % 3000),
                 static_cast<LONG>(seed & 1)});
  }
  return p;
}

// The opposite extreme: after three bytes to reach (100, 100), each step fits in one byte. The
// save takes 44 + 3 + 2047 = 2094 bytes, far below the bound.
std::vector<VekPenPoint> SmallSteps() {
  std::vector<VekPenPoint> p;
  for (LONG i = 0; i < 2048; ++i) p.push_back({100 + (i % 3), 100 + (i % 2), 1});
  return p;
}

// y differences above 32767: coded the short way round and brought back by the wraparound.
std::vector<VekPenPoint> TallJumps() {
  // The step from y = 1 to 39999 is +39998, which is coded as 39998 - 65536 = -25538; adding that
  // modulo 65536 gives 39999 again.
  std::vector<VekPenPoint> p;
  for (LONG i = 0; i < 100; ++i) p.push_back({i, (i % 2) ? 39999 : 1, 1});
  return p;
}

std::vector<VekPenPoint> NoPoints() { return {}; }

const SaveBoundCase kSaveBounds[] = {
    {"ZigZagAcross30000", 30000, 30000, ZigZag30000},
    {"FarApartUpMoves", 32768, 40000, FarApartUpMoves},
    {"RandomWalk", 5000, 3000, RandomWalk},
    {"SmallSteps", 200, 200, SmallSteps},
    {"TallJumps", 100, 40000, TallJumps},
    {"NoPoints", 200, 200, NoPoints},
};

class SaveBound : public ::testing::TestWithParam<SaveBoundCase> {};

TEST_P(SaveBound, SaveStaysWithinGetSizeMaxAndRoundTrips) {
  const SaveBoundCase& c = GetParam();
  VecImageCore core;
  Prepare(core, c.extentW, c.extentH);
  const std::vector<VekPenPoint> points = c.points();
  // An empty vector may have a null data(), so nothing is added in that case and the image is
  // saved as Prepare left it.
  if (!points.empty()) Add(core, points);

  ULONG max = 0;
  ASSERT_EQ(core.GetSizeMax(&max), S_OK);
  EXPECT_EQ(max, 44u + 5u * points.size());
  constexpr size_t kGuard = 64;
  // The 64 bytes past the bound catch a write beyond the promised maximum. The loop below starts
  // at the reported length, so it also catches bytes written between that length and the bound.
  std::vector<BYTE> buffer(max + kGuard, 0xCD);
  ULONG length = 0;
  ASSERT_EQ(core.Save(buffer.data(), &length), S_OK);
  EXPECT_LE(length, max);
  for (size_t i = length; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], 0xCD) << "byte " << i << " written beyond the " << length << " reported";
  }
  // The payload length at offset 28 leaves out the 32 bytes before the payload.
  EXPECT_EQ(marlin::LoadU32LE(&buffer[28]), length - 32);

  VecImageCore loaded;
  ULONG loadLength = length;
  ASSERT_EQ(loaded.Load(buffer.data(), &loadLength), S_OK);
  std::vector<VekPenPoint> expected;
  // Loading gives back the stored flag, so the nonzero inputs are turned into kDown before the
  // comparison.
  for (const VekPenPoint& p : points) expected.push_back({p.x, p.y, p.down ? kDown : 0});
  EXPECT_TRUE(Same(PointsOf(loaded), expected)) << "round trip";
}

INSTANTIATE_TEST_SUITE_P(VecImage, SaveBound, ::testing::ValuesIn(kSaveBounds),
                         [](const auto& info) { return std::string(info.param.name); });

// Pointers are checked before readiness: a new image answers null with E_POINTER, not
// E_UNEXPECTED. Once the length pointer itself is valid, a failing Save sets the length to 0.
TEST(VecImageSave, ArgumentsAndReadiness) {
  VecImageCore core;
  BYTE buffer[64];
  ULONG length = 77;
  EXPECT_EQ(core.Save(buffer, nullptr), E_POINTER);
  EXPECT_EQ(core.Save(nullptr, &length), E_POINTER);
  EXPECT_EQ(length, 0u);
  length = 77;
  EXPECT_EQ(core.Save(buffer, &length), E_UNEXPECTED);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(core.GetSizeMax(nullptr), E_POINTER);
  EXPECT_EQ(core.GetSizeMax(&length), E_UNEXPECTED);

  Prepare(core, 10, 10);
  ASSERT_EQ(core.Save(buffer, &length), S_OK);
  // A ready image without points is a full header and nothing more: count field 1 and payload 12.
  EXPECT_EQ(length, 44u);
  EXPECT_EQ(marlin::LoadU32LE(&buffer[40]), 1u);
  EXPECT_EQ(marlin::LoadU32LE(&buffer[28]), 12u);
}

// --- adding points
// --------------------------------------------------------------------------------

struct OnePointCase {
  const char* name;
  LONG x, y;
  // The extent is exclusive: with 200 x 100 the last column is 199 and the last row 99. This
  // differs from Load, which keeps points on the edge of the size.
  HRESULT result;
};

void PrintTo(const OnePointCase& c, std::ostream* os) { *os << c.name; }

const OnePointCase kOnePoint[] = {
    {"Origin", 0, 0, S_OK},
    {"WidthMinus1", 199, 50, S_OK},
    {"HeightMinus1", 50, 99, S_OK},
    {"BottomRightCorner", 199, 99, S_OK},
    {"XEqualsWidth", 200, 50, E_INVALIDARG},
    {"YEqualsHeight", 50, 100, E_INVALIDARG},
    {"NegativeX", -1, 50, E_INVALIDARG},
    {"NegativeY", 50, -1, E_INVALIDARG},
    {"FarOut", 100000, 100000, E_INVALIDARG},
};

class AddOnePoint : public ::testing::TestWithParam<OnePointCase> {};

TEST_P(AddOnePoint, InsideTheExtentOnly) {
  const OnePointCase& c = GetParam();
  VecImageCore core;
  Prepare(core, 200, 100);
  // A point already in the image, to show that a refused add leaves earlier content alone.
  Add(core, {{1, 1, 0}});
  // The tested point comes first and a good one follows. When the first is refused, the second is
  // not tried, so the count becomes 0 and only (1, 1) remains.
  const VekPenPoint points[2] = {{c.x, c.y, 1}, {2, 2, 1}};
  ULONG count = 2;
  EXPECT_EQ(core.AddPoints(points, &count), c.result);
  if (c.result == S_OK) {
    EXPECT_EQ(count, 2u);
    EXPECT_POINTS(core, {{1, 1, 0}, {c.x, c.y, kDown}, {2, 2, kDown}});
  } else {
    EXPECT_EQ(count, 0u);
    EXPECT_POINTS(core, {{1, 1, 0}});
  }
}

INSTANTIATE_TEST_SUITE_P(VecImage, AddOnePoint, ::testing::ValuesIn(kOnePoint),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VecImageAddPoints, EarlierPointsStayWhenALaterOneIsRefused) {
  VecImageCore core;
  Prepare(core, 200, 100);
  const VekPenPoint points[3] = {{5, 5, 0}, {6, 6, 1}, {200, 6, 1}};
  ULONG count = 3;
  // Adding is not undone on failure. The count of 2 is also the index of the refused point, which
  // tells the caller where it stopped.
  EXPECT_EQ(core.AddPoints(points, &count), E_INVALIDARG);
  EXPECT_EQ(count, 2u);
  EXPECT_POINTS(core, {{5, 5, 0}, {6, 6, kDown}});
}

TEST(VecImageAddPoints, StopsAt2048Points) {
  VecImageCore core;
  Prepare(core, 200, 100);
  // Leaves room for exactly one more point. Of the next two the first is taken and the second is
  // not, which is reported as S_FALSE with a count of 1.
  Add(core, std::vector<VekPenPoint>(2047, VekPenPoint{3, 4, 1}));

  const VekPenPoint two[2] = {{7, 8, 1}, {9, 9, 1}};
  ULONG count = 2;
  EXPECT_EQ(core.AddPoints(two, &count), S_FALSE);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(core.PointCount(), 2048u);
  EXPECT_TRUE(Same(core.PointAt(2047), VekPenPoint{7, 8, kDown}));

  // On a full image the result is still the success code S_FALSE, so SUCCEEDED alone does not tell
  // a caller that nothing was added.
  count = 1;
  EXPECT_EQ(core.AddPoints(two, &count), S_FALSE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(core.AddPoints(two, nullptr), S_FALSE);
  count = 0;
  EXPECT_EQ(core.AddPoints(two, &count), S_OK) << "a count of 0 adds nothing and succeeds";
  EXPECT_EQ(core.PointCount(), 2048u);
}

TEST(VecImageAddPoints, ManyAtOnceBeyondTheLimit) {
  VecImageCore core;
  Prepare(core, 200, 100);
  std::vector<VekPenPoint> many(3000, VekPenPoint{1, 2, 0});
  ULONG count = 3000;
  EXPECT_EQ(core.AddPoints(many.data(), &count), S_FALSE);
  EXPECT_EQ(count, 2048u);
  EXPECT_EQ(core.PointCount(), 2048u);
}

TEST(VecImageAddPoints, CountsNullsAndPenFlags) {
  VecImageCore core;
  Prepare(core, 200, 100);
  // The flags 7 and -1 are both stored as kDown and 0 stays 0.
  const VekPenPoint points[3] = {{10, 20, 7}, {30, 40, -1}, {50, 60, 0}};
  EXPECT_EQ(core.AddPoints(nullptr, nullptr), E_POINTER);
  ULONG count = 0;
  EXPECT_EQ(core.AddPoints(points, &count), S_OK);
  EXPECT_EQ(core.PointCount(), 0u);
  EXPECT_EQ(core.AddPoints(points, nullptr), S_OK) << "a null count adds one point";
  EXPECT_EQ(core.PointCount(), 1u);
  count = 2;
  EXPECT_EQ(core.AddPoints(points + 1, &count), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_POINTS(core, {{10, 20, kDown}, {30, 40, kDown}, {50, 60, 0}});
  LONG size[2];
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 50) << "outside a capture the size grows to the largest x and y";
  EXPECT_EQ(size[1], 60);
}

TEST(VecImageAddPoints, NewImageHasNoExtentToAddInto) {
  VecImageCore core;
  // Even (0, 0) is refused, as no extent has been set. The answer is E_INVALIDARG, like that for a
  // point outside, and not the E_UNEXPECTED other calls give when the image is not ready.
  const VekPenPoint p{0, 0, 0};
  EXPECT_EQ(core.AddPoints(&p, nullptr), E_INVALIDARG);
}

// --- properties and state
// ----------------------------------------------------------------------------

TEST(VecImageState, NewImage) {
  // The pen is the one property readable before the image is ready; it starts as colour 0, width
  // 50. Null pointers are reported as E_POINTER in this state too.
  VecImageCore core;
  LONG pair[2] = {-1, -1};
  ULONG count = 99;
  EXPECT_EQ(core.GetSize(pair), E_UNEXPECTED);
  EXPECT_EQ(core.GetExtent(pair), E_UNEXPECTED);
  EXPECT_EQ(core.GetResolution(pair), E_UNEXPECTED);
  EXPECT_EQ(core.GetPointCount(&count), E_UNEXPECTED);
  EXPECT_EQ(core.Clear(), E_UNEXPECTED);
  EXPECT_EQ(core.EndCapture(), E_UNEXPECTED);
  EXPECT_FALSE(core.Capturing());
  ASSERT_EQ(core.GetPen(pair), S_OK);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 50);
  EXPECT_EQ(core.GetSize(nullptr), E_POINTER);
  EXPECT_EQ(core.GetExtent(nullptr), E_POINTER);
  EXPECT_EQ(core.GetResolution(nullptr), E_POINTER);
  EXPECT_EQ(core.GetPointCount(nullptr), E_POINTER);
  EXPECT_EQ(core.GetPen(nullptr), E_POINTER);
  EXPECT_EQ(core.InitNew(), S_OK);
}

struct PropertiesCase {
  const char* name;
  bool withPoints;
  // Which of the three arguments are passed; the others are null and mean no change.
  bool pen, extent, resolution;
  HRESULT result;
};

void PrintTo(const PropertiesCase& c, std::ostream* os) { *os << c.name; }

const PropertiesCase kProperties[] = {
    {"AllNull", false, false, false, false, E_POINTER},
    {"AllNullWithPoints", true, false, false, false, E_POINTER},
    {"PenOnlyWithPoints", true, true, false, false, S_OK},
    {"ExtentWithPoints", true, false, true, false, E_UNEXPECTED},
    {"ResolutionWithPoints", true, false, false, true, E_UNEXPECTED},
    {"AllWithPoints", true, true, true, true, E_UNEXPECTED},
    {"ExtentWithoutPoints", false, false, true, false, S_OK},
    {"AllWithoutPoints", false, true, true, true, S_OK},
};

class SetProperties : public ::testing::TestWithParam<PropertiesCase> {};

// Geometry can change only while there are no points, since stored points were checked against the
// old extent. The pen can change at any time here.
TEST_P(SetProperties, OnAReadyImage) {
  const PropertiesCase& c = GetParam();
  VecImageCore core;
  Prepare(core, 200, 100, 4, 5, 0x112233, 60);
  if (c.withPoints) Add(core, {{1, 2, 0}});
  const LONG pen[2] = {0x445566, 80};
  const LONG extent[2] = {300, 150};
  const LONG resolution[2] = {7, 8};
  EXPECT_EQ(core.SetProperties(c.pen ? pen : nullptr, c.extent ? extent : nullptr,
                               c.resolution ? resolution : nullptr),
            c.result);
  // A call succeeds as a whole or changes nothing. In AllWithPoints the pen keeps its old value
  // although it would be accepted alone.
  const bool changed = c.result == S_OK;
  LONG got[2];
  ASSERT_EQ(core.GetPen(got), S_OK);
  EXPECT_EQ(got[0], changed && c.pen ? 0x445566 : 0x112233);
  EXPECT_EQ(got[1], changed && c.pen ? 80 : 60);
  ASSERT_EQ(core.GetExtent(got), S_OK);
  EXPECT_EQ(got[0], changed && c.extent ? 300 : 200);
  ASSERT_EQ(core.GetResolution(got), S_OK);
  EXPECT_EQ(got[1], changed && c.resolution ? 8 : 5);
  EXPECT_EQ(core.PointCount(), c.withPoints ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(VecImage, SetProperties, ::testing::ValuesIn(kProperties),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VecImageState, ReadyFlagFromExtentOrResolutionNotFromPen) {
  const LONG pair[2] = {10, 10};
  // Round 0 passes only the pen, round 1 only the extent, round 2 only the resolution.
  for (int which = 0; which < 3; ++which) {
    VecImageCore core;
    ASSERT_EQ(core.SetProperties(which == 0 ? pair : nullptr, which == 1 ? pair : nullptr,
                                 which == 2 ? pair : nullptr),
              S_OK);
    LONG size[2];
    EXPECT_EQ(core.GetSize(size), which == 0 ? E_UNEXPECTED : S_OK) << which;
  }
}

TEST(VecImageState, ClearKeepsTheReadyFlag) {
  VecImageCore core;
  Prepare(core, 200, 100);
  Add(core, {{10, 20, 0}, {30, 40, 1}});
  // Clear drops the points and shrinks the size to (0, 0), but the image can be used on without
  // setting its properties again.
  EXPECT_EQ(core.Clear(), S_OK);
  EXPECT_EQ(core.PointCount(), 0u);
  LONG size[2] = {-1, -1};
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  // Without points the geometry may change again.
  const LONG extent[2] = {50, 50};
  EXPECT_EQ(core.SetProperties(nullptr, extent, nullptr), S_OK);
}

// Unlike Clear, InitNew also drops the ready flag and puts the pen back to colour 0 and width 50,
// so properties must be set before the image can be used again.
TEST(VecImageState, InitNewReturnsToTheNewState) {
  VecImageCore core;
  Prepare(core, 200, 100, 3, 3, 0xABCDEF, 99);
  Add(core, {{10, 20, 0}});
  EXPECT_EQ(core.InitNew(), S_OK);
  EXPECT_EQ(core.PointCount(), 0u);
  LONG pair[2];
  EXPECT_EQ(core.GetExtent(pair), E_UNEXPECTED);
  ASSERT_EQ(core.GetPen(pair), S_OK);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 50);
  const LONG pen[2] = {0, 50};
  ASSERT_EQ(core.SetProperties(pen, nullptr, nullptr), S_OK);
  EXPECT_EQ(core.GetExtent(pair), E_UNEXPECTED) << "the extent was reset with the ready flag";
}

TEST(VecImageState, CopyFromCopiesEverythingButTheCapture) {
  VecImageCore source;
  Prepare(source, 200, 100, 3, 4, 0x0000FF, 70);
  Add(source, {{10, 20, 0}, {30, 40, 1}});
  VecImageCore copy;
  ASSERT_EQ(copy.CopyFrom(source), S_OK);
  EXPECT_FALSE(copy.Capturing());
  EXPECT_TRUE(Same(PointsOf(copy), PointsOf(source)));
  // Equal saved bytes cover extent, resolution, size, colour and points in one comparison. The pen
  // needs its own check: width 70 at resolution 3, 4 is saved as 2, which would load as 58.
  EXPECT_EQ(SaveOf(copy), SaveOf(source));
  LONG a[2], b[2];
  ASSERT_EQ(copy.GetPen(a), S_OK);
  ASSERT_EQ(source.GetPen(b), S_OK);
  EXPECT_EQ(a[1], b[1]) << "the pen width itself, not only its persisted byte";
  ASSERT_EQ(copy.GetSize(a), S_OK);
  EXPECT_EQ(a[0], 30);
  EXPECT_EQ(a[1], 40);
  // Copying an image onto itself must not empty it first and lose the points.
  EXPECT_EQ(copy.CopyFrom(copy), S_OK);
  EXPECT_EQ(copy.PointCount(), 2u);

  VecImageCore fresh;
  ASSERT_EQ(copy.CopyFrom(fresh), S_OK);
  EXPECT_EQ(copy.PointCount(), 0u);
  EXPECT_EQ(copy.GetSize(a), E_UNEXPECTED) << "the ready flag is copied too";
}

TEST(VecImageState, PointAtOutOfRangeIsAZeroPoint) {
  VecImageCore core;
  // The index is checked inside PointAt; an image without points has no valid index, not even 0.
  EXPECT_TRUE(Same(core.PointAt(0), VekPenPoint{0, 0, 0}));
}

// --- drawing, checked pixel by pixel
// -----------------------------------------------------------------

// A white 24-bit top-down DIB section selected into a memory device context.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is at the start of the memory and
    // Pixel can index rows directly.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const uint8_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, width, height, WHITENESS);
    // GDI may batch drawing calls, and the tests read the bitmap's memory directly, so pending
    // drawing has to be flushed before a read.
    GdiFlush();
  }
  // The old bitmap is selected back first because a bitmap cannot be deleted while it is selected
  // into a device context.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ok() const { return dc_ && bitmap_ && bits_; }
  HDC Dc() const { return dc_; }

  const uint8_t* Pixel(int x, int y) const {
    // Rows of a DIB are padded to four bytes: a width of 50 takes 150 bytes of pixels and a stride
    // of 152. The three bytes at the result are blue, green and red. Coordinates are not checked,
    // so they must lie inside the canvas.
    const int stride = (width_ * 3 + 3) & ~3;
    return bits_ + y * stride + x * 3;
  }
  // Does not flush, since it is called for single pixels in loops. After drawing, call GdiFlush or
  // InkBox once before using it.
  bool Ink(int x, int y) const {
    const uint8_t* p = Pixel(x, y);
    return !(p[0] == 255 && p[1] == 255 && p[2] == 255);
  }

  struct Box {
    // The start values make the first inked pixel set all four sides. On an empty canvas they stay
    // as they are, so check pixels before using the sides.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    long pixels = 0;
  };
  // The smallest box holding every non-white pixel (right and bottom inclusive).
  Box InkBox() const {
    GdiFlush();
    Box box;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (!Ink(x, y)) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
        ++box.pixels;
      }
    }
    return box;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  // Memory owned by bitmap_, valid until the bitmap is deleted.
  const uint8_t* bits_ = nullptr;
};

// Ink is expected to span the given box, give or take the pen and rounding.
void ExpectInkBox(const Canvas::Box& box, int left, int top, int right, int bottom,
                  int tolerance = 2) {
  // Stops here on an empty canvas, whose box still has its start values and would give four
  // confusing failures.
  ASSERT_GT(box.pixels, 0) << "nothing was drawn";
  EXPECT_NEAR(box.left, left, tolerance);
  EXPECT_NEAR(box.top, top, tolerance);
  EXPECT_NEAR(box.right, right, tolerance);
  EXPECT_NEAR(box.bottom, bottom, tolerance);
}

// The device context is handed back as it came: mapping mode, extents and pen.
struct DcSnapshot {
  explicit DcSnapshot(HDC dc) : mode(GetMapMode(dc)), pen(GetCurrentObject(dc, OBJ_PEN)) {
    GetWindowExtEx(dc, &windowExt);
    GetViewportOrgEx(dc, &viewportOrg);
  }
  void ExpectSame(HDC dc) const {
    EXPECT_EQ(GetMapMode(dc), mode);
    // Compares handles, so the pen selected before the drawing must itself be back, not one that
    // looks the same.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    SIZE ext;
    POINT org;
    GetWindowExtEx(dc, &ext);
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(ext.cx, windowExt.cx);
    EXPECT_EQ(ext.cy, windowExt.cy);
    EXPECT_EQ(org.x, viewportOrg.x);
    EXPECT_EQ(org.y, viewportOrg.y);
  }
  int mode;
  HGDIOBJ pen;
  SIZE windowExt;
  POINT viewportOrg;
};

TEST(VecImageDraw, DiagonalStroke) {
  VecImageCore core;
  Prepare(core, 100, 100);  // pen 1 image unit
  Add(core, {{0, 0, 0}, {99, 99, 1}});
  Canvas canvas(100, 100);
  ASSERT_TRUE(canvas.Ok());
  const RECT target = {0, 0, 100, 100};
  DcSnapshot before(canvas.Dc());
  // Flag 1 stretches the signature's size, 99 x 99, over the 100 x 100 target. The scale is
  // slightly above 1, which is one reason for the slack of two rows.
  ASSERT_EQ(core.Draw(canvas.Dc(), &target, 1), S_OK);
  before.ExpectSame(canvas.Dc());
  GdiFlush();
  // Each column needs ink within two rows of the diagonal and none more than three rows away, so
  // both gaps and stray marks are found. The last two columns, where the stroke ends, are not
  // asked for ink.
  for (int x = 0; x < 98; ++x) {
    bool inked = false;
    for (int y = std::max(0, x - 2); y <= std::min(99, x + 2); ++y)
      inked = inked || canvas.Ink(x, y);
    EXPECT_TRUE(inked) << "no ink near (" << x << "," << x << ")";
    for (int y = 0; y < 100; ++y) {
      if (std::abs(y - x) > 3) {
        ASSERT_FALSE(canvas.Ink(x, y)) << "ink at (" << x << "," << y << ")";
      }
    }
  }
}

TEST(VecImageDraw, UsesThePenColourAndItsWidthInImageUnits) {
  VecImageCore core;
  // Resolution 10 dots/mm, width 1 mm: 10 image units, drawn at scale 1.
  Prepare(core, 200, 100, 10, 10, RGB(255, 0, 0), 100);
  // The second stroke is a dot whose only job is to make the size 100 x 20, the same as the
  // target, so that one image unit is one pixel.
  Add(core, {{0, 0, 0}, {100, 0, 1}, {100, 20, 0}, {100, 20, 1}});  // size 100 x 20
  Canvas canvas(300, 200);
  ASSERT_TRUE(canvas.Ok());
  const RECT target = {50, 50, 150, 70};
  ASSERT_EQ(core.Draw(canvas.Dc(), &target, 1), S_OK);
  const Canvas::Box box = canvas.InkBox();
  ASSERT_GT(box.pixels, 0);
  // The horizontal line at y = 50 is about 10 pixels thick.
  int thickness = 0;
  // Counts the inked rows in column 100, half way along the line and clear of the dot at the other
  // end.
  for (int y = 30; y < 80; ++y) thickness += canvas.Ink(100, y) ? 1 : 0;
  EXPECT_GE(thickness, 9);
  EXPECT_LE(thickness, 11);
  const uint8_t* p = canvas.Pixel(100, 50);
  EXPECT_EQ(p[0], 0) << "blue";
  EXPECT_EQ(p[1], 0) << "green";
  EXPECT_EQ(p[2], 255) << "red";
}

struct MappingCase {
  const char* name;
  LONG extentW, extentH;
  // Bit 1 stretches to the target instead of keeping the aspect; bit 2 maps the whole extent
  // instead of only the signature's size.
  DWORD flags;
  RECT target;
  // In KeepAspectInASquare a y of 0 lands at 20 + (0 + 25) * 2 = 70 and a y of 50 at 20 + (50 +
  // 25) * 2 = 170, while x runs over the full width from 10 to 210.
  int left, top, right, bottom;  // where the ink of the 100 x 50 outline is expected
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

// The signature is a 100 x 50 outline; the canvas is 420 x 260.
const MappingCase kMappings[] = {
    // Stretch: x by 2, y by 4.
    {"StretchToASquare", 200, 100, 1, {10, 20, 210, 220}, 10, 20, 210, 220},
    // Keep aspect, fitted by width: window (100, 100), offset (0, 25), scale 2.
    {"KeepAspectInASquare", 200, 100, 0, {10, 20, 210, 220}, 10, 70, 210, 170},
    // Keep aspect, fitted by height: window (200, 50), offset (50, 0), scale 2.
    {"KeepAspectInAWideRect", 200, 100, 0, {0, 0, 400, 100}, 100, 0, 300, 100},
    // Flag 2: the 200 x 100 extent into 400 x 100 is fitted by height (window 400 x 100, offset
    // (100, 0)) and the signature centred in the extent (+50, +25): scale 1.
    {"ExtentCentredInAWideRect", 200, 100, 2, {0, 0, 400, 100}, 150, 25, 250, 75},
    // Flags 1 and 2: the extent stretched (x by 2, y by 1), offset (50, 25) only.
    {"ExtentStretched", 200, 100, 3, {0, 0, 400, 100}, 100, 25, 300, 75},
    // Flag 2 fitted by width: window (200, 200), offset (0, 50) + (50, 25), scale 2.
    {"ExtentCentredInASquare", 200, 100, 2, {10, 10, 210, 210}, 60, 85, 160, 135},
};

class DrawMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DrawMapping, PutsTheInkWhereTheMappingSays) {
  const MappingCase& c = GetParam();
  VecImageCore core;
  Prepare(core, c.extentW, c.extentH);
  // A closed outline inks all four sides, so the ink box shows offset and scale for both axes at
  // once. Its size is 100 x 50, half the extent each way.
  Add(core, {{0, 0, 0}, {100, 0, 1}, {100, 50, 1}, {0, 50, 1}, {0, 0, 1}});
  Canvas canvas(420, 260);
  ASSERT_TRUE(canvas.Ok());
  DcSnapshot before(canvas.Dc());
  ASSERT_EQ(core.Draw(canvas.Dc(), &c.target, c.flags), S_OK);
  before.ExpectSame(canvas.Dc());
  ExpectInkBox(canvas.InkBox(), c.left, c.top, c.right, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(VecImage, DrawMapping, ::testing::ValuesIn(kMappings),
                         [](const auto& info) { return std::string(info.param.name); });

// A single dot: size 0 x 0, so no extents are set and the dot is drawn untransformed at (0, 0),
// not at the target.
TEST(VecImageDraw, SingleDotDrawsWithoutExtents) {
  // Two codes, pen up and pen down, both with no movement. The zero size would give a zero window
  // extent, which is the case under test.
  const Bytes record = Record(200, 100, 4, 4, 1, 0, 0, 0, 0, 0, 3, {0x00, 0x00, 0x80});
  VecImageCore core;
  ULONG length = static_cast<ULONG>(record.size());
  ASSERT_EQ(core.Load(record.data(), &length), S_OK);
  ASSERT_EQ(core.PointCount(), 2u);
  Canvas canvas(300, 200);
  ASSERT_TRUE(canvas.Ok());
  const RECT target = {100, 50, 300, 150};
  for (DWORD flags : {0u, 1u}) {
    DcSnapshot before(canvas.Dc());
    EXPECT_EQ(core.Draw(canvas.Dc(), &target, flags), S_OK);
    before.ExpectSame(canvas.Dc());
  }
  const Canvas::Box box = canvas.InkBox();
  // A canvas without ink is accepted as well; what matters is that any ink stays near the origin
  // and the device context comes back unchanged.
  if (box.pixels > 0) {
    EXPECT_LE(box.right, 4) << "ink away from the origin";
    EXPECT_LE(box.bottom, 4);
  }
}

TEST(VecImageDraw, ArgumentsReadinessAndNoPoints) {
  Canvas canvas(50, 50);
  ASSERT_TRUE(canvas.Ok());
  const RECT target = {0, 0, 50, 50};
  VecImageCore core;
  // Null arguments are reported before the missing properties, so the same new image gives
  // E_INVALIDARG here and E_UNEXPECTED only when both arguments are valid.
  EXPECT_EQ(core.Draw(nullptr, &target, 0), E_INVALIDARG);
  EXPECT_EQ(core.Draw(canvas.Dc(), nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(core.Draw(canvas.Dc(), &target, 0), E_UNEXPECTED);
  Prepare(core, 50, 50);
  EXPECT_EQ(core.Draw(canvas.Dc(), &target, 0), S_OK);
  EXPECT_EQ(canvas.InkBox().pixels, 0);
}

// --- capture -------------------------------------------------------------------------------------

TEST(VecImageCapture, FivePointsNormaliseAndRoundTrip) {
  VecImageCore core;
  Prepare(core, 200, 100);
  Canvas canvas(200, 100);
  ASSERT_TRUE(canvas.Ok());
  // The target has the size of the extent, so captured points appear at their own coordinates.
  const RECT target = {0, 0, 200, 100};
  DcSnapshot before(canvas.Dc());
  ASSERT_EQ(core.BeginCapture(canvas.Dc(), &target, 1), S_OK);
  EXPECT_TRUE(core.Capturing());
  LONG size[2];
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 200) << "the size is the extent while capturing";
  EXPECT_EQ(size[1], 100);

  Add(core, {{30, 20, 0}, {50, 25, 1}, {80, 60, 1}, {40, 70, 1}, {30, 20, 1}});
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 200) << "points added while capturing do not grow the size";
  // Drawn at once at scale 1.
  ExpectInkBox(canvas.InkBox(), 30, 20, 80, 70);

  // Ending the capture subtracts the smallest x and y, here (30, 20), from all points: (80, 60)
  // becomes (50, 40) and (40, 70) becomes (10, 50). The size becomes the largest x and y left, 50
  // x 50. The device context is restored here too.
  ASSERT_EQ(core.EndCapture(), S_OK);
  EXPECT_FALSE(core.Capturing());
  before.ExpectSame(canvas.Dc());
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 50);
  EXPECT_EQ(size[1], 50);
  EXPECT_POINTS(core, {{0, 0, 0}, {20, 5, kDown}, {50, 40, kDown}, {10, 50, kDown}, {0, 0, kDown}});

  VecImageCore loaded;
  const Bytes saved = SaveOf(core);
  ULONG length = static_cast<ULONG>(saved.size());
  ASSERT_EQ(loaded.Load(saved.data(), &length), S_OK);
  // (50, 40) and (10, 50) have a coordinate equal to the size, so they survive only because
  // loading counts the edges as inside.
  EXPECT_TRUE(Same(PointsOf(loaded), PointsOf(core))) << "incl. (50, 40) and (10, 50) on the edges";
  ASSERT_EQ(loaded.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 50);
  EXPECT_EQ(size[1], 50);
}

TEST(VecImageCapture, KeepsTheAspectAndItsOffset) {
  VecImageCore core;
  Prepare(core, 200, 100);
  Canvas canvas(200, 200);
  ASSERT_TRUE(canvas.Ok());
  // Fitted by width: window (200, 200), offset (0, 50), scale 1.
  const RECT target = {0, 0, 200, 200};
  ASSERT_EQ(core.BeginCapture(canvas.Dc(), &target, 0), S_OK);
  Add(core, {{20, 10, 0}, {120, 10, 1}, {120, 60, 1}});
  // Capture maps the extent, not the signature, as the final size is not yet known. With the
  // offset of 50, y = 10 is drawn at 60 and y = 60 at 110, while x is unchanged.
  ExpectInkBox(canvas.InkBox(), 20, 60, 120, 110);
  ASSERT_EQ(core.EndCapture(), S_OK);
}

TEST(VecImageCapture, StateRules) {
  Canvas canvas(100, 100);
  ASSERT_TRUE(canvas.Ok());
  const RECT target = {0, 0, 100, 100};
  VecImageCore core;
  EXPECT_EQ(core.BeginCapture(nullptr, &target, 0), E_INVALIDARG);
  EXPECT_EQ(core.BeginCapture(canvas.Dc(), nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(core.BeginCapture(canvas.Dc(), &target, 0), E_UNEXPECTED) << "not ready";

  Prepare(core, 100, 100);
  // An old point, to show that BeginCapture discards what the image held.
  Add(core, {{5, 5, 0}});
  ASSERT_EQ(core.BeginCapture(canvas.Dc(), &target, 0), S_OK);
  EXPECT_EQ(core.PointCount(), 0u) << "capture starts without points";
  // While capturing, a second BeginCapture and the calls that would replace the whole image are
  // refused. Adding points and Clear stay allowed.
  EXPECT_EQ(core.BeginCapture(canvas.Dc(), &target, 0), E_UNEXPECTED);
  EXPECT_EQ(core.InitNew(), E_UNEXPECTED);
  const Bytes record = SmallRecord();
  ULONG length = static_cast<ULONG>(record.size());
  EXPECT_EQ(core.Load(record.data(), &length), E_UNEXPECTED);
  VecImageCore other;
  EXPECT_EQ(core.CopyFrom(other), E_UNEXPECTED);

  Add(core, {{10, 10, 0}, {20, 20, 1}});
  EXPECT_EQ(core.Clear(), S_OK);
  EXPECT_EQ(core.PointCount(), 0u);
  LONG size[2];
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 100) << "cleared while capturing: the size is the extent";

  // Valid even with no points left; there is then nothing to shift and the size falls from the
  // extent to (0, 0). Afterwards InitNew is accepted again.
  ASSERT_EQ(core.EndCapture(), S_OK);
  EXPECT_EQ(core.EndCapture(), E_UNEXPECTED);
  ASSERT_EQ(core.GetSize(size), S_OK);
  EXPECT_EQ(size[0], 0) << "no points: size (0, 0)";
  EXPECT_EQ(size[1], 0);
  EXPECT_EQ(core.InitNew(), S_OK);
}

TEST(VecImageCapture, DestroyedWhileCapturingHandsTheDcBack) {
  Canvas canvas(100, 100);
  ASSERT_TRUE(canvas.Ok());
  DcSnapshot before(canvas.Dc());
  {
    VecImageCore core;
    Prepare(core, 50, 50);
    const RECT target = {0, 0, 100, 100};
    ASSERT_EQ(core.BeginCapture(canvas.Dc(), &target, 1), S_OK);
    // Shows that the capture really changed the device context; otherwise the comparison after the
    // block would pass without proving anything. The core is destroyed at the closing brace while
    // the canvas is still alive, which its destructor needs to restore the context.
    EXPECT_EQ(GetMapMode(canvas.Dc()), MM_ANISOTROPIC);
  }
  before.ExpectSame(canvas.Dc());
}

}  // namespace
