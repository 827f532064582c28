// The bitmap signature image without its COM shell.
#include "StaticImageCore.h"

#include <marlin/ByteOrder.h>
#include <marlin/ScopedGdi.h>
#include <marlin/ScopedHandle.h>

#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace vek {

// The standard 16-colour default palette GDI uses for 4-bit DIBs (the VGA colours). RGBQUAD is
// {blue, green, red, reserved}.
const RGBQUAD kVgaPalette[16] = {
    {0x00, 0x00, 0x00, 0},  // 0 black
    {0x00, 0x00, 0x80, 0},  // 1 dark red
    {0x00, 0x80, 0x00, 0},  // 2 dark green
    {0x00, 0x80, 0x80, 0},  // 3 dark yellow
    {0x80, 0x00, 0x00, 0},  // 4 dark blue
    {0x80, 0x00, 0x80, 0},  // 5 dark magenta
    {0x80, 0x80, 0x00, 0},  // 6 dark cyan
    {0xC0, 0xC0, 0xC0, 0},  // 7 light grey
    {0x80, 0x80, 0x80, 0},  // 8 grey
    {0x00, 0x00, 0xFF, 0},  // 9 red
    {0x00, 0xFF, 0x00, 0},  // 10 green
    {0x00, 0xFF, 0xFF, 0},  // 11 yellow
    {0xFF, 0x00, 0x00, 0},  // 12 blue
    {0xFF, 0x00, 0xFF, 0},  // 13 magenta
    {0xFF, 0xFF, 0x00, 0},  // 14 cyan
    {0xFF, 0xFF, 0xFF, 0},  // 15 white
};

uint8_t NearestVgaIndex(uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    const int dr = red - kVgaPalette[i].rgbRed;
    const int dg = green - kVgaPalette[i].rgbGreen;
    const int db = blue - kVgaPalette[i].rgbBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

// ---- 4-bit run-length encoding -----------------------------------------------------------------

namespace {

// The longest run one RLE count byte holds.
constexpr int kMaxRun = 255;
// An encoded run (2 bytes) is used from this many pixels on; shorter stretches go into absolute
// runs, which cost half a byte a pixel plus a 2-byte header and word padding.
constexpr int kMinEncodedRun = 4;

// How many pixels from x on follow the pattern p[x], p[x + 1], p[x], p[x + 1], ... (one colour when
// the two are equal), at most `limit` and never past the row.
int AlternatingRun(const uint8_t* row, int x, int width, int limit) {
  const uint8_t first = row[x] & 0x0F;
  const uint8_t second = x + 1 < width ? (row[x + 1] & 0x0F) : first;
  int run = 0;
  while (run < limit && x + run < width && (row[x + run] & 0x0F) == ((run & 1) ? second : first)) {
    ++run;
  }
  return run;
}

void EncodeRow(const uint8_t* row, int width, std::vector<uint8_t>& out) {
  int x = 0;
  while (x < width) {
    const int run = AlternatingRun(row, x, width, kMaxRun);
    if (run >= kMinEncodedRun) {
      // Encoded mode: count, then the two colours the run alternates between.
      const uint8_t first = row[x] & 0x0F;
      const uint8_t second = (row[x + 1] & 0x0F);  // run >= 4, so x + 1 is inside the row
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(static_cast<uint8_t>((first << 4) | second));
      x += run;
      continue;
    }
    // Pixels up to where the next encoded run starts, at most 255.
    int end = x + 1;
    while (end < width && end - x < kMaxRun &&
           AlternatingRun(row, end, width, kMinEncodedRun) < kMinEncodedRun) {
      ++end;
    }
    const int count = end - x;
    if (count < 3) {
      // Absolute mode needs at least 3 pixels; one or two pixels are one encoded run.
      const uint8_t first = row[x] & 0x0F;
      const uint8_t second = count == 2 ? (row[x + 1] & 0x0F) : 0;
      out.push_back(static_cast<uint8_t>(count));
      out.push_back(static_cast<uint8_t>((first << 4) | second));
    } else {
      // Absolute mode: 00, count, the pixels two to a byte (first in the high nibble), the bytes
      // padded to a 16-bit boundary.
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(count));
      const int bytes = (count + 1) / 2;
      for (int i = 0; i < bytes; ++i) {
        const uint8_t high = row[x + 2 * i] & 0x0F;
        const uint8_t low = 2 * i + 1 < count ? (row[x + 2 * i + 1] & 0x0F) : 0;
        out.push_back(static_cast<uint8_t>((high << 4) | low));
      }
      if (bytes & 1) out.push_back(0);
    }
    x = end;
  }
}

}  // namespace

std::vector<uint8_t> EncodeRle4(const uint8_t* indices, int width, int height) {
  std::vector<uint8_t> out;
  if (!indices || width < 1 || height < 1) return out;
  // A row never takes more than its absolute runs: per 255 pixels 2 + 128 bytes, plus the escape.
  const size_t perRow =
      static_cast<size_t>((width + kMaxRun - 1) / kMaxRun) * 2 + static_cast<size_t>(width) / 2 + 4;
  out.reserve(perRow * static_cast<size_t>(height) / 4 + 16);
  for (int y = 0; y < height; ++y) {
    EncodeRow(indices + static_cast<size_t>(y) * static_cast<size_t>(width), width, out);
    out.push_back(0);
    out.push_back(y + 1 < height ? 0 : 1);  // end of line, or end of bitmap after the last row
  }
  return out;
}

// ---- fitting ------------------------------------------------------------------------------------

namespace {

// Rounds to single precision through memory, so that the 32-bit build (x87, which keeps excess
// precision in registers) gives the same figures as the 64-bit one (SSE).
float ToSingle(double value) {
  volatile float stored = static_cast<float>(value);
  return stored;
}

}  // namespace

RECT FitIntoCanvas(LONG width, LONG height) {
  const float rx = ToSingle(static_cast<double>(width) / kStaticImageWidth);
  const float ry = ToSingle(static_cast<double>(height) / kStaticImageHeight);
  RECT target;
  if (rx > ry) {
    // Relatively wider: full width, centred vertically.
    const LONG h = static_cast<LONG>(ToSingle(static_cast<float>(height) / rx));
    const LONG top = kStaticImageHeight / 2 - h / 2;
    target = {0, top, kStaticImageWidth, top + h};
  } else {
    const LONG w = static_cast<LONG>(ToSingle(static_cast<float>(width) / ry));
    const LONG left = kStaticImageWidth / 2 - w / 2;
    target = {left, 0, left + w, kStaticImageHeight};
  }
  return target;
}

// ---- packed DIBs --------------------------------------------------------------------------------

bool ViewPackedDib(const BYTE* block, size_t size, PackedDibView* view) {
  if (!block || !view || size < 4) return false;
  PackedDibView::Info& info = view->info;
  std::memset(&info, 0, sizeof info);

  const uint32_t headerSize = marlin::LoadU32LE(block);
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = BI_RGB, sizeImage = 0, colourCount = 0;
  uint64_t tableOffset = 0, entrySize = 0;
  bool core = false;
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    if (size < sizeof(BITMAPCOREHEADER)) return false;
    core = true;
    width = marlin::LoadU16LE(block + 4);  // 16-bit, unsigned
    height = marlin::LoadU16LE(block + 6);
    bitCount = marlin::LoadU16LE(block + 10);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
    colourCount = bitCount <= 8 ? 1u << bitCount : 0;
    tableOffset = sizeof(BITMAPCOREHEADER);
    entrySize = sizeof(RGBTRIPLE);
  } else if (headerSize >= sizeof(BITMAPINFOHEADER)) {
    if (headerSize > size) return false;
    width = static_cast<int32_t>(marlin::LoadU32LE(block + 4));
    height = static_cast<int32_t>(marlin::LoadU32LE(block + 8));
    bitCount = marlin::LoadU16LE(block + 14);
    compression = marlin::LoadU32LE(block + 16);
    sizeImage = marlin::LoadU32LE(block + 20);
    const uint32_t clrUsed = marlin::LoadU32LE(block + 32);
    switch (compression) {
      case BI_RGB:
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
            bitCount != 32) {
          return false;
        }
        break;
      case BI_BITFIELDS:
        if (bitCount != 16 && bitCount != 32) return false;
        break;
      case BI_RLE8:
        if (bitCount != 8 || height < 0) return false;
        break;
      case BI_RLE4:
        if (bitCount != 4 || height < 0) return false;
        break;
      default:  // BI_JPEG, BI_PNG and anything unknown
        return false;
    }
    tableOffset = headerSize;
    if (compression == BI_BITFIELDS) {
      // The three masks follow a 40-byte header, and are part of any larger one.
      const uint64_t masksEnd = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
      if (masksEnd > size) return false;
      std::memcpy(info.colours, block + sizeof(BITMAPINFOHEADER), 3 * sizeof(DWORD));
      if (tableOffset < masksEnd) tableOffset = masksEnd;
    }
    if (bitCount <= 8) {
      colourCount = clrUsed ? clrUsed : 1u << bitCount;
      if (colourCount > (1u << bitCount)) return false;
    } else {
      colourCount = clrUsed;  // an optional table for palette devices, skipped
    }
    entrySize = sizeof(RGBQUAD);
  } else {
    return false;
  }

  if (width <= 0 || height == 0) return false;
  const bool topDown = height < 0;
  if (topDown) height = -height;  // from a 32-bit value: cannot overflow in 64 bits

  const uint64_t bitsOffset = tableOffset + static_cast<uint64_t>(colourCount) * entrySize;
  if (tableOffset > size || bitsOffset > size) return false;
  const uint64_t remaining = size - bitsOffset;

  uint64_t bitsSize;
  if (compression == BI_RLE4 || compression == BI_RLE8) {
    if (sizeImage == 0 || sizeImage > remaining) return false;
    bitsSize = sizeImage;
  } else {
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (stride > remaining || static_cast<uint64_t>(height) > remaining / stride) return false;
    bitsSize = stride * static_cast<uint64_t>(height);
  }

  // The header GDI gets. Uncompressed bits get their true size: GDI does not read biSizeImage
  // for them, and a value the caller got wrong is not passed on.
  BITMAPINFOHEADER& h = info.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = static_cast<LONG>(width);
  h.biHeight = static_cast<LONG>(topDown ? -height : height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = compression;
  h.biSizeImage = static_cast<DWORD>(bitsSize);
  if (!core) {
    h.biXPelsPerMeter = static_cast<LONG>(marlin::LoadU32LE(block + 24));
    h.biYPelsPerMeter = static_cast<LONG>(marlin::LoadU32LE(block + 28));
  }
  if (bitCount <= 8) {
    h.biClrUsed = colourCount;
    const BYTE* table = block + tableOffset;
    for (uint32_t i = 0; i < colourCount; ++i) {
      const BYTE* e = table + i * entrySize;
      info.colours[i].rgbBlue = e[0];
      info.colours[i].rgbGreen = e[1];
      info.colours[i].rgbRed = e[2];
      info.colours[i].rgbReserved = 0;
    }
  }

  view->bits = block + bitsOffset;
  view->bitsSize = static_cast<size_t>(bitsSize);
  view->width = static_cast<LONG>(width);
  view->height = static_cast<LONG>(height);
  return true;
}

// ---- GDI helpers --------------------------------------------------------------------------------

namespace {

// The screen's device context for one scope.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory device context for one scope.
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// A GDI bitmap deleted at the end of the scope.
class OwnedBitmap {
 public:
  explicit OwnedBitmap(HBITMAP bitmap) : bitmap_(bitmap) {}
  ~OwnedBitmap() {
    if (bitmap_) DeleteObject(bitmap_);
  }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  HBITMAP Get() const { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

// The painting routine shared by Draw and the canvas fitting: the whole DIB into (left, top, width,
// height), stretch mode BLACKONWHITE, SetDIBitsToDevice when the sizes match exactly, else
// StretchDIBits with SRCCOPY; colours as RGB, no palette selected. The device context's stretch
// mode is restored afterwards. False when GDI painted nothing.
bool PaintDib(HDC dc, const PackedDibView& dib, int left, int top, int width, int height) {
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&dib.info);
  const int previousMode = SetStretchBltMode(dc, BLACKONWHITE);
  int lines;
  if (width == dib.width && height == dib.height) {
    lines = SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(width), static_cast<DWORD>(height),
                              0, 0, 0, static_cast<UINT>(height), dib.bits, info, DIB_RGB_COLORS);
  } else {
    lines = StretchDIBits(dc, left, top, width, height, 0, 0, dib.width, dib.height, dib.bits, info,
                          DIB_RGB_COLORS, SRCCOPY);
  }
  if (previousMode) SetStretchBltMode(dc, previousMode);
  return lines > 0;  // 0: nothing painted; GDI_ERROR (-1): failed
}

// Fits the source into the white 600 x 200 canvas and returns the
// canvas as 4-bit indices into kVgaPalette, bottom-up rows; empty on failure.
std::vector<uint8_t> FitIntoCanvasIndices(const PackedDibView& source) {
  std::vector<uint8_t> none;
  ScreenDc screen;
  if (!screen.Get()) return none;
  MemoryDc memory(screen.Get());
  if (!memory.Get()) return none;
  OwnedBitmap canvas(CreateCompatibleBitmap(screen.Get(), kStaticImageWidth, kStaticImageHeight));
  if (!canvas.Get()) return none;

  {
    marlin::ScopedSelection selected(memory.Get(), canvas.Get());
    if (!selected.Selected()) return none;
    RECT all = {0, 0, kStaticImageWidth, kStaticImageHeight};
    if (!FillRect(memory.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)))) {
      return none;
    }
    const RECT target = FitIntoCanvas(source.width, source.height);
    const int w = target.right - target.left, h = target.bottom - target.top;
    // A source so thin that it shrinks to nothing leaves the canvas white.
    if (w > 0 && h > 0 && !PaintDib(memory.Get(), source, target.left, target.top, w, h)) {
      return none;
    }
    GdiFlush();
  }  // the canvas is deselected: GetDIBits must not read a selected bitmap

  // Read back as 24 bits per pixel, bottom-up.
  constexpr size_t kStride = (kStaticImageWidth * 24 + 31) / 32 * 4;
  std::vector<uint8_t> pixels(kStride * kStaticImageHeight);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kStaticImageWidth;
  info.bmiHeader.biHeight = kStaticImageHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  if (GetDIBits(memory.Get(), canvas.Get(), 0, kStaticImageHeight, pixels.data(), &info,
                DIB_RGB_COLORS) != kStaticImageHeight) {
    return none;
  }

  // Every canvas pixel becomes the nearest of the 16 VGA colours of the stored colour table.
  std::vector<uint8_t> indices(static_cast<size_t>(kStaticImageWidth) * kStaticImageHeight);
  uint32_t lastColour = 0xFFFFFFFFu;
  uint8_t lastIndex = 0;
  for (LONG y = 0; y < kStaticImageHeight; ++y) {
    const uint8_t* p = pixels.data() + kStride * static_cast<size_t>(y);
    uint8_t* out = indices.data() + static_cast<size_t>(y) * kStaticImageWidth;
    for (LONG x = 0; x < kStaticImageWidth; ++x, p += 3) {
      const uint32_t colour = p[0] | (p[1] << 8) | (p[2] << 16);
      if (colour != lastColour) {
        lastColour = colour;
        lastIndex = NearestVgaIndex(p[2], p[1], p[0]);
      }
      out[x] = lastIndex;
    }
  }
  return indices;
}

// The stored bitmap as a packed DIB: BITMAPINFOHEADER (600 x 200, 4 bits, BI_RLE4), the 16-entry
// VGA colour table, the RLE bits.
std::vector<uint8_t> PackRle4Dib(const std::vector<uint8_t>& rle) {
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + sizeof kVgaPalette + rle.size());
  marlin::ByteWriter w(dib.data(), dib.size());
  w.WriteU32(sizeof(BITMAPINFOHEADER))
      .WriteU32(static_cast<uint32_t>(kStaticImageWidth))
      .WriteU32(static_cast<uint32_t>(kStaticImageHeight))
      .WriteU16(1)                                  // planes
      .WriteU16(4)                                  // bit count
      .WriteU32(BI_RLE4)                            // compression
      .WriteU32(static_cast<uint32_t>(rle.size()))  // image size
      .WriteU32(0)                                  // x pixels per metre
      .WriteU32(0)                                  // y pixels per metre
      .WriteU32(0)                                  // colours used: all 16
      .WriteU32(0);                                 // colours important: all
  for (const RGBQUAD& c : kVgaPalette) {
    const uint8_t entry[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
    w.WriteBytes(entry, 4);
  }
  w.WriteBytes(rle.data(), rle.size());
  if (!w.Ok()) dib.clear();
  return dib;
}

}  // namespace

// ---- GlobalBlock --------------------------------------------------------------------------------

namespace static_detail {

GlobalBlock::GlobalBlock(GlobalBlock&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)) {}

GlobalBlock& GlobalBlock::operator=(GlobalBlock&& other) noexcept {
  if (this != &other) Reset(std::exchange(other.block_, nullptr));
  return *this;
}

void GlobalBlock::Reset(HGLOBAL block) {
  if (block_) GlobalFree(block_);
  block_ = block;
}

GlobalBlock GlobalBlock::Allocate(SIZE_T size, bool zero) {
  return GlobalBlock(GlobalAlloc(GMEM_MOVEABLE | (zero ? GMEM_ZEROINIT : 0), size));
}

GlobalBlock GlobalBlock::CopyOf(HGLOBAL source) {
  if (!source) return GlobalBlock();
  const SIZE_T size = GlobalSize(source);
  if (size == 0) return Allocate(0, true);  // an empty block has nothing to lock
  const void* from = GlobalLock(source);
  if (!from) return GlobalBlock();
  GlobalBlock copy = Allocate(size, false);
  if (copy) {
    void* to = GlobalLock(copy.Get());
    if (to) {
      std::memcpy(to, from, size);
      GlobalUnlock(copy.Get());
    } else {
      copy.Reset();
    }
  }
  GlobalUnlock(source);
  return copy;
}

}  // namespace static_detail

// ---- StaticImageCore ----------------------------------------------------------------------------

using static_detail::GlobalBlock;

namespace {

HRESULT CopyPair(const LONG from[2], LONG to[2], bool ready) {
  if (!to) return E_POINTER;
  if (!ready) return E_UNEXPECTED;
  to[0] = from[0];
  to[1] = from[1];
  return S_OK;
}

}  // namespace

HRESULT StaticImageCore::GetSize(LONG size[2]) const { return CopyPair(size_, size, ready_); }

HRESULT StaticImageCore::GetExtent(LONG extent[2]) const {
  return CopyPair(extent_, extent, ready_);
}

HRESULT StaticImageCore::GetResolution(LONG resolution[2]) const {
  return CopyPair(resolution_, resolution, ready_);
}

HRESULT StaticImageCore::Draw(HDC dc, const RECT* target, DWORD /*flags*/) const {
  if (!dc || !target) return E_INVALIDARG;
  if (!bitmap_ || format_ != kDibFormatRle4) return E_UNEXPECTED;
  const int64_t width = static_cast<int64_t>(target->right) - target->left;
  const int64_t height = static_cast<int64_t>(target->bottom) - target->top;
  if (width < INT_MIN || width > INT_MAX || height < INT_MIN || height > INT_MAX) {
    return E_INVALIDARG;
  }
  marlin::GlobalLockGuard locked(bitmap_.Get());
  PackedDibView view;
  if (!locked.Bytes() || !ViewPackedDib(locked.Bytes(), bitmap_.Size(), &view)) {
    return E_UNEXPECTED;
  }
  PaintDib(dc, view, target->left, target->top, static_cast<int>(width), static_cast<int>(height));
  return S_OK;
}

HRESULT StaticImageCore::SetDIB(HGLOBAL dib, LONG format) {
  if (ready_) InitNew();
  if (format != kDibFormatPackedGlobal) return E_UNEXPECTED;
  if (!dib) return E_UNEXPECTED;

  // The object works on its own copy of the caller's block.
  GlobalBlock copy;
  SIZE_T size = 0;
  {
    marlin::GlobalLockGuard source(dib);
    if (!source.Bytes()) return E_UNEXPECTED;
    size = GlobalSize(dib);
    if (size == 0) return E_UNEXPECTED;
    copy = GlobalBlock::Allocate(size, false);
    if (!copy) return E_OUTOFMEMORY;
    marlin::GlobalLockGuard to(copy.Get());
    if (!to.Bytes()) return E_OUTOFMEMORY;
    std::memcpy(to.Bytes(), source.Bytes(), size);
  }

  std::vector<uint8_t> packed;
  try {
    marlin::GlobalLockGuard bytes(copy.Get());
    PackedDibView view;
    if (!bytes.Bytes() || !ViewPackedDib(bytes.Bytes(), size, &view)) return E_UNEXPECTED;
    const std::vector<uint8_t> indices = FitIntoCanvasIndices(view);
    if (indices.empty()) return E_UNEXPECTED;
    packed = PackRle4Dib(EncodeRle4(indices.data(), kStaticImageWidth, kStaticImageHeight));
  } catch (const std::bad_alloc&) {
    return E_UNEXPECTED;
  }
  if (packed.empty()) return E_UNEXPECTED;
  copy.Reset();

  GlobalBlock result = GlobalBlock::Allocate(packed.size(), false);
  if (!result) return E_UNEXPECTED;
  {
    marlin::GlobalLockGuard to(result.Get());
    if (!to.Bytes()) return E_UNEXPECTED;
    std::memcpy(to.Bytes(), packed.data(), packed.size());
  }
  bitmap_ = std::move(result);
  format_ = kDibFormatRle4;
  ready_ = true;
  return S_OK;
}

HRESULT StaticImageCore::Load(const BYTE* data, ULONG* length) {
  if (!data || !length) return E_POINTER;
  if (ready_) InitNew();
  if (*length < kStaticImageHeaderSize) return E_INVALIDARG;
  const uint32_t payload = marlin::LoadU32LE(data + 28);
  if (static_cast<uint64_t>(*length) < uint64_t{kStaticImageHeaderSize} + payload) {
    return E_INVALIDARG;
  }
  *length = 0;
  if (marlin::LoadU16LE(data) != kStaticImageKind) return E_INVALIDARG;

  GlobalBlock block = GlobalBlock::Allocate(payload, true);
  if (!block) return E_OUTOFMEMORY;
  if (payload) {
    marlin::GlobalLockGuard to(block.Get());
    if (!to.Bytes()) return E_OUTOFMEMORY;
    std::memcpy(to.Bytes(), data + kStaticImageHeaderSize, payload);
  }
  extent_[0] = marlin::LoadU16LE(data + 20);
  extent_[1] = marlin::LoadU16LE(data + 22);
  resolution_[0] = marlin::LoadU16LE(data + 24);
  resolution_[1] = marlin::LoadU16LE(data + 26);
  size_[0] = size_[1] = 0;
  format_ = kDibFormatRle4;
  bitmap_ = std::move(block);
  ready_ = true;
  *length = payload + kStaticImageHeaderSize;
  return S_OK;
}

HRESULT StaticImageCore::Save(BYTE* buffer, ULONG* length) const {
  if (!length) return E_POINTER;
  *length = 0;
  if (!buffer) return E_POINTER;
  if (!ready_ || !bitmap_) return E_UNEXPECTED;
  const SIZE_T blockSize = bitmap_.Size();
  if (blockSize > ULONG_MAX - kStaticImageHeaderSize) return E_UNEXPECTED;
  marlin::GlobalLockGuard from(bitmap_.Get());
  if (blockSize && !from.Bytes()) return E_UNEXPECTED;

  const size_t total = blockSize + kStaticImageHeaderSize;
  marlin::ByteWriter w(buffer, total);
  w.WriteU16(kStaticImageKind)
      .WriteZeros(18)
      .WriteU16(static_cast<uint16_t>(extent_[0]))
      .WriteU16(static_cast<uint16_t>(extent_[1]))
      .WriteU16(static_cast<uint16_t>(resolution_[0]))
      .WriteU16(static_cast<uint16_t>(resolution_[1]))
      .WriteU32(static_cast<uint32_t>(blockSize));
  if (blockSize) w.WriteBytes(from.Bytes(), blockSize);
  if (!w.Ok()) return E_UNEXPECTED;
  *length = static_cast<ULONG>(total);
  return S_OK;
}

HRESULT StaticImageCore::GetSizeMax(ULONG* length) const {
  if (!length) return E_POINTER;
  *length = 0;
  if (!ready_ || !bitmap_) return E_UNEXPECTED;
  const SIZE_T blockSize = bitmap_.Size();
  if (blockSize > ULONG_MAX - kStaticImageHeaderSize) return E_UNEXPECTED;
  *length = static_cast<ULONG>(blockSize + kStaticImageHeaderSize);
  return S_OK;
}

HRESULT StaticImageCore::InitNew() {
  ready_ = false;
  bitmap_.Reset();
  format_ = 0;
  size_[0] = size_[1] = 0;
  extent_[0] = extent_[1] = 0;
  resolution_[0] = resolution_[1] = 0;
  return S_OK;
}

HRESULT StaticImageCore::CopyFrom(const StaticImageCore& other) {
  if (&other == this) return S_OK;
  GlobalBlock copy;
  if (other.bitmap_) {
    copy = GlobalBlock::CopyOf(other.bitmap_.Get());
    if (!copy) return E_OUTOFMEMORY;
  }
  for (int i = 0; i < 2; ++i) {
    size_[i] = other.size_[i];
    extent_[i] = other.extent_[i];
    resolution_[i] = other.resolution_[i];
  }
  ready_ = other.ready_;
  format_ = copy ? kDibFormatRle4 : 0;
  bitmap_ = std::move(copy);
  return S_OK;
}

}  // namespace vek
