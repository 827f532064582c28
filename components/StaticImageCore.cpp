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

// ---- canvas -------------------------------------------------------------------------------------

namespace {

// Fits the source into the white 600 x 200 canvas and returns the canvas as the stored bitmap: a
// packed 4-bit RLE DIB in the VGA colours; empty on failure.
std::vector<uint8_t> FitIntoCanvasDib(const marlin::PackedDibView& source) {
  std::vector<uint8_t> none;
  marlin::ScopedWindowDc screen(nullptr);
  if (!screen) return none;
  marlin::ScopedMemoryDc memory(screen.Get());
  if (!memory) return none;
  marlin::ScopedBitmap canvas(
      CreateCompatibleBitmap(screen.Get(), kStaticImageWidth, kStaticImageHeight));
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
    if (w > 0 && h > 0 && !marlin::PaintDib(memory.Get(), source, target.left, target.top, w, h)) {
      return none;
    }
    GdiFlush();
  }  // the canvas is deselected: GetDIBits must not read a selected bitmap

  return marlin::Rle4DibOfBitmap(memory.Get(), canvas.Get(), kStaticImageWidth, kStaticImageHeight);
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
  marlin::PackedDibView view;
  if (!locked.Bytes() || !marlin::ViewPackedDib(locked.Bytes(), bitmap_.Size(), &view)) {
    return E_UNEXPECTED;
  }
  // The held bitmap is the canvas; a loaded one of more pixels (its size comes from the persisted
  // bytes) would have GDI expand it in full for every paint, for seconds and hundreds of megabytes.
  if (static_cast<int64_t>(view.width) * view.height >
      static_cast<int64_t>(kStaticImageWidth) * kStaticImageHeight) {
    return E_UNEXPECTED;
  }
  marlin::PaintDib(dc, view, target->left, target->top, static_cast<int>(width),
                   static_cast<int>(height));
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
    marlin::PackedDibView view;
    if (!bytes.Bytes() || !marlin::ViewPackedDib(bytes.Bytes(), size, &view)) return E_UNEXPECTED;
    packed = FitIntoCanvasDib(view);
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
