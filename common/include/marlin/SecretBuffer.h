// A fixed text buffer that is wiped when it goes: it may hold a password.
#pragma once

#include <windows.h>

#include <cstddef>

namespace marlin {

template <size_t N>
class SecretBuffer {
 public:
  SecretBuffer() = default;
  ~SecretBuffer() { Wipe(); }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  // Reads the text of a dialog item, cut to fit.
  void ReadItem(HWND dialog, int id) { GetDlgItemTextA(dialog, id, text_, N); }
  void Wipe() { SecureZeroMemory(text_, N); }

  char* Data() { return text_; }
  const char* Get() const { return text_; }
  static constexpr size_t Size() { return N; }

 private:
  char text_[N] = {};
};

}  // namespace marlin
