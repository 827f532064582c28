#include "MetafilePicture.h"

#include <marlin/ByteOrder.h>

namespace marlin::control {
namespace {

constexpr size_t kBoundsBytes = 16;
// METAHEADER: type, header size in words (9), version, total size in words, object count,
// largest record in words, parameter count.
constexpr size_t kHeaderBytes = 18;
constexpr uint16_t kHeaderWords = 9;
constexpr uint16_t kEndRecordFunction = 0;
constexpr uint32_t kEndRecordWords = 3;

}  // namespace

bool IsWellFormedMetafile(const uint8_t* bits, size_t size) {
  marlin::ByteReader header(bits, size);
  uint16_t type = 0, headerWords = 0, version = 0, objects = 0, parameters = 0;
  uint32_t totalWords = 0, largestRecord = 0;
  if (!header.ReadU16(&type) || !header.ReadU16(&headerWords) || !header.ReadU16(&version) ||
      !header.ReadU32(&totalWords) || !header.ReadU16(&objects) ||
      !header.ReadU32(&largestRecord) || !header.ReadU16(&parameters))
    return false;
  if ((type != 1 && type != 2) || headerWords != kHeaderWords ||
      (version != 0x0100 && version != 0x0300) || static_cast<uint64_t>(totalWords) * 2 != size)
    return false;

  // Records: u32 size in words (the record's own six bytes included), u16 function, parameters.
  marlin::ByteReader records(bits + kHeaderBytes, size - kHeaderBytes);
  while (records.Remaining() > 0) {
    uint32_t words = 0;
    uint16_t function = 0;
    if (!records.ReadU32(&words) || !records.ReadU16(&function) || words < kEndRecordWords ||
        words > largestRecord || static_cast<uint64_t>(words) * 2 - 6 > records.Remaining())
      return false;
    const uint8_t* skipped = nullptr;
    records.ReadBytes(static_cast<size_t>(words) * 2 - 6, &skipped);
    if (function == kEndRecordFunction) return words == kEndRecordWords && records.Remaining() == 0;
  }
  return false;
}

void MetafilePicture::Draw(HDC dc, const RECT& rect) const {
  if (!metafile_) return;
  marlin::SavedDcState state(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, bounds_.left, bounds_.top, nullptr);
  SetWindowExtEx(dc, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, nullptr);
  // The picture fills the rectangle it is given, wherever in the device context that lies.
  SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
  SetViewportExtEx(dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
  SetBkColor(dc, RGB(255, 255, 255));
  PlayMetaFile(dc, metafile_.Get());
}

void MetafilePicture::Set(marlin::ScopedMetafile metafile, const RECT& bounds) {
  const UINT size = metafile ? GetMetaFileBitsEx(metafile.Get(), 0, nullptr) : 0;
  if (size == 0) {
    Clear();
    return;
  }
  metafile_ = std::move(metafile);
  bounds_ = bounds;
  size_ = size;
}

void MetafilePicture::Clear() {
  metafile_.Reset();
  bounds_ = {};
  size_ = 0;
}

std::vector<uint8_t> MetafilePicture::ToBlob() const {
  if (!metafile_) return {};
  std::vector<uint8_t> blob(kBoundsBytes + size_);
  marlin::ByteWriter writer(blob.data(), blob.size());
  writer.WriteU32(static_cast<uint32_t>(bounds_.left))
      .WriteU32(static_cast<uint32_t>(bounds_.top))
      .WriteU32(static_cast<uint32_t>(bounds_.right))
      .WriteU32(static_cast<uint32_t>(bounds_.bottom));
  uint8_t* bits = writer.Claim(size_);
  if (!writer.Ok() || GetMetaFileBitsEx(metafile_.Get(), size_, bits) != size_) return {};
  return blob;
}

bool MetafilePicture::FromBlob(const std::vector<uint8_t>& blob) {
  Clear();
  if (blob.empty()) return true;
  if (blob.size() <= kBoundsBytes || blob.size() > kMaxBlobBytes) return false;
  marlin::ByteReader reader(blob.data(), blob.size());
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
  reader.ReadU32(&left);
  reader.ReadU32(&top);
  reader.ReadU32(&right);
  reader.ReadU32(&bottom);
  const uint8_t* bits = reader.Position();
  const size_t size = reader.Remaining();
  if (!IsWellFormedMetafile(bits, size)) return false;
  marlin::ScopedMetafile metafile(SetMetaFileBitsEx(static_cast<UINT>(size), bits));
  if (!metafile) return false;
  metafile_ = std::move(metafile);
  bounds_ = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
             static_cast<LONG>(bottom)};
  size_ = static_cast<uint32_t>(size);
  return true;
}

}  // namespace marlin::control
