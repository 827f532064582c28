#include "ControlFaces.h"

#include "GuiDriver.h"

namespace marlin_testing {
const char* FaceName(Face face) {
  switch (face) {
    case Face::kVerified:
      return "verified";
    case Face::kInvalid:
      return "invalid";
    case Face::kSafe:
      return "safe";
    case Face::kOther:
      break;
  }
  return "none of the three";
}

Face FaceOf(const PixelGrid& grid) {
  const int red = grid.Count(Hue::kRed), blue = grid.Count(Hue::kBlue);
  const int h = grid.Height();
  if (red >= kMarkPixels && blue < kStrayPixels) return Face::kInvalid;
  if (blue >= kMarkPixels && red < kStrayPixels) return Face::kSafe;
  // The signature's ink is the signer's own: the test files' green, the wizard's black.
  const int ink = grid.Count(Hue::kGreen, 0, h / 2) + grid.Count(Hue::kDark, 0, h / 2);
  if (red < kStrayPixels && blue < kStrayPixels && ink >= kMarkPixels &&
      grid.Count(Hue::kDark, h * 3 / 4, h) >= kMarkPixels)
    return Face::kVerified;
  return Face::kOther;
}

namespace {

// Reads the screen where `place` says until it shows `expected` or a few seconds passed.
template <class Place>
Face ReadUntil(Place place, Face expected, PixelGrid* grid) {
  Face face = Face::kOther;
  const DWORD start = GetTickCount();
  do {
    PumpMessages(200);
    *grid = PixelGrid::OfScreen(place());
    face = FaceOf(*grid);
  } while (face != expected && GetTickCount() - start < 5000);
  return face;
}

}  // namespace

Face ShownFace(HWND window, Face expected, PixelGrid* grid) {
  return ReadUntil(
      [window] {
        RECT client = {};
        GetClientRect(window, &client);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        return client;
      },
      expected, grid);
}

Face ShownFace(const RECT& screen, Face expected, PixelGrid* grid) {
  return ReadUntil([&screen] { return screen; }, expected, grid);
}

}  // namespace marlin_testing
