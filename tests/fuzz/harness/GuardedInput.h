// A copy of an input that ends exactly where an inaccessible page begins: a read one byte past
// the input faults.
#pragma once

#include "GuardedArena.h"
#include "Mutator.h"

#include <cstring>

namespace fuzz {

class GuardedInput {
 public:
  explicit GuardedInput(const Bytes& bytes)
      : data_(static_cast<uint8_t*>(GuardedArena::Instance().Allocate(bytes.size()))),
        size_(data_ ? bytes.size() : 0) {
    if (data_ && size_) std::memcpy(data_, bytes.data(), size_);
  }
  ~GuardedInput() {
    if (data_) GuardedArena::Instance().Free(data_);
  }
  GuardedInput(const GuardedInput&) = delete;
  GuardedInput& operator=(const GuardedInput&) = delete;

  // Null when the arena could not hold the input.
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_;
  size_t size_;
};

}  // namespace fuzz
