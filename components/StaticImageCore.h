// The bitmap signature image without its COM shell: a signature held as a 600 x 200
// 4-bit run-length-encoded DIB in an owned movable global memory block, fitted once from whatever
// packed DIB it is given, drawn stretched into any rectangle, and persisted behind the 32-byte
// image header both image classes share.
//
// The COM class VekStaticImage forwards IVekSigImage, IVekStaticImage and IVekPersistMem to one
// StaticImageCore; Clone builds a new object and calls CopyFrom.
//
// The 4-bit RLE bitmap is produced by the project's own encoder (marlin/Rle4Bitmap.h), not by GDI.
// GDI is used to paint the source into the canvas, to read the canvas back and to draw the stored
// bitmap.
#pragma once

#include "VekComponents.h"

#include <marlin/PackedDib.h>
#include <marlin/Rle4Bitmap.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vek {

// The canvas every source is fitted into, and the stored bitmap's geometry.
constexpr LONG kStaticImageWidth = 600;
constexpr LONG kStaticImageHeight = 200;

// Persisted form: the 32-byte image header (kind 6), then the packed DIB.
constexpr ULONG kStaticImageHeaderSize = 32;
constexpr uint16_t kStaticImageKind = 6;

// SetDIB's only accepted format: a packed DIB in a global memory block.
constexpr LONG kDibFormatPackedGlobal = 1;
// The format held while a bitmap is held: a packed 4-bit RLE DIB.
constexpr WORD kDibFormatRle4 = 6;

// The stored bitmap's colours and encoding, and the checked view of packed DIBs, live in common/,
// where the signing control uses them too.
using marlin::EncodeRle4;
using marlin::kVgaPalette;
using marlin::NearestVgaIndex;
using marlin::PackedDibView;
using marlin::ViewPackedDib;

// Where a source of w x h pixels goes inside the 600 x 200 canvas:
// rx = w / 600 and ry = h / 200 in single precision; a relatively wider source fills the width and
// is centred vertically, otherwise it fills the height and is centred horizontally.
RECT FitIntoCanvas(LONG width, LONG height);

namespace static_detail {

// An owned movable global memory block, freed with GlobalFree.
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(HGLOBAL block) : block_(block) {}
  GlobalBlock(GlobalBlock&& other) noexcept;
  GlobalBlock& operator=(GlobalBlock&& other) noexcept;
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() { Reset(); }

  // A new movable block of `size` bytes (zero-initialised when `zero`); empty when it cannot be
  // allocated. A size of 0 gives a valid handle to an empty block.
  static GlobalBlock Allocate(SIZE_T size, bool zero);
  // A new movable block with a copy of `source`'s bytes; empty when `source` cannot be locked or
  // the copy cannot be allocated.
  static GlobalBlock CopyOf(HGLOBAL source);

  HGLOBAL Get() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  // GlobalSize of the block; 0 when there is none.
  SIZE_T Size() const { return block_ ? GlobalSize(block_) : 0; }
  void Reset(HGLOBAL block = nullptr);

 private:
  HGLOBAL block_ = nullptr;
};

}  // namespace static_detail

class StaticImageCore {
 public:
  StaticImageCore() = default;
  StaticImageCore(const StaticImageCore&) = delete;
  StaticImageCore& operator=(const StaticImageCore&) = delete;
  ~StaticImageCore() = default;

  // IVekSigImage.
  HRESULT GetSize(LONG size[2]) const;
  HRESULT GetExtent(LONG extent[2]) const;
  HRESULT GetResolution(LONG resolution[2]) const;
  // Paints the whole bitmap into `target` (flags ignored, no aspect ratio kept). The held block is
  // checked like a caller's DIB first: a block that is not a DIB (Load accepts any payload) draws
  // nothing and gives E_UNEXPECTED.
  HRESULT Draw(HDC dc, const RECT* target, DWORD flags) const;

  // IVekStaticImage. A null or unlockable handle, or a DIB whose header does not fit its block,
  // gives E_UNEXPECTED; the copy of the caller's block not being allocated gives E_OUTOFMEMORY.
  HRESULT SetDIB(HGLOBAL dib, LONG format);

  // IVekPersistMem.
  HRESULT Load(const BYTE* data, ULONG* length);
  HRESULT Save(BYTE* buffer, ULONG* length) const;
  HRESULT GetSizeMax(ULONG* length) const;
  HRESULT InitNew();

  // For the COM shell's Clone: size, extent, resolution and ready flag of `other`, format 6 and a
  // copy of its bitmap block. E_OUTOFMEMORY when the block cannot be copied (this image then stays
  // unchanged). An `other` without a bitmap gives its geometry and ready flag, no bitmap, format 0.
  HRESULT CopyFrom(const StaticImageCore& other);

  bool HasBitmap() const { return static_cast<bool>(bitmap_); }
  bool Ready() const { return ready_; }
  WORD Format() const { return format_; }
  // The held block (still owned by this object), or null.
  HGLOBAL Bitmap() const { return bitmap_.Get(); }

 private:
  LONG size_[2] = {0, 0};
  LONG extent_[2] = {0, 0};
  LONG resolution_[2] = {0, 0};
  bool ready_ = false;
  WORD format_ = 0;
  static_detail::GlobalBlock bitmap_;
};

}  // namespace vek
