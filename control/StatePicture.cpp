#include "StatePicture.h"

#include "SignatureDrawing.h"

#include <marlin/PackedDib.h>
#include <marlin/Rle4Bitmap.h>
#include <marlin/ScopedGdi.h>

#include <vector>

namespace marlin::control {
namespace {

struct Glyph {
  const char* text;
  const char* face;
  int height, width, weight;
  COLORREF colour;
  POINT at;
};

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The window's client rectangle in hundredths of a millimetre, by the window's own device.
RECT ClientHimetric(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  const marlin::ScopedWindowDc dc(window);
  const long long mmX = GetDeviceCaps(dc.Get(), HORZSIZE), mmY = GetDeviceCaps(dc.Get(), VERTSIZE);
  const long long pxX = GetDeviceCaps(dc.Get(), HORZRES), pxY = GetDeviceCaps(dc.Get(), VERTRES);
  if (pxX <= 0 || pxY <= 0) return {};
  return {static_cast<LONG>(client.left * mmX * 100 / pxX),
          static_cast<LONG>(client.top * mmY * 100 / pxY),
          static_cast<LONG>(client.right * mmX * 100 / pxX),
          static_cast<LONG>(client.bottom * mmY * 100 / pxY)};
}

// The signature drawn on white into a small screen bitmap, as a packed RLE4 DIB; none when the
// bitmap cannot be made.
std::vector<uint8_t> SignatureBitmap(HGLOBAL image) {
  const marlin::ScopedWindowDc screen(nullptr);
  const marlin::ScopedMemoryDc memory(screen.Get());
  const marlin::ScopedBitmap bitmap(
      CreateCompatibleBitmap(screen.Get(), kPictureBitmapWidth, kPictureBitmapHeight));
  if (!memory || !bitmap.Get()) return {};
  {
    marlin::ScopedSelection selected(memory.Get(), bitmap.Get());
    const RECT whole = {0, 0, kPictureBitmapWidth, kPictureBitmapHeight};
    FillRect(memory.Get(), &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // An image that cannot be drawn leaves the bitmap white.
    DrawSignatureImage(memory.Get(), whole, image);
  }
  return marlin::Rle4DibOfBitmap(memory.Get(), bitmap.Get(), kPictureBitmapWidth,
                                 kPictureBitmapHeight);
}

void StretchOver(HDC dc, const RECT& bounds, const std::vector<uint8_t>& dib) {
  marlin::PackedDibView view;
  if (!marlin::ViewPackedDib(dib.data(), dib.size(), &view)) return;
  SetStretchBltMode(dc, BLACKONWHITE);
  StretchDIBits(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                0, 0, view.width, view.height, view.bits,
                reinterpret_cast<const BITMAPINFO*>(&view.info), DIB_RGB_COLORS, SRCCOPY);
}

Glyph GlyphOf(PictureKind kind, const RECT& bounds) {
  const int height = bounds.bottom - bounds.top;
  if (kind == PictureKind::kSafe)
    return {"?",
            "Arial Black",
            height * 3 / 2,
            height * 2 / 3,
            FW_NORMAL,
            kBlue,
            {bounds.right / 2, 4 * bounds.bottom / 5}};
  // Webdings draws its "x" as a cross.
  return {
      "x", "Webdings", height, height, FW_HEAVY, kRed, {bounds.right / 2, 11 * bounds.bottom / 16}};
}

void DrawGlyph(HDC dc, const Glyph& glyph) {
  const marlin::ScopedFont font(CreateFontA(glyph.height, glyph.width, 0, 0, glyph.weight, FALSE,
                                            FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                            CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0x10, glyph.face));
  marlin::ScopedSelection selected(dc, font.Get());
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, glyph.colour);
  TextOutA(dc, glyph.at.x, glyph.at.y, glyph.text, 1);
}

}  // namespace

void BuildStatePicture(HWND window, HGLOBAL image, PictureKind kind, MetafilePicture* picture) {
  if (!window || !picture) return;
  const RECT bounds = ClientHimetric(window);
  HDC recorder = CreateMetaFileA(nullptr);
  if (!recorder) return;
  // The recording ends on every path below; only a closed one becomes the picture.
  const std::vector<uint8_t> dib = SignatureBitmap(image);
  if (!dib.empty()) StretchOver(recorder, bounds, dib);
  DrawGlyph(recorder, GlyphOf(kind, bounds));
  if (kind == PictureKind::kSafe)
    DrawCaption(recorder, bounds, kBlue, "Double-click to verify (Lumeda viewer required).");
  else
    DrawCaption(recorder, bounds, kRed, "Invalid signature. This document was modified.");
  marlin::ScopedMetafile metafile(CloseMetaFile(recorder));
  if (metafile) picture->Set(std::move(metafile), bounds);
}

}  // namespace marlin::control
