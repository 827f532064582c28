#include "SignatureDrawing.h"

#include <marlin/ByteOrder.h>
#include <marlin/PackedDib.h>
#include <marlin/PointCodes.h>
#include <marlin/ScopedGdi.h>
#include <marlin/ScopedHandle.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace marlin::control {
namespace {

constexpr size_t kHeaderBytes = 32;
constexpr uint16_t kVectorKind = 1;
constexpr uint16_t kVectorKind2 = 2;
constexpr uint16_t kBitmapKind = 6;

bool FitsInt(long long value) { return value >= INT_MIN && value <= INT_MAX; }

// The packed DIB after the header, copied out of the image block and stretched over the
// rectangle.
int DrawBitmap(HDC dc, const RECT& rect, const uint8_t* image, size_t size) {
  marlin::ByteReader reader(image, size);
  uint32_t length = 0;
  const uint8_t* dib = nullptr;
  if (!reader.Skip(28) || !reader.ReadU32(&length) || !reader.ReadBytes(length, &dib))
    return kNotAnImage;
  marlin::GlobalBlock copy;
  if (!copy.AllocateZeroed(length)) return kImageNoMemory;
  const marlin::GlobalLockGuard bits(copy.Get());
  if (!bits.Bytes()) return kImageNoMemory;
  std::memcpy(bits.Bytes(), dib, length);
  marlin::PackedDibView view;
  if (!marlin::ViewPackedDib(bits.Bytes(), length, &view)) return kNotAnImage;
  marlin::PaintDib(dc, view, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return 0;
}

struct PenPoint {
  int x, y;
  bool down;
};

// The pen strokes of a vector image, centred in the rectangle with the canvas's aspect kept.
// Integer arithmetic throughout, truncating as the image's other readers do.
int DrawVector(HDC dc, const RECT& rect, const uint8_t* image, size_t size) {
  marlin::ByteReader reader(image, size);
  const uint8_t* pen = nullptr;
  uint16_t canvasWidth = 0, canvasHeight = 0;
  uint32_t storedCount = 0;
  if (!reader.Skip(kHeaderBytes) || !reader.ReadBytes(4, &pen) || !reader.ReadU16(&canvasWidth) ||
      !reader.ReadU16(&canvasHeight) || !reader.ReadU32(&storedCount))
    return kNotAnImage;
  const long long cw = canvasWidth, ch = canvasHeight;
  const long long width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (cw == 0 || ch == 0) return kNoImage;

  long long w = width, h = width * ch / cw;
  const bool byHeight = h > height;
  if (byHeight) {
    h = height;
    w = height * cw / ch;
  }
  if (w == 0 || h == 0) return kNoImage;
  long long windowWidth = cw, windowHeight = ch, offsetX = 0, offsetY = 0;
  if (byHeight) {
    windowWidth = width * cw / w;
    offsetX = (windowWidth - cw) / 2;
  } else {
    windowHeight = height * ch / h;
    offsetY = (windowHeight - ch) / 2;
  }
  if (!FitsInt(windowWidth) || !FitsInt(windowHeight)) return kNoImage;

  // Every code is decoded before anything is drawn: a code that runs past the block makes the
  // whole image bad. Each code takes at least a byte, so the count cannot outrun the block.
  std::vector<PenPoint> points;
  int x = 0, y = 0;
  for (uint32_t i = 1; i < storedCount; ++i) {
    bool down = false;
    if (!marlin::DecodePointCode(reader, x, y, &x, &y, &down)) return kNotAnImage;
    // A point off the canvas is not drawn; it stays the reference for the next code.
    if (x > cw || y > ch) continue;
    points.push_back({static_cast<int>(x + offsetX), static_cast<int>(y + offsetY), down});
  }

  const marlin::SavedDcState state(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, static_cast<int>(windowWidth), static_cast<int>(windowHeight), nullptr);
  SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
  SetViewportExtEx(dc, static_cast<int>(width), static_cast<int>(height), nullptr);
  const marlin::ScopedPen strokes(CreatePen(PS_INSIDEFRAME, pen[0], RGB(pen[3], pen[2], pen[1])));
  marlin::ScopedSelection selected(dc, strokes.Get());
  for (const PenPoint& point : points) {
    if (point.down)
      LineTo(dc, point.x, point.y);
    else
      MoveToEx(dc, point.x, point.y, nullptr);
  }
  return 0;
}

}  // namespace

int DrawSignatureImage(HDC dc, const RECT& rect, HGLOBAL image) {
  if (!image) return kNoImage;
  const marlin::GlobalLockGuard memory(image);
  if (!memory.Bytes()) return kNoImage;
  marlin::ByteReader reader(memory.Bytes(), memory.Size());
  uint16_t kind = 0;
  if (!reader.ReadU16(&kind)) return kNotAnImage;
  const bool drawable = kind == kVectorKind || kind == kVectorKind2 || kind == kBitmapKind;
  if (!drawable) return kNotAnImage;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return kNoImage;
  return kind == kBitmapKind ? DrawBitmap(dc, rect, memory.Bytes(), memory.Size())
                             : DrawVector(dc, rect, memory.Bytes(), memory.Size());
}

void DrawCaption(HDC dc, const RECT& rect, COLORREF colour, const char* text) {
  const int height = rect.bottom - rect.top;
  const marlin::ScopedFont font(CreateFontA(height / 6, height / 16, 0, 0, FW_NORMAL, FALSE, FALSE,
                                            FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                            CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0x10, "Arial"));
  const marlin::SavedDcState state(dc);
  marlin::ScopedSelection selected(dc, font.Get());
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  SetTextColor(dc, colour);
  SetBkMode(dc, OPAQUE);
  // The middle of the rectangle, wherever it lies; for the control's own rectangles, which start
  // at (0, 0), that is half its right edge.
  TextOutA(dc, (rect.left + rect.right) / 2, rect.bottom - height / 25, text,
           static_cast<int>(std::strlen(text)));
}

}  // namespace marlin::control
