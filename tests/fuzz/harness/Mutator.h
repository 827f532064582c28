// Byte mutations for the fuzzing runs, driven by a deterministic generator so that a run with the
// same seed makes the same inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// xorshift64*: small, fast, and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // A value in [0, bound); bound must not be 0.
  size_t Below(size_t bound) { return static_cast<size_t>(Next() % bound); }
  bool OneIn(size_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

class Mutator {
 public:
  // `maxSize` bounds what insertions may grow an input to.
  Mutator(Random& random, size_t maxSize) : random_(random), maxSize_(maxSize) {}

  // Applies one to four mutations; `donors` are other inputs to splice from (may be empty).
  void Mutate(Bytes& bytes, const std::vector<Bytes>& donors);

  // The single mutations.
  void FlipBit(Bytes& bytes);
  void SetByte(Bytes& bytes);
  void InsertBytes(Bytes& bytes);
  void DeleteRange(Bytes& bytes);
  void DuplicateRange(Bytes& bytes);
  void Splice(Bytes& bytes, const Bytes& donor);
  // An integer that often breaks length checks (0, 1, -1, the sign boundaries, the input's own
  // size and its neighbours) stored as u8, u16 or u32 at a random, often aligned, offset.
  void InterestingInteger(Bytes& bytes);
  // Adds a small signed delta to a u8, u16 or u32 (a length off by a few).
  void NudgeInteger(Bytes& bytes);
  void Truncate(Bytes& bytes);

 private:
  size_t Offset(const Bytes& bytes, size_t width);

  Random& random_;
  size_t maxSize_;
};

}  // namespace fuzz
