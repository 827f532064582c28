// Little-endian bytes written out by hand in tests, independently of the code under test, and
// small builders for the system's records.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace marlin_testing {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(Bytes& b, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

inline uint32_t GetU32(const Bytes& b, size_t offset) {
  return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) |
         (static_cast<uint32_t>(b[offset + 3]) << 24);
}

inline void SetU32(Bytes& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A zero-terminated text, terminator included.
inline void AppendText(Bytes& b, const char* text) {
  b.insert(b.end(), text, text + std::strlen(text) + 1);
}

// One element of an element list: u32 tag, u32 length, the data.
inline void PutElement(Bytes& b, uint32_t tag, const Bytes& data) {
  PutU32(b, tag);
  PutU32(b, static_cast<uint32_t>(data.size()));
  Append(b, data);
}

inline void PutEndMarker(Bytes& b) {
  PutU32(b, 0xFFFFFFFFu);
  PutU32(b, 0);
}

inline SYSTEMTIME MakeSystemTime(WORD year, WORD month, WORD day, WORD hour, WORD minute,
                                 WORD second) {
  SYSTEMTIME st = {};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  return st;
}

}  // namespace marlin_testing
