// The bitmap signature image without its COM shell: a signature held as a 600 x 200
// 4-bit run-length-encoded DIB in an owned movable global memory block, fitted once from whatever
// packed DIB it is given, drawn stretched into any rectangle, and persisted behind the 32-byte
// image header both image classes share.
//
// The COM class VekStaticImage forwards IVekSigImage, IVekStaticImage and IVekPersistMem to one
// StaticImageCore; Clone builds a new object and calls CopyFrom.
//
// The 4-bit RLE bitmap is produced by this file's own encoder (EncodeRle4), not by GDI: Wine's
// GetDIBits never produces BI_RLE4 output, and encoding here makes the stored bytes independent of
// the display driver. GDI is used to paint the source into the canvas, to read the canvas back as
// 24 bits per pixel and to draw the stored bitmap.
#pragma once

#include "VekComponents.h"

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

// The 16-entry colour table of the stored bitmap: the standard 16-colour default palette GDI uses
// for 4-bit DIBs (the VGA colours), in this order: black, dark red, dark green, dark yellow, dark
// blue, dark magenta, dark cyan, light grey 0xC0C0C0, grey 0x808080, red, green, yellow, blue,
// magenta, cyan, white.
extern const RGBQUAD kVgaPalette[16];

// The index in kVgaPalette nearest to (red, green, blue): the smallest squared distance in RGB,
// the lower index on a tie.
uint8_t NearestVgaIndex(uint8_t red, uint8_t green, uint8_t blue);

// Encodes a 4-bit image as BI_RLE4 bits. `indices` holds width x height colour indices (0-15), one
// per byte, row by row from the bottom row up (the order DIBs store rows); width and height are at
// least 1 and width at most 65535. Every row is coded in full (no delta escapes): encoded runs of
// up to 255 pixels of one colour or of two alternating colours, absolute runs of 3 to 255 pixels
// padded to a 16-bit boundary, 00 00 after every row but the last, 00 01 after the last. An empty
// result means invalid arguments.
std::vector<uint8_t> EncodeRle4(const uint8_t* indices, int width, int height);

// Where a source of w x h pixels goes inside the 600 x 200 canvas:
// rx = w / 600 and ry = h / 200 in single precision; a relatively wider source fills the width and
// is centred vertically, otherwise it fills the height and is centred horizontally.
RECT FitIntoCanvas(LONG width, LONG height);

// A packed DIB (header, colour table or masks, bits) whose parts were all checked to lie inside
// its block.
struct PackedDibView {
  // The header as GDI gets it: the caller's header converted to a BITMAPINFOHEADER (a
  // BITMAPCOREHEADER's RGBTRIPLE table widened to RGBQUADs, larger headers cut to 40 bytes with
  // their three bit-field masks kept), followed by room for 256 colour entries. GDI therefore reads
  // no header or colour-table byte from the caller's block, only the checked bits.
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];  // also the three DWORD masks of BI_BITFIELDS, in colours[0..2]
  };
  Info info;
  const BYTE* bits = nullptr;
  size_t bitsSize = 0;
  LONG width = 0;   // pixels, > 0
  LONG height = 0;  // pixels, > 0 (the absolute value of a top-down DIB's height)
};

// Checks every header field of the packed DIB in [block, block + size): header size 12
// (BITMAPCOREHEADER) or at least 40 (BITMAPINFOHEADER and its successors), width and height,
// bit count, compression, colour-table size (and the three masks of BI_BITFIELDS), and the size of
// the bits (stride x height for uncompressed bits, biSizeImage for BI_RLE4 / BI_RLE8). Accepted:
// 1, 4, 8, 16, 24 and 32 bits uncompressed, 16 and 32 bits BI_BITFIELDS, bottom-up BI_RLE4 and
// BI_RLE8. Returns false, having read nothing outside the block, when any part does not fit or a
// field is not one of those.
bool ViewPackedDib(const BYTE* block, size_t size, PackedDibView* view);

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
