// A working buffer for plain signature-file and token contents. It is zero-filled when allocated
// and overwritten with zeros before it is freed, on every path, so no plain bytes stay behind in
// freed memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace marlintk {

class SecureBuffer {
 public:
  SecureBuffer() = default;
  ~SecureBuffer() { Free(); }
  SecureBuffer(const SecureBuffer&) = delete;
  SecureBuffer& operator=(const SecureBuffer&) = delete;

  // False when the memory cannot be had; the buffer is then empty.
  bool Allocate(size_t size) {
    Free();
    data_ = new (std::nothrow) BYTE[size ? size : 1];
    if (!data_) return false;
    std::memset(data_, 0, size);
    size_ = size;
    return true;
  }

  void Free() {
    if (data_) {
      SecureZeroMemory(data_, size_);
      delete[] data_;
    }
    data_ = nullptr;
    size_ = 0;
  }

  BYTE* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace marlintk
