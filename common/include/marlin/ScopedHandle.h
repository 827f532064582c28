// Owned kernel handles and locked global memory blocks.
#pragma once

#include <windows.h>

#include <utility>

namespace marlin {

// A kernel handle closed with CloseHandle; INVALID_HANDLE_VALUE and null both mean none.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ScopedHandle(ScopedHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.h_, nullptr));
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Reset(); }

  bool IsValid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  void Reset(HANDLE h = nullptr) {
    if (IsValid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// Keeps a global memory block locked for one scope.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL block)
      : block_(block), p_(block ? GlobalLock(block) : nullptr) {}
  ~GlobalLockGuard() {
    if (p_) GlobalUnlock(block_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

  BYTE* Bytes() const { return static_cast<BYTE*>(p_); }
  // The block's size; 0 when it could not be locked.
  SIZE_T Size() const { return p_ ? GlobalSize(block_) : 0; }

 private:
  HGLOBAL block_;
  void* p_;
};

}  // namespace marlin
