// Settings and the toolkit speak ANSI; Windows' wide entry points need the same text as UTF-16.
#pragma once

#include <windows.h>

#include <string>

namespace marlin {

// The text converted with the ANSI code page; empty when it cannot be converted.
inline std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

}  // namespace marlin
