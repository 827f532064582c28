// A picture the control keeps in the document: one old-style Windows metafile with the rectangle
// it was recorded for, in hundredths of a millimetre.
//
// Persisted form (the value of a blob property, whose byte count the property exchange writes):
//   i32 left, i32 top, i32 right, i32 bottom, then the metafile's bits (the standard format,
//   header first). A picture without a metafile is an empty blob.
#pragma once

#include <marlin/ScopedGdi.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace marlin::control {

class MetafilePicture {
 public:
  // The largest persisted picture taken from a document. A picture holds a 150 x 50 bitmap of
  // 4 bits a pixel, a glyph and a caption: a few kilobytes. Anything near this bound is not one.
  static constexpr uint32_t kMaxBlobBytes = 1024 * 1024;

  explicit MetafilePicture(const wchar_t* name) : name_(name) {}

  const wchar_t* Name() const { return name_; }
  bool Empty() const { return !metafile_; }
  const RECT& Bounds() const { return bounds_; }
  uint32_t Size() const { return size_; }

  // Plays the picture into `rect` of `dc`, its recorded bounds mapped onto the rectangle.
  void Draw(HDC dc, const RECT& rect) const;

  // Takes over a freshly recorded metafile and the bounds it was recorded for.
  void Set(marlin::ScopedMetafile metafile, const RECT& bounds);
  void Clear();

  // The persisted form; empty for a picture without a metafile.
  std::vector<uint8_t> ToBlob() const;
  // Rebuilds the picture from its persisted form. A blob that is not one (short, a metafile whose
  // header or records do not fit their bytes) leaves the picture empty and gives false; an empty
  // blob gives an empty picture and true.
  bool FromBlob(const std::vector<uint8_t>& blob);

 private:
  const wchar_t* name_;
  marlin::ScopedMetafile metafile_;
  RECT bounds_ = {};
  uint32_t size_ = 0;
};

// Whether `bits` hold a well-formed metafile: a standard header whose sizes agree with the bytes,
// and records that each fit in what remains, the last being the end record.
bool IsWellFormedMetafile(const uint8_t* bits, size_t size);

}  // namespace marlin::control
