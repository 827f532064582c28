// Reads the fields of one block of a document file, little-endian, checking each against the
// bytes that remain. The first failure sticks: later reads give zeros and empty values, so a record
// is read in one go and checked once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <marlin/ByteOrder.h>

namespace wordhost {

class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : bytes_(data, size) {}

  bool Ok() const { return problem_.empty(); }
  // What went wrong, as a phrase that follows the block's name ("ends too early").
  const std::wstring& Problem() const { return problem_; }
  // Keeps the first problem.
  void Fail(const wchar_t* problem);
  size_t Remaining() const { return Ok() ? bytes_.Remaining() : 0; }

  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32();
  // A count of records of at least minRecordSize bytes each: never more than the rest of the
  // block can hold, so a damaged count cannot make the reader allocate or loop for nothing.
  size_t Count(size_t minRecordSize);
  // The next n bytes in place; null on failure.
  const uint8_t* Block(size_t n);
  // A count of UTF-16 code units, then the units.
  std::wstring String();
  // A count of bytes, then the bytes.
  std::vector<uint8_t> Bytes();

 private:
  marlin::ByteReader bytes_;
  std::wstring problem_;
};

}  // namespace wordhost
