/*
 * Records a pen signature as a list of packed points, replays it through GDI and converts it to
 * and from a delta-coded byte form. A live capture runs BeginCapture, AddPoints, EndCapture: the
 * first leaves the device context mapped with the pen selected, the second draws each point as it
 * stores it, and the last restores the context and moves the points to a zero origin. Outside a
 * capture AddPoints fills the same list without drawing. ready_ gates reading, drawing and saving,
 * and is set by giving the image an extent or resolution, by a successful load or by copying a
 * ready image.
 */
#include "VecImageCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

namespace vek {
namespace {

// GDI takes int coordinates; values computed in 64 bits are clamped into that range.
int ClampToInt(int64_t v) {
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, INT_MIN), INT_MAX));
}

// The image mapping for a source size (sw, sh) onto `target`: sets MM_ANISOTROPIC, the window
// origin and, unless it stops early, the window extent and the viewport. Returns the drawing
// offset.
void SetUpMapping(HDC dc, LONG sw, LONG sh, const RECT& target, bool keepAspect,
                  int64_t offset[2]) {
  // The mode comes first because GDI ignores window and viewport extents in its fixed-scale modes.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  offset[0] = offset[1] = 0;
  // A zero dimension would be a divisor below; the caller then draws with a zero offset and
  // unchanged extents.
  if (sw == 0 || sh == 0) return;

  const int64_t rw = static_cast<int64_t>(target.right) - target.left;
  const int64_t rh = static_cast<int64_t>(target.bottom) - target.top;
  int64_t windowW = sw, windowH = sh;
  if (keepAspect) {
    // Fits the source to the full target width and falls back to the full height if that is too
    // tall. A 100 x 50 source on a 300 x 300 target gives h = 150, so the window becomes 100 x 100
    // and the y offset 25. On a 300 x 100 target h = 150 is too tall, so w = 200, the window
    // becomes 150 x 50 and the x offset 25.
    int64_t h = rw * sh / sw;
    int64_t w;
    bool byHeight;
    if (h > rh) {
      h = rh;
      w = rh * sw / sh;
      byHeight = true;
    } else {
      w = rw;
      byHeight = false;
    }
    // Integer division can round a very thin fit down to zero, which would be a divisor in the
    // next step.
    if (w == 0 || h == 0) return;
    if (byHeight) {
      windowW = rw * sw / w;
      windowH = sh;
      offset[0] = (windowW - sw) / 2;
    } else {
      windowW = sw;
      windowH = rh * sh / h;
      offset[1] = (windowH - sh) / 2;
    }
  }
  SetWindowExtEx(dc, ClampToInt(windowW), ClampToInt(windowH), nullptr);
  SetViewportOrgEx(dc, target.left, target.top, nullptr);
  SetViewportExtEx(dc, ClampToInt(rw), ClampToInt(rh), nullptr);
}

void DrawTo(HDC dc, int x, int y, bool down, const int64_t offset[2]) {
  // LineTo starts at the current position left by the previous point, so points must arrive in
  // stored order; a pen-up point only moves there.
  const int dx = ClampToInt(x + offset[0]);
  const int dy = ClampToInt(y + offset[1]);
  if (down) {
    LineTo(dc, dx, dy);
  } else {
    MoveToEx(dc, dx, dy, nullptr);
  }
}

ULONG SizeMaxFor(size_t points) {
  return static_cast<ULONG>(kVecImageFixedSize + kMaxPointCodeSize * points);
}

}  // namespace

int PenWidthInImageUnits(LONG resolutionX, LONG resolutionY, LONG penWidth) {
  // Rounds up twice: resolutions 10 and 11 give 11, and a width of 50 then gives 5.5, so 6.
  const double a = std::ceil((static_cast<double>(resolutionX) + resolutionY) / 2);
  const double w = std::ceil(a * penWidth * 0.01);
  if (!(w >= 1)) return 1;
  if (w >= INT_MAX) return INT_MAX;
  return static_cast<int>(w);
}

uint8_t PersistedPenWidth(LONG resolutionX, LONG resolutionY, LONG penWidth) {
  // Without the inner rounding used for drawing, resolutions 10 and 11 with width 50 give 5.25,
  // stored as 5.
  const double w = (static_cast<double>(resolutionX) + resolutionY) * 0.5 * penWidth * 0.01;
  if (!(w >= 1)) return 1;
  // Tested before the cast, since converting a double outside the range of uint8_t is undefined.
  if (w > 255) return 255;
  return static_cast<uint8_t>(w);  // truncates
}

LONG LoadedPenWidth(uint8_t widthByte, LONG resolutionX, LONG resolutionY) {
  const double half = (static_cast<double>(resolutionX) + resolutionY) / 2;
  if (half == 0) return 10;
  // The round trip loses precision: the byte 5 at resolutions 10 and 11 gives 500 / 10.5, rounded
  // up to 48, where 50 was saved.
  const double w = std::ceil(widthByte * 100 / half);
  if (!(w >= 10)) return 10;
  if (w >= LONG_MAX) return LONG_MAX;
  return static_cast<LONG>(w);
}

namespace vec_detail {

SelectedPen::SelectedPen(HDC dc, int width, COLORREF colour) : dc_(dc) {
  pen_ = CreatePen(PS_SOLID, width, colour);
  if (!pen_) return;
  HGDIOBJ previous = SelectObject(dc, pen_);
  // The pen never got into the context, so it can be deleted at once; with both handles null,
  // Selected() is false and Release has nothing to undo.
  if (!previous || previous == HGDI_ERROR) {
    DeleteObject(pen_);
    pen_ = nullptr;
    return;
  }
  previous_ = previous;
}

// Empties the source so that its destructor neither reselects nor deletes the pen now owned here;
// BeginCapture relies on this to keep its local pen alive in a member.
SelectedPen::SelectedPen(SelectedPen&& other) noexcept
    : dc_(std::exchange(other.dc_, nullptr)),
      pen_(std::exchange(other.pen_, nullptr)),
      previous_(std::exchange(other.previous_, nullptr)) {}

SelectedPen& SelectedPen::operator=(SelectedPen&& other) noexcept {
  if (this != &other) {
    Release();
    dc_ = std::exchange(other.dc_, nullptr);
    pen_ = std::exchange(other.pen_, nullptr);
    previous_ = std::exchange(other.previous_, nullptr);
  }
  return *this;
}

void SelectedPen::Release() {
  // The old pen goes back first because GDI does not delete a pen that is still selected. Clearing
  // the fields afterwards makes a second call harmless, as when the destructor follows EndCapture.
  if (previous_) SelectObject(dc_, previous_);
  if (pen_) DeleteObject(pen_);
  dc_ = nullptr;
  pen_ = nullptr;
  previous_ = nullptr;
}

}  // namespace vec_detail

// --- IVekSigImage
// ---------------------------------------------------------------------------------

HRESULT VecImageCore::GetSize(LONG size[2]) const {
  if (!size) return E_POINTER;
  if (!ready_) return E_UNEXPECTED;
  size[0] = size_[0];
  size[1] = size_[1];
  return S_OK;
}

HRESULT VecImageCore::GetExtent(LONG extent[2]) const {
  if (!extent) return E_POINTER;
  if (!ready_) return E_UNEXPECTED;
  extent[0] = extent_[0];
  extent[1] = extent_[1];
  return S_OK;
}

HRESULT VecImageCore::GetResolution(LONG resolution[2]) const {
  if (!resolution) return E_POINTER;
  if (!ready_) return E_UNEXPECTED;
  resolution[0] = resolution_[0];
  resolution[1] = resolution_[1];
  return S_OK;
}

HRESULT VecImageCore::Draw(HDC dc, const RECT* target, DWORD flags) const {
  if (!dc || !target) return E_INVALIDARG;
  if (!ready_) return E_UNEXPECTED;
  if (points_.empty()) return S_OK;

  marlin::SavedDcState state(dc);
  if (!state.Saved()) return E_FAIL;
  const bool mapExtent = (flags & 2) != 0;
  int64_t offset[2];
  SetUpMapping(dc, mapExtent ? extent_[0] : size_[0], mapExtent ? extent_[1] : size_[1], *target,
               (flags & 1) == 0, offset);
  if (mapExtent) {
    // Centres the signature within the extent, on top of the offset from the aspect fit: an extent
    // of 1000 and a size of 400 add 300.
    offset[0] += (static_cast<int64_t>(extent_[0]) - size_[0]) / 2;
    offset[1] += (static_cast<int64_t>(extent_[1]) - size_[1]) / 2;
  }
  // The width is in logical units, so the mapping set above scales the line along with the
  // signature.
  vec_detail::SelectedPen pen(dc, PenWidthInImageUnits(resolution_[0], resolution_[1], penWidth_),
                              static_cast<COLORREF>(penColour_));
  if (!pen.Selected()) return E_OUTOFMEMORY;
  for (uint32_t p : points_) DrawTo(dc, XOf(p), YOf(p), DownOf(p), offset);
  return S_OK;  // pen released, then the device context state restored
}

// --- IVekVecImage
// ---------------------------------------------------------------------------------

HRESULT VecImageCore::BeginCapture(HDC dc, const RECT* target, DWORD flags) {
  if (!dc || !target) return E_INVALIDARG;
  if (!ready_ || Capturing()) return E_UNEXPECTED;

  // The device context is prepared first; the image changes only once that has worked.
  marlin::SavedDcState state(dc);
  if (!state.Saved()) return E_FAIL;
  int64_t offset[2];
  // Maps the whole extent, because the bounding size is unknown until the strokes exist.
  SetUpMapping(dc, extent_[0], extent_[1], *target, (flags & 1) == 0, offset);
  vec_detail::SelectedPen pen(dc, PenWidthInImageUnits(resolution_[0], resolution_[1], penWidth_),
                              static_cast<COLORREF>(penColour_));
  if (!pen.Selected()) return E_OUTOFMEMORY;

  // From here on Capturing() is true. The caller must keep this context valid until EndCapture,
  // since AddPoints draws into it directly.
  captureDc_ = dc;
  captureTarget_ = *target;
  points_.clear();
  // While capturing, the size equals the extent, so Draw without flag 2 uses the same mapping as
  // the capture.
  size_[0] = extent_[0];
  size_[1] = extent_[1];
  captureOffset_[0] = ClampToInt(offset[0]);
  captureOffset_[1] = ClampToInt(offset[1]);
  // Moving both into members keeps the context mapped and the pen selected after this method
  // returns.
  captureState_ = std::move(state);
  capturePen_ = std::move(pen);
  return S_OK;
}

HRESULT VecImageCore::EndCapture() {
  if (!Capturing()) return E_UNEXPECTED;
  capturePen_.Release();
  captureState_.Restore();
  captureDc_ = nullptr;
  Normalise();
  ready_ = true;
  return S_OK;
}

HRESULT VecImageCore::AddPoints(const VekPenPoint* points, ULONG* count) {
  if (!points) return E_POINTER;
  if (count && *count == 0) return S_OK;
  ULONG n = count ? *count : 1;
  // From here the count reports points actually stored, so it stays right when the loop stops
  // early.
  if (count) *count = 0;

  HRESULT result = S_OK;
  const size_t existing = points_.size();
  // The subtraction cannot wrap because the list never exceeds VekMaxPoints. With 2040 points held
  // and 20 passed in, 8 are stored and the result is S_FALSE.
  if (n > VekMaxPoints - existing) {
    n = static_cast<ULONG>(VekMaxPoints - existing);
    result = S_FALSE;
  }
  if (n == 0) return result;
  if (existing + n > points_.capacity()) {
    // Doubles the capacity, from at least 64 up to the maximum. Reserving here means push_back in
    // the loop cannot reallocate and throw after some points are drawn.
    const size_t grown = std::max<size_t>({existing + n, 2 * points_.capacity(), 64});
    try {
      points_.reserve(std::min<size_t>(grown, VekMaxPoints));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  for (ULONG i = 0; i < n; ++i) {
    const VekPenPoint& p = points[i];
    // Beyond the extent, or beyond what a stored point holds (x 15 bits, y 16 bits).
    if (p.x >= extent_[0] || p.y >= extent_[1] || p.x < 0 || p.y < 0 || p.x > 0x7FFF ||
        p.y > 0xFFFF) {
      // Earlier points of the call stay stored and drawn: if the third of five is bad, *count is
      // 2.
      return E_INVALIDARG;
    }
    const bool down = p.down != 0;
    if (Capturing()) {
      const int64_t offset[2] = {captureOffset_[0], captureOffset_[1]};
      DrawTo(captureDc_, p.x, p.y, down, offset);
    } else {
      // Only outside a capture; a running capture leaves the size at the extent until Normalise
      // computes it.
      size_[0] = std::max(size_[0], p.x);
      size_[1] = std::max(size_[1], p.y);
    }
    points_.push_back(Pack(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y), down));
    if (count) ++*count;
  }
  return result;
}

HRESULT VecImageCore::Clear() {
  if (!ready_ && !Capturing()) return E_UNEXPECTED;
  // Only the stored points go; what is already drawn on the device stays, and a running capture
  // continues with the same pen and offset.
  points_.clear();
  if (Capturing()) {
    size_[0] = extent_[0];
    size_[1] = extent_[1];
  } else {
    size_[0] = size_[1] = 0;
  }
  return S_OK;
}

HRESULT VecImageCore::GetPointCount(ULONG* count) const {
  if (!count) return E_POINTER;
  if (!ready_) return E_UNEXPECTED;
  *count = PointCount();
  return S_OK;
}

HRESULT VecImageCore::GetPen(LONG pen[2]) const {
  // No ready_ check, since the pen has defaults from construction: colour 0 and width 50.
  if (!pen) return E_POINTER;
  pen[0] = penColour_;
  pen[1] = penWidth_;
  return S_OK;
}

HRESULT VecImageCore::SetProperties(const LONG pen[2], const LONG extent[2],
                                    const LONG resolution[2]) {
  if (!pen && !extent && !resolution) return E_POINTER;
  const bool geometry = extent || resolution;
  // Stored points are coordinates within the extent, so geometry is fixed while a ready image
  // holds any; Clear lifts this. The test precedes all assignments, so a refused call leaves the
  // pen unchanged too.
  if (ready_ && !points_.empty() && geometry) return E_UNEXPECTED;
  if (pen) {
    penColour_ = pen[0];
    penWidth_ = pen[1];
  }
  if (extent) {
    extent_[0] = extent[0];
    extent_[1] = extent[1];
  }
  if (resolution) {
    resolution_[0] = resolution[0];
    resolution_[1] = resolution[1];
  }
  // Either extent or resolution makes the image ready; a pen alone does not.
  if (geometry) ready_ = true;
  return S_OK;
}

// --- IVekPersistMem
// -------------------------------------------------------------------------------

HRESULT VecImageCore::Load(const BYTE* data, ULONG* length) {
  if (!data || !length) return E_POINTER;
  if (Capturing()) return E_UNEXPECTED;
  // Old content is dropped before the data is checked, so a failed load leaves the image not
  // ready.
  if (ready_) Reset();
  if (*length < kVecImageFixedSize) return E_INVALIDARG;
  const ULONG available = *length;
  *length = 0;

  marlin::ByteReader reader(data, available);
  uint16_t kind = 0, extentW = 0, extentH = 0, resX = 0, resY = 0, sizeW = 0, sizeH = 0;
  uint32_t payload = 0, countField = 0;
  const uint8_t* pen = nullptr;
  reader.ReadU16(&kind);
  if (kind != kVecImageKind) return E_INVALIDARG;
  // The whole fixed part fits: *length is at least 44.
  reader.Skip(18);
  // Offsets: extent at 20, resolution at 24, payload length at 28, pen at 32, size at 36, count at
  // 40, codes from 44.
  reader.ReadU16(&extentW);
  reader.ReadU16(&extentH);
  reader.ReadU16(&resX);
  reader.ReadU16(&resY);
  reader.ReadU32(&payload);  // not needed: the codes are bounded by *length
  reader.ReadBytes(4, &pen);
  reader.ReadU16(&sizeW);
  reader.ReadU16(&sizeH);
  reader.ReadU32(&countField);

  extent_[0] = extentW;
  extent_[1] = extentH;
  resolution_[0] = resX;
  resolution_[1] = resY;
  // The width byte comes first, then the colour from its high byte down: 0x12, 0x34, 0x56 give
  // 0x123456.
  penColour_ = static_cast<LONG>(pen[1] * 65536 + pen[2] * 256 + pen[3]);
  penWidth_ = LoadedPenWidth(pen[0], resX, resY);
  size_[0] = sizeW;
  size_[1] = sizeH;
  points_.clear();

  // count field - 1 codes; a count field of 0 asks for 2^32 - 1 of them and so runs past the end.
  const uint32_t codes = countField - 1;
  try {
    // Capped so that a huge count field cannot request a huge allocation.
    points_.reserve(std::min<size_t>(codes, VekMaxPoints));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  int x = 0, y = 0;
  for (uint32_t i = 0; i < codes; ++i) {
    bool down = false;
    bool fits = DecodePointCode(reader, x, y, &x, &y, &down);
    // Kept within the bounding size; a point beyond 15 bits of x cannot be stored and is skipped
    // like one outside. Every decoded point is the reference for the next code.
    if (fits && x <= size_[0] && y <= size_[1] && x <= 0x7FFF) {
      fits = points_.size() < VekMaxPoints;
      if (fits) points_.push_back(Pack(static_cast<uint32_t>(x), static_cast<uint32_t>(y), down));
    }
    // Reached when a code cannot be decoded or the list is already full; ready_ stays false.
    if (!fits) {
      points_.clear();
      return E_INVALIDARG;
    }
  }

  // Counts four bytes per unit of the count field, not the bytes consumed: 10 codes have a count
  // field of 11, giving 44 + 44 = 88. The sum is 64-bit so that it cannot wrap.
  const uint64_t reported = kVecImageFixedSize + 4ull * countField;
  *length = static_cast<ULONG>(std::min<uint64_t>(reported, ULONG_MAX));
  ready_ = true;
  return S_OK;
}

HRESULT VecImageCore::Save(BYTE* buffer, ULONG* length) const {
  if (!length) return E_POINTER;
  *length = 0;
  if (!buffer) return E_POINTER;
  if (!ready_) return E_UNEXPECTED;

  // The caller's buffer size is not passed in, so the buffer must hold at least what GetSizeMax
  // reports.
  marlin::ByteWriter writer(buffer, SizeMaxFor(points_.size()));
  writer.WriteU16(kVecImageKind)
      .WriteZeros(18)
      .WriteU16(static_cast<uint16_t>(extent_[0]))
      .WriteU16(static_cast<uint16_t>(extent_[1]))
      .WriteU16(static_cast<uint16_t>(resolution_[0]))
      .WriteU16(static_cast<uint16_t>(resolution_[1]));
  // The payload length is known only after the codes are written, so its four bytes are reserved
  // here and filled in at the end.
  uint8_t* payloadField = writer.Claim(4);
  const uint32_t colour = static_cast<uint32_t>(penColour_);
  const uint8_t pen[4] = {PersistedPenWidth(resolution_[0], resolution_[1], penWidth_),
                          static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour)};
  writer.WriteBytes(pen, sizeof pen)
      .WriteU16(static_cast<uint16_t>(size_[0]))
      .WriteU16(static_cast<uint16_t>(size_[1]))
      .WriteU32(static_cast<uint32_t>(points_.size() + 1));

  // Deltas start from (0, 0), exactly as in Load; both sides must agree.
  int prevX = 0, prevY = 0;
  for (uint32_t p : points_) {
    uint8_t code[kMaxPointCodeSize];
    const size_t n = EncodePointCode(prevX, prevY, XOf(p), YOf(p), DownOf(p), code);
    writer.WriteBytes(code, n);
    prevX = XOf(p);
    prevY = YOf(p);
  }
  if (!writer.Ok() || !payloadField) return E_FAIL;  // cannot happen: GetSizeMax bounds the codes
  // Counted from offset 32, so it includes the 12 bytes of vector fields: 20 bytes of codes give
  // 32.
  marlin::StoreU32LE(payloadField, static_cast<uint32_t>(writer.Offset() - kVecImageHeaderSize));
  *length = static_cast<ULONG>(writer.Offset());
  return S_OK;
}

HRESULT VecImageCore::GetSizeMax(ULONG* length) const {
  if (!length) return E_POINTER;
  if (!ready_) return E_UNEXPECTED;
  *length = SizeMaxFor(points_.size());
  return S_OK;
}

HRESULT VecImageCore::InitNew() {
  // Reset does not touch the capture state, so a running capture must be ended first.
  if (Capturing()) return E_UNEXPECTED;
  Reset();
  return S_OK;
}

// --- for the COM shell
// ----------------------------------------------------------------------------

VekPenPoint VecImageCore::PointAt(ULONG index) const {
  if (index >= points_.size()) return VekPenPoint{0, 0, 0};
  const uint32_t p = points_[index];
  return VekPenPoint{XOf(p), YOf(p), DownOf(p) ? static_cast<LONG>(kPenDown) : 0};
}

HRESULT VecImageCore::CopyFrom(const VecImageCore& other) {
  if (Capturing()) return E_UNEXPECTED;
  if (&other == this) return S_OK;
  // The only step that can fail works on a local copy; the swap and assignments after it cannot.
  std::vector<uint32_t> points;
  try {
    points = other.points_;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  points_.swap(points);
  penColour_ = other.penColour_;
  penWidth_ = other.penWidth_;
  std::copy(other.size_, other.size_ + 2, size_);
  std::copy(other.extent_, other.extent_ + 2, extent_);
  std::copy(other.resolution_, other.resolution_ + 2, resolution_);
  // A source that is still capturing may be copied: its unshifted points and full-extent size come
  // over, but its capture does not.
  ready_ = other.ready_;
  return S_OK;
}

// --- helpers
// --------------------------------------------------------------------------------------

void VecImageCore::Normalise() {
  if (points_.empty()) {
    size_[0] = size_[1] = 0;
    return;
  }
  int minX = XOf(points_[0]), maxX = minX, minY = YOf(points_[0]), maxY = minY;
  for (uint32_t p : points_) {
    minX = std::min(minX, XOf(p));
    maxX = std::max(maxX, XOf(p));
    minY = std::min(minY, YOf(p));
    maxY = std::max(maxY, YOf(p));
  }
  // The size is the largest shifted coordinate, not a count: x from 120 to 300 gives 180, and the
  // points then span 0 to 180. Load's inclusive bounds match this.
  size_[0] = maxX - minX;
  size_[1] = maxY - minY;
  // Subtracting the minimum keeps coordinates non-negative and no larger than before, so they
  // still fit the packed form. The position within the extent is lost.
  for (uint32_t& p : points_) {
    p = Pack(static_cast<uint32_t>(XOf(p) - minX), static_cast<uint32_t>(YOf(p) - minY), DownOf(p));
  }
}

void VecImageCore::Reset() {
  size_[0] = size_[1] = 0;
  extent_[0] = extent_[1] = 0;
  resolution_[0] = resolution_[1] = 0;
  ready_ = false;
  points_.clear();
  penColour_ = 0;
  penWidth_ = 50;
}

}  // namespace vek
