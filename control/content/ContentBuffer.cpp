#include "ContentBuffer.h"

#include <marlin/ScopedHandle.h>

#include <algorithm>
#include <cstring>

namespace marlin::content {
namespace {

// How a long story and a long run of matches grow the block: by this much at a time.
constexpr SIZE_T kGrowth = 51200;
// A story longer than this reserves room before it is walked.
constexpr long kLongStory = 102400;

}  // namespace

void ContentBuffer::BeginStory(long end) {
  if (end > kLongStory) {
    const SIZE_T wanted = static_cast<SIZE_T>(end) + kGrowth;
    if (capacity_ < wanted) capacity_ = wanted;
  }
  // The bytes gathered apart grow as the block does, not by doubling copies of a long text.
  if (capacity_ > Length()) bytes_.reserve(capacity_ - base_);
}

void ContentBuffer::MakeRoomFor(size_t count) {
  while (Length() + count > capacity_) capacity_ += kGrowth;
}

void ContentBuffer::AppendBytes(const void* bytes, size_t count) {
  MakeRoomFor(count);
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), p, p + count);
}

uint8_t* ContentBuffer::Extend(size_t count) {
  MakeRoomFor(count);
  bytes_.resize(bytes_.size() + count);
  return bytes_.data() + bytes_.size() - count;
}

void ContentBuffer::AppendText(const char* ascii) { AppendBytes(ascii, std::strlen(ascii)); }

void ContentBuffer::AppendU32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  AppendBytes(bytes, sizeof bytes);
}

void ContentBuffer::AppendI32(int32_t value) { AppendU32(static_cast<uint32_t>(value)); }

void ContentBuffer::AppendU16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  AppendBytes(bytes, sizeof bytes);
}

void ContentBuffer::AppendFloat(float value) {
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value, "a float is 32 bits");
  std::memcpy(&bits, &value, sizeof bits);
  AppendU32(bits);
}

void ContentBuffer::AppendMatch(int32_t start, int32_t end) {
  AppendI32(start);
  AppendI32(end);
  // Past 70 % the block grows a step, so that a document of many runs grows it seldom.
  if (static_cast<double>(Length()) > 0.7 * static_cast<double>(capacity_)) capacity_ += kGrowth;
}

bool ContentBuffer::CommitTo(HGLOBAL* block) const {
  HGLOBAL target = *block;
  const SIZE_T before = GlobalSize(target);
  if (before < capacity_) {
    // Grown without GMEM_ZEROINIT: what the appended bytes do not cover is zeroed below, rather
    // than zeroing all of it and writing most of it again.
    target = GlobalReAlloc(target, capacity_, GMEM_MOVEABLE);
    if (!target) return false;
    *block = target;
  }
  GlobalLockGuard lock(target);
  if (!lock.Bytes() || lock.Size() < Length()) return false;
  if (!bytes_.empty()) std::memcpy(lock.Bytes() + base_, bytes_.data(), bytes_.size());
  const SIZE_T zeroFrom = std::max(before, Length());
  if (lock.Size() > zeroFrom) std::memset(lock.Bytes() + zeroFrom, 0, lock.Size() - zeroFrom);
  return true;
}

}  // namespace marlin::content
