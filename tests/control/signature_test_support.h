// Signature images written out by hand and a white canvas to draw them on, for the tests of the
// control's drawing and pictures.
#pragma once

#include "ByteBuilder.h"

#include <marlin/PointCodes.h>
#include <marlin/ScopedGdi.h>
#include <marlin/ScopedHandle.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace control_testing {

using marlin_testing::Bytes;

struct Point {
  int x, y;
  bool down;
};

// The 32-byte image header: kind at 0, payload length at 28; then the payload.
inline Bytes ImageHeader(uint16_t kind, uint32_t payloadLength, const Bytes& payload = {}) {
  Bytes b(32 + payload.size(), 0);
  b[0] = static_cast<uint8_t>(kind);
  b[1] = static_cast<uint8_t>(kind >> 8);
  marlin_testing::SetU32(b, 28, payloadLength);
  if (!payload.empty()) std::memcpy(b.data() + 32, payload.data(), payload.size());
  return b;
}

// A vector image: pen width, colour, canvas and the points coded one after the other.
// `storedCount` overrides the stored count (points + 1).
inline Bytes VectorImage(uint16_t canvasWidth, uint16_t canvasHeight,
                         const std::vector<Point>& points, COLORREF colour = RGB(0, 0, 0),
                         uint8_t penWidth = 1, int storedCount = -1) {
  Bytes payload = {penWidth, GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  marlin_testing::PutU16(payload, canvasWidth);
  marlin_testing::PutU16(payload, canvasHeight);
  marlin_testing::PutU32(payload, storedCount >= 0 ? static_cast<uint32_t>(storedCount)
                                                   : static_cast<uint32_t>(points.size() + 1));
  int x = 0, y = 0;
  for (const Point& p : points) {
    uint8_t code[marlin::kMaxPointCodeSize];
    const size_t size = marlin::EncodePointCode(x, y, p.x, p.y, p.down, code);
    payload.insert(payload.end(), code, code + size);
    x = p.x;
    y = p.y;
  }
  return ImageHeader(1, static_cast<uint32_t>(payload.size()), payload);
}

// A bitmap image of one row of 24-bit pixels; `packedLength` overrides the stored length.
inline Bytes BitmapImage(const std::vector<COLORREF>& row, int64_t packedLength = -1) {
  Bytes dib;
  marlin_testing::PutU32(dib, 40);
  marlin_testing::PutU32(dib, static_cast<uint32_t>(row.size()));
  marlin_testing::PutU32(dib, 1);
  marlin_testing::PutU16(dib, 1);
  marlin_testing::PutU16(dib, 24);
  for (int i = 0; i < 6; ++i) marlin_testing::PutU32(dib, 0);
  for (COLORREF c : row) {
    dib.push_back(GetBValue(c));
    dib.push_back(GetGValue(c));
    dib.push_back(GetRValue(c));
  }
  while ((dib.size() - 40) % 4) dib.push_back(0);
  return ImageHeader(
      6,
      packedLength >= 0 ? static_cast<uint32_t>(packedLength) : static_cast<uint32_t>(dib.size()),
      dib);
}

// A movable block holding `bytes`.
inline marlin::GlobalBlock BlockOf(const Bytes& bytes) {
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(bytes.size())) return block;
  const marlin::GlobalLockGuard memory(block.Get());
  if (!bytes.empty()) std::memcpy(memory.Bytes(), bytes.data(), bytes.size());
  return block;
}

inline Bytes BytesOf(HGLOBAL block) {
  const marlin::GlobalLockGuard memory(block);
  if (!memory.Bytes()) return {};
  return Bytes(memory.Bytes(), memory.Bytes() + memory.Size());
}

// A white 32-bit canvas in a memory device context.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), dc_(nullptr) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    pixels_ = static_cast<const uint32_t*>(pixels);
    selection_ = SelectObject(dc_.Get(), bitmap_.Get());
    const RECT all = {0, 0, width, height};
    FillRect(dc_.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() { SelectObject(dc_.Get(), selection_); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Dc() const { return dc_.Get(); }
  bool Ready() const { return pixels_ != nullptr; }
  // The pixel as a COLORREF.
  COLORREF At(int x, int y) const {
    GdiFlush();
    const uint32_t p = pixels_[y * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  bool White(int x, int y) const { return At(x, y) == RGB(255, 255, 255); }
  int CountNotWhite() const {
    int count = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) count += White(x, y) ? 0 : 1;
    return count;
  }
  // The smallest rectangle holding every pixel that is not white; empty when there is none.
  RECT InkBounds() const {
    RECT r = {width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (!White(x, y)) {
          if (x < r.left) r.left = x;
          if (y < r.top) r.top = y;
          if (x + 1 > r.right) r.right = x + 1;
          if (y + 1 > r.bottom) r.bottom = y + 1;
        }
    return r;
  }

 private:
  int width_, height_;
  marlin::ScopedMemoryDc dc_;
  marlin::ScopedBitmap bitmap_;
  const uint32_t* pixels_ = nullptr;
  HGDIOBJ selection_ = nullptr;
};

}  // namespace control_testing
