// Owned kernel handles and global memory blocks, and locks on them.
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
  // Gives the handle up to the caller, who closes it.
  HANDLE Take() { return std::exchange(h_, nullptr); }
  void Reset(HANDLE h = nullptr) {
    if (IsValid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// A file search handle closed with FindClose.
class ScopedFindHandle {
 public:
  explicit ScopedFindHandle(HANDLE search) : search_(search) {}
  ~ScopedFindHandle() {
    if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
  }
  ScopedFindHandle(const ScopedFindHandle&) = delete;
  ScopedFindHandle& operator=(const ScopedFindHandle&) = delete;

 private:
  HANDLE search_;
};

// An owned global memory block, freed with GlobalFree when it goes.
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(HGLOBAL block) : block_(block) {}
  GlobalBlock(GlobalBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  GlobalBlock& operator=(GlobalBlock&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.block_, nullptr));
    return *this;
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() { Reset(); }

  // A new movable block of `size` zero bytes (at least one byte); false without memory, the
  // block then empty.
  bool AllocateZeroed(SIZE_T size) {
    Reset(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1));
    return block_ != nullptr;
  }

  HGLOBAL Get() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  SIZE_T Size() const { return block_ ? GlobalSize(block_) : 0; }
  // Gives the block up to the caller, who frees it.
  HGLOBAL Take() { return std::exchange(block_, nullptr); }
  void Reset(HGLOBAL block = nullptr) {
    if (block_ && block_ != block) GlobalFree(block_);
    block_ = block;
  }

 private:
  HGLOBAL block_ = nullptr;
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
