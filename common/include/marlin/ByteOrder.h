// Little-endian loads and stores, and bounded readers and writers over byte blocks.
//
// Every binary format of the system is little-endian and is read from blocks that may come from
// someone else's file. Formats are therefore read and written field by field through these helpers,
// never by casting a byte pointer to a struct, and every read checks the bytes that remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace marlin {

inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t LoadU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreU16LE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreU32LE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads from [begin, end). A read that does not fit returns false and leaves the position
// unchanged.
class ByteReader {
 public:
  ByteReader(const uint8_t* begin, const uint8_t* end) : begin_(begin), pos_(begin), end_(end) {}
  ByteReader(const void* data, size_t size)
      : ByteReader(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

  size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
  size_t Offset() const { return static_cast<size_t>(pos_ - begin_); }
  const uint8_t* Position() const { return pos_; }

  bool ReadU16(uint16_t* v) {
    if (Remaining() < 2) return false;
    *v = LoadU16LE(pos_);
    pos_ += 2;
    return true;
  }

  bool ReadU32(uint32_t* v) {
    if (Remaining() < 4) return false;
    *v = LoadU32LE(pos_);
    pos_ += 4;
    return true;
  }

  // Hands out the next n bytes in place.
  bool ReadBytes(size_t n, const uint8_t** bytes) {
    if (Remaining() < n) return false;
    *bytes = pos_;
    pos_ += n;
    return true;
  }

  bool Skip(size_t n) {
    if (Remaining() < n) return false;
    pos_ += n;
    return true;
  }

  // A zero-terminated text whose terminator lies inside the block; `length` excludes the
  // terminator.
  bool ReadCString(const char** text, size_t* length) {
    const void* zero = std::memchr(pos_, 0, Remaining());
    if (!zero) return false;
    *text = reinterpret_cast<const char*>(pos_);
    *length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - pos_);
    pos_ += *length + 1;
    return true;
  }

 private:
  const uint8_t* begin_;
  const uint8_t* pos_;
  const uint8_t* end_;
};

// Writes into a block of fixed capacity. The first write that does not fit writes nothing and marks
// the writer failed; later writes are ignored, so a format is written in one go and checked once.
class ByteWriter {
 public:
  ByteWriter(uint8_t* begin, size_t capacity)
      : begin_(begin), pos_(begin), end_(begin + capacity) {}

  bool Ok() const { return ok_; }
  size_t Offset() const { return static_cast<size_t>(pos_ - begin_); }
  uint8_t* Position() const { return pos_; }

  ByteWriter& WriteU16(uint16_t v) {
    if (Reserve(2)) StoreU16LE(pos_ - 2, v);
    return *this;
  }

  ByteWriter& WriteU32(uint32_t v) {
    if (Reserve(4)) StoreU32LE(pos_ - 4, v);
    return *this;
  }

  ByteWriter& WriteBytes(const void* data, size_t n) {
    if (Reserve(n) && n) std::memcpy(pos_ - n, data, n);
    return *this;
  }

  // Hands out the next n bytes for the caller to fill in place; null when they do not fit.
  uint8_t* Claim(size_t n) { return Reserve(n) ? pos_ - n : nullptr; }

  ByteWriter& WriteZeros(size_t n) {
    if (Reserve(n) && n) std::memset(pos_ - n, 0, n);
    return *this;
  }

 private:
  bool Reserve(size_t n) {
    if (!ok_ || static_cast<size_t>(end_ - pos_) < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }

  uint8_t* begin_;
  uint8_t* pos_;
  uint8_t* end_;
  bool ok_ = true;
};

}  // namespace marlin
