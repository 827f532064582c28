// Bytes as hexadecimal digits, two per byte in the bytes' order: digests and thumbprints as
// scripts compare them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace marlin {

inline std::string HexText(const uint8_t* bytes, size_t count, bool upperCase) {
  const char* const digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace marlin
