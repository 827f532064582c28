// Drawing the signature image a token carried, and the caption under it, into real device
// contexts.
#include "SignatureDrawing.h"

#include "signature_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using control_testing::BitmapImage;
using control_testing::BlockOf;
using control_testing::Bytes;
using control_testing::Canvas;
using control_testing::ImageHeader;
using control_testing::Point;
using control_testing::VectorImage;
using marlin::control::DrawCaption;
using marlin::control::DrawSignatureImage;

constexpr COLORREF kInk = RGB(0, 0, 255);

// A pixel expected to carry ink (true) or stay white (false).
struct Probe {
  // Ink means any colour but white; the exact colour is checked in a separate test.
  int x, y;
  bool ink;
};

// The result is 0 for an image that was accepted, -9 for image data that cannot be used and -12
// when there is no image or no area to draw. An accepted image may still leave the canvas white,
// so nothingDrawn is stated apart from the result.
struct DrawCase {
  const char* name;
  Bytes image;
  RECT rect;
  int result;
  std::vector<Probe> probes;
  bool nothingDrawn;
};

// Takes its own copy and changes only the first byte, so the rest stays a drawable image and the
// kind alone must cause the refusal.
Bytes WithKind(uint8_t kind, Bytes image) {
  image[0] = kind;
  return image;
}

// The canvas is 300 x 200; most images are drawn into (0, 0)-(200, 100).
std::vector<DrawCase> DrawCases() {
  // A 100 x 50 image doubles in size here: its point (50, 10) lands on pixel (100, 20).
  const RECT wide = {0, 0, 200, 100};
  // The skipped point (101, 10) must still count when the next is decoded: (90, 10) ends the
  // stroke at x = 180, so 178 has ink and 190 has none. The 100 x 100 image keeps scale 1 and is
  // centred with 50 pixels on either side, so its stroke runs from 50 to 150. A stroke on the
  // image's lower edge, y = 50, lands on row 100, just below the rectangle's last row.
  return {
      {"kind 0 draws nothing", ImageHeader(0, 0), wide, -9, {}, true},
      {"an unknown kind draws nothing",
       WithKind(7, VectorImage(100, 50, {{0, 10, false}, {50, 10, true}})),
       wide,
       -9,
       {},
       true},
      {"a point on the canvas edge is drawn",
       VectorImage(100, 50, {{0, 50, false}, {100, 50, true}}, kInk),
       wide,
       0,
       {{100, 100, true}, {198, 100, true}, {100, 98, false}},
       false},
      {"a point beyond the width is skipped yet codes the next",
       VectorImage(100, 50, {{0, 10, false}, {101, 10, true}, {90, 10, true}}, kInk),
       wide,
       0,
       {{100, 20, true}, {178, 20, true}, {190, 20, false}, {202, 20, false}},
       false},
      {"a point beyond the height is skipped",
       VectorImage(100, 50, {{0, 10, false}, {50, 51, true}}, kInk),
       wide,
       0,
       {},
       true},
      {"a square canvas is centred in a wide rectangle",
       VectorImage(100, 100, {{0, 50, false}, {100, 50, true}}, kInk),
       wide,
       0,
       {{45, 50, false}, {55, 50, true}, {145, 50, true}, {155, 50, false}},
       false},
      {"the rectangle's offset moves the drawing",
       VectorImage(100, 50, {{0, 10, false}, {50, 10, true}}, kInk),
       RECT{100, 50, 300, 150},
       0,
       {{110, 70, true}, {10, 20, false}},
       false},
      {"a zero-width rectangle draws nothing",
       VectorImage(100, 50, {{0, 10, false}, {50, 10, true}}, kInk),
       RECT{50, 0, 50, 100},
       -12,
       {},
       true},
      {"a canvas of no width draws nothing",
       VectorImage(0, 50, {{0, 10, false}, {0, 20, true}}, kInk),
       wide,
       -12,
       {},
       true},
      {"point codes past the block draw nothing",
       VectorImage(100, 50, {{0, 10, false}, {50, 10, true}}, kInk, 1, 40),
       wide,
       -9,
       {},
       true},
      {"a header cut short draws nothing", ImageHeader(1, 0), wide, -9, {}, true},
      {"a bitmap is stretched over the rectangle",
       BitmapImage({RGB(255, 0, 0), RGB(0, 0, 255)}),
       wide,
       0,
       {{20, 50, true}, {180, 50, true}, {250, 50, false}, {20, 150, false}},
       false},
      {"a bitmap whose length runs past the block draws nothing",
       BitmapImage({RGB(255, 0, 0), RGB(0, 0, 255)}, 400),
       wide,
       -9,
       {},
       true},
      {"a bitmap whose header is no bitmap draws nothing", ImageHeader(6, 0), wide, -9, {}, true},
  };
}

TEST(DrawSignatureImage, DrawsWhatTheImageHoldsAndNothingElse) {
  for (const DrawCase& c : DrawCases()) {
    SCOPED_TRACE(c.name);
    // A new canvas for each case keeps the ink of one from counting in the next.
    Canvas canvas(300, 200);
    ASSERT_TRUE(canvas.Ready());
    const marlin::GlobalBlock image = BlockOf(c.image);
    EXPECT_EQ(DrawSignatureImage(canvas.Dc(), c.rect, image.Get()), c.result);
    // An error code alone would not show that drawing stopped before the first stroke, so the
    // whole canvas is counted.
    if (c.nothingDrawn) {
      EXPECT_EQ(canvas.CountNotWhite(), 0);
    }
    for (const Probe& p : c.probes)
      EXPECT_EQ(!canvas.White(p.x, p.y), p.ink) << "pixel " << p.x << ", " << p.y;
  }
}

// A null image shares its code with an empty rectangle, not with unusable image data, which gives
// -9.
TEST(DrawSignatureImage, NoImageIsAnError) {
  Canvas canvas(10, 10);
  EXPECT_EQ(DrawSignatureImage(canvas.Dc(), RECT{0, 0, 10, 10}, nullptr), -12);
}

TEST(DrawSignatureImage, VectorStrokesHaveThePenColourAndTheDcKeepsItsState) {
  Canvas canvas(300, 200);
  const marlin::GlobalBlock image =
      BlockOf(VectorImage(100, 50, {{0, 10, false}, {50, 10, true}}, RGB(0, 128, 0)));
  // Fitting the image to a rectangle involves scaling and an offset, so the mapping mode and the
  // viewport origin are checked for having been put back.
  const int mode = GetMapMode(canvas.Dc());
  ASSERT_EQ(DrawSignatureImage(canvas.Dc(), RECT{0, 0, 200, 100}, image.Get()), 0);
  // The stroke runs from (0, 20) to (100, 20) on the canvas, and this is its middle.
  EXPECT_EQ(canvas.At(50, 20), RGB(0, 128, 0));
  EXPECT_EQ(GetMapMode(canvas.Dc()), mode);
  // Starts away from zero, so a failed query cannot pass for an unmoved origin.
  POINT origin = {-1, -1};
  GetViewportOrgEx(canvas.Dc(), &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
}

// Where the caption's ink lies for a rectangle of the canvas.
struct CaptionCase {
  // The expected centre is that of the rectangle, not of the canvas: (100 + 400) / 2 = 250 in the
  // second case.
  RECT rect;
  int centreX;
};

TEST(DrawCaption, TextSitsCentredOnTheBottomInItsColour) {
  for (const CaptionCase& c :
       {CaptionCase{{0, 0, 300, 100}, 150}, CaptionCase{{100, 50, 400, 150}, 250}}) {
    SCOPED_TRACE(c.centreX);
    // Large enough to hold both rectangles, the second of which ends at (400, 150), so a caption
    // drawn outside its rectangle can still show up in the ink bounds.
    Canvas canvas(420, 160);
    DrawCaption(canvas.Dc(), c.rect, RGB(255, 0, 0),
                "Valid signature. This document is authentic.");
    const RECT ink = canvas.InkBounds();
    ASSERT_LT(ink.left, ink.right) << "the caption drew nothing";
    const int height = c.rect.bottom - c.rect.top;
    // Glyphs do not fill their cells evenly, so the middle of the ink may lie a few pixels off the
    // centre of the text.
    EXPECT_NEAR((ink.left + ink.right) / 2, c.centreX, 6);
    // For the second rectangle, 50 to 150, the ink must start at row 100 or below.
    EXPECT_GE(ink.top, c.rect.top + height / 2) << "in the lower half";
    EXPECT_LE(ink.bottom, c.rect.bottom);
    EXPECT_LT(ink.right - ink.left, c.rect.right - c.rect.left);
    // Smoothed glyph edges blend with the white background, so one pixel of pure red is enough.
    bool red = false;
    for (int y = ink.top; y < ink.bottom && !red; ++y)
      for (int x = ink.left; x < ink.right && !red; ++x) red = canvas.At(x, y) == RGB(255, 0, 0);
    EXPECT_TRUE(red);
  }
}

}  // namespace
