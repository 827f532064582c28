// The vector signature image without its COM shell: the point list, its geometry, live
// capture into a device context, drawing, and the delta-coded persisted form.
//
// The COM class VekVecImage forwards IVekSigImage, IVekVecImage and IVekPersistMem to one
// VecImageCore; its enumerator reads the live point list through PointCount and PointAt.
#pragma once

#include "VekComponents.h"

#include <marlin/ByteOrder.h>
#include <marlin/PointCodes.h>
#include <marlin/ScopedGdi.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vek {

// The most points an image holds.
constexpr ULONG VekMaxPoints = 2048;

// Persisted form: the 32-byte image header, the vector fields to offset 44, then the point codes.
constexpr ULONG kVecImageHeaderSize = 32;
constexpr ULONG kVecImageFixedSize = 44;
constexpr uint16_t kVecImageKind = 1;
// The point codes live in common/, where the signing control reads them too.
using marlin::DecodePointCode;
using marlin::EncodePointCode;
using marlin::kMaxPointCodeSize;

// The pen width in image units for drawing and capture: ceil(ceil((rx + ry) / 2) * width * 0.01),
// at least 1.
int PenWidthInImageUnits(LONG resolutionX, LONG resolutionY, LONG penWidth);

// The pen width byte of the persisted form: trunc((rx + ry) * 0.5 * width * 0.01), 1 to 255.
uint8_t PersistedPenWidth(LONG resolutionX, LONG resolutionY, LONG penWidth);

// The pen width read back from the persisted byte: ceil(byte * 100 / ((rx + ry) / 2)), at least 10.
LONG LoadedPenWidth(uint8_t widthByte, LONG resolutionX, LONG resolutionY);

namespace vec_detail {

// A solid pen created and selected into a device context for one scope; the previous pen is
// reselected and the pen deleted at its end.
class SelectedPen {
 public:
  SelectedPen() = default;
  SelectedPen(HDC dc, int width, COLORREF colour);
  SelectedPen(SelectedPen&& other) noexcept;
  SelectedPen& operator=(SelectedPen&& other) noexcept;
  SelectedPen(const SelectedPen&) = delete;
  SelectedPen& operator=(const SelectedPen&) = delete;
  ~SelectedPen() { Release(); }

  bool Selected() const { return previous_ != nullptr; }
  void Release();

 private:
  HDC dc_ = nullptr;
  HPEN pen_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace vec_detail

class VecImageCore {
 public:
  VecImageCore() = default;
  VecImageCore(const VecImageCore&) = delete;
  VecImageCore& operator=(const VecImageCore&) = delete;
  // Ends a capture still running (pen reselected and deleted, device context state restored).
  ~VecImageCore() = default;

  // IVekSigImage.
  HRESULT GetSize(LONG size[2]) const;
  HRESULT GetExtent(LONG extent[2]) const;
  HRESULT GetResolution(LONG resolution[2]) const;
  HRESULT Draw(HDC dc, const RECT* target, DWORD flags) const;

  // IVekVecImage.
  HRESULT BeginCapture(HDC dc, const RECT* target, DWORD flags);
  HRESULT EndCapture();
  HRESULT AddPoints(const VekPenPoint* points, ULONG* count);
  HRESULT Clear();
  HRESULT GetPointCount(ULONG* count) const;
  HRESULT GetPen(LONG pen[2]) const;
  HRESULT SetProperties(const LONG pen[2], const LONG extent[2], const LONG resolution[2]);

  // IVekPersistMem.
  HRESULT Load(const BYTE* data, ULONG* length);
  HRESULT Save(BYTE* buffer, ULONG* length) const;
  HRESULT GetSizeMax(ULONG* length) const;
  HRESULT InitNew();

  // For the COM shell: the live point list (PointAt needs index < PointCount(); otherwise it gives
  // a zero point), the capture state, and Clone's copy.
  ULONG PointCount() const { return static_cast<ULONG>(points_.size()); }
  VekPenPoint PointAt(ULONG index) const;
  bool Capturing() const { return captureDc_ != nullptr; }
  // Copies points, pen, size, extent, resolution and ready flag; E_UNEXPECTED while this image is
  // capturing, E_OUTOFMEMORY when the points cannot be copied (this image then stays unchanged).
  HRESULT CopyFrom(const VecImageCore& other);

 private:
  static constexpr uint32_t kPenDown = 0x8000u;
  static uint32_t Pack(uint32_t x, uint32_t y, bool down) {
    return (x & 0x7FFFu) | (down ? kPenDown : 0u) | ((y & 0xFFFFu) << 16);
  }
  static int XOf(uint32_t p) { return static_cast<int>(p & 0x7FFFu); }
  static int YOf(uint32_t p) { return static_cast<int>(p >> 16); }
  static bool DownOf(uint32_t p) { return (p & kPenDown) != 0; }

  void Normalise();
  void Reset();

  LONG size_[2] = {0, 0};
  LONG extent_[2] = {0, 0};
  LONG resolution_[2] = {0, 0};
  bool ready_ = false;
  std::vector<uint32_t> points_;
  LONG penColour_ = 0;
  LONG penWidth_ = 50;

  // Capture state. The pen is declared after the saved state so that it is released first.
  HDC captureDc_ = nullptr;
  RECT captureTarget_ = {0, 0, 0, 0};
  LONG captureOffset_[2] = {0, 0};
  marlin::SavedDcState captureState_;
  vec_detail::SelectedPen capturePen_;
};

}  // namespace vek
