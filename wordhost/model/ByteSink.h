// A growing block of bytes written field by field, little-endian, for files built in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <marlin/ByteOrder.h>

namespace wordhost {

class ByteSink {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U32(uint32_t v) { marlin::StoreU32LE(Grow(4), v); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  void Count(size_t n) { U32(static_cast<uint32_t>(n)); }
  void Raw(const void* data, size_t n) {
    if (n) std::memcpy(Grow(n), data, n);
  }
  // A count of UTF-16 code units, then the units.
  void String(const std::wstring& text) {
    Count(text.size());
    uint8_t* units = Grow(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i)
      marlin::StoreU16LE(units + 2 * i, static_cast<uint16_t>(text[i]));
  }
  // A count of bytes, then the bytes.
  void Bytes(const std::vector<uint8_t>& bytes) {
    Count(bytes.size());
    Raw(bytes.data(), bytes.size());
  }

  // The tag, the length of what write() adds, then that.
  template <class Write>
  void Section(uint32_t tag, Write&& write) {
    U32(tag);
    size_t lengthAt = bytes_.size();
    U32(0);
    write();
    marlin::StoreU32LE(bytes_.data() + lengthAt,
                       static_cast<uint32_t>(bytes_.size() - lengthAt - 4));
  }

  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  uint8_t* Grow(size_t n) {
    bytes_.resize(bytes_.size() + n);
    return bytes_.data() + bytes_.size() - n;
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace wordhost
