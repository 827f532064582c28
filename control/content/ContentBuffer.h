// The bytes of one extraction, gathered apart from the caller's block and written into it only
// when the whole walk has succeeded, so that a failed extraction leaves the block untouched.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace marlin::content {

class ContentBuffer {
 public:
  // Continues a block of `capacity` bytes whose first `used` bytes are taken.
  ContentBuffer(SIZE_T used, SIZE_T capacity) : base_(used), capacity_(capacity) {}

  // At the start of a story that ends at `end`: a long story reserves room for its text and runs.
  void BeginStory(long end);
  void AppendBytes(const void* bytes, size_t count);
  // Appends `count` bytes for the caller to fill, and returns where they start.
  uint8_t* Extend(size_t count);
  void AppendText(const char* ascii);  // without its terminator
  void AppendI32(int32_t value);
  void AppendU32(uint32_t value);
  void AppendU16(uint16_t value);
  void AppendFloat(float value);
  // One match of a run pass; the block grows ahead of a long run of matches.
  void AppendMatch(int32_t start, int32_t end);

  // The used length with what was appended, and the size the block must have.
  SIZE_T Length() const { return base_ + bytes_.size(); }
  SIZE_T Capacity() const { return capacity_; }

  // Grows `*block` to Capacity() (zero-filled) and writes the appended bytes after the used ones.
  // False, with the block as it was, when it cannot be grown or locked.
  bool CommitTo(HGLOBAL* block) const;

 private:
  void MakeRoomFor(size_t count);

  // Leaves new bytes as they are: Extend's bytes are written by the caller straight away, and
  // zeroing a long text's worth first cost as much as converting it.
  template <typename T>
  struct Uninitialised : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Uninitialised<U>;
    };
    Uninitialised() = default;
    template <typename U>
    Uninitialised(const Uninitialised<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };

  SIZE_T base_;
  SIZE_T capacity_;
  std::vector<uint8_t, Uninitialised<uint8_t>> bytes_;
};

}  // namespace marlin::content
