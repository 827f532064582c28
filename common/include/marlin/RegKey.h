// An owned registry key with bounded text access.
#pragma once

#include <windows.h>

#include <cstring>
#include <utility>

namespace marlin {

// An open registry key, closed when it goes.
class RegKey {
 public:
  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      Close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  ~RegKey() { Close(); }

  // Opens `path` below `root`; the status is returned and the key stays null on failure.
  LONG Open(HKEY root, const char* path, REGSAM access) {
    Close();
    const LONG status = RegOpenKeyExA(root, path, 0, access, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
    return status;
  }

  // Opens `path` below `root`, creating what is missing of it; as Open otherwise.
  LONG Create(HKEY root, const char* path, REGSAM access) {
    Close();
    const LONG status = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                        nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS) key_ = nullptr;
    return status;
  }

  LONG Create(HKEY root, const wchar_t* path, REGSAM access) {
    Close();
    const LONG status = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                        nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS) key_ = nullptr;
    return status;
  }

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

  void Close() {
    if (key_) RegCloseKey(std::exchange(key_, nullptr));
  }

  // Reads a string value of at most `capacity` bytes (its terminator included) into `buffer`,
  // which then always ends in a terminator. A missing value, another type or a longer value
  // gives false and leaves `buffer` as it was.
  bool ReadText(const char* name, char* buffer, DWORD capacity) const {
    if (!key_ || !buffer || capacity == 0) return false;
    char local[1024];
    if (capacity > sizeof local) capacity = sizeof local;
    DWORD type = 0, size = capacity;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(local), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size > capacity)
      return false;
    // A value stored without its terminator gets one; the last byte is kept for it.
    if (size == capacity && local[size - 1] != '\0') --size;
    std::memcpy(buffer, local, size);
    if (size < capacity) buffer[size] = '\0';
    return true;
  }

  // Stores `text` as a REG_SZ value with its terminating zero.
  LONG WriteText(const char* name, const char* text) {
    if (!key_) return ERROR_INVALID_HANDLE;
    return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace marlin
