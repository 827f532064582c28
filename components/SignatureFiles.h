// The two signature files the file window shows, read without any COM object: the pen-point file
// (.pps) a handheld device's synchronisation leaves, and a scanned BMP file.
//
// The file window creates the image itself and feeds it from these readers; LoadPenPointImage is
// the step that fills a vector image from a read pen-point file.
//
// Pen-point file, little-endian 16-bit words: version (at most 256), one ignored word, three
// (length, that many bytes) blocks that are skipped, the point count, then per point an x word
// (bits 0-14 x, bit 15 pen down) and a y word. Its y axis points up.
#pragma once

#include "VekComponents.h"

#include <marlin/ComPtr.h>

#include <windows.h>

#include <vector>

namespace vek {

// The newest pen-point file version understood.
constexpr unsigned kPenPointMaxVersion = 256;
// Files larger than this are refused unread; a real pen-point file stays below half a megabyte.
constexpr unsigned long long kPenPointMaxFileSize = 16ull * 1024 * 1024;

// The size of a BITMAPFILEHEADER as stored in a file.
constexpr unsigned kBmpFileHeaderSize = 14;

struct PenPointSignature {
  // Every point of the file, moved so the smallest x is 0 and flipped so y points down; `down` is
  // 0x8000 for a pen-down point and 0 otherwise.
  std::vector<VekPenPoint> points;
  // Largest minus smallest coordinate plus one, per axis.
  LONG extent[2] = {0, 0};
};

// Reads a pen-point file. The smallest coordinates are tracked from 10000 and the largest from 0,
// so a file whose points all lie above 10000 keeps their distance from 10000, and a file without
// points has a negative extent.
// VEK_E_NOTFOUND: the file cannot be opened. VEK_E_BADFORMAT: a version above 256.
// VEK_E_READFAULT: the file is shorter than its header, blocks or point count say, cannot be read
// or is larger than kPenPointMaxFileSize. `out` is written only on S_OK.
HRESULT ReadPenPointFile(const char* path, PenPointSignature* out);

// Gives `image` the pen (colour 0, width 20), the signature's extent and no resolution, then adds
// all points. Returns the result of AddPoints: S_FALSE when the image kept only its first 2048.
HRESULT LoadPenPointImage(const PenPointSignature& signature, IVekVecImage* image);

// Reads a BMP file's packed DIB (everything the header's size field covers after the 14-byte
// header) into a new movable, zero-initialised global memory block that the caller frees with
// GlobalFree. VEK_E_NOTFOUND: the file cannot be opened. VEK_E_BADFORMAT: the type is not "BM".
// VEK_E_READFAULT: the header is incomplete, its size field is below 14 or beyond the file's end,
// or the DIB cannot be read. E_OUTOFMEMORY: no block. `*dib` is null on any failure.
HRESULT ReadBmpFile(const char* path, HGLOBAL* dib);

// The kinds of signature file the file settings name.
constexpr LONG kPenPointFileType = 1;
constexpr LONG kBmpFileType = 2;

// Reads a signature file of `type` into a new image, as the file window shows it: a pen-point
// file into a vector image (S_FALSE: more than 2048 points, the first kept), a BMP file into a
// bitmap image (which refuses a DIB that does not hold what its header says). The image classes
// are created through COM. VEK_E_BADFORMAT for another type; the readers' errors as above.
// Never throws.
HRESULT ReadSignatureFileImage(const char* path, LONG type, marlin::ComPtr<IVekSigImage>* image);

}  // namespace vek
