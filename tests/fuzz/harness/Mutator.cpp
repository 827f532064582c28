#include "Mutator.h"

#include <algorithm>

namespace fuzz {

namespace {

void StoreLE(Bytes& bytes, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t LoadLE(const Bytes& bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

}  // namespace

size_t Mutator::Offset(const Bytes& bytes, size_t width) {
  const size_t positions = bytes.size() - width + 1;
  size_t at = random_.Below(positions);
  // Fields of the formats sit on their natural boundaries more often than not.
  if (!random_.OneIn(3)) at -= at % width;
  return at;
}

void Mutator::FlipBit(Bytes& bytes) {
  if (bytes.empty()) return;
  bytes[random_.Below(bytes.size())] ^= static_cast<uint8_t>(1u << random_.Below(8));
}

void Mutator::SetByte(Bytes& bytes) {
  if (bytes.empty()) return;
  bytes[random_.Below(bytes.size())] = static_cast<uint8_t>(random_.Next());
}

void Mutator::InsertBytes(Bytes& bytes) {
  const size_t count = 1 + random_.Below(random_.OneIn(8) ? 256 : 16);
  if (bytes.size() + count > maxSize_) return;
  const size_t at = random_.Below(bytes.size() + 1);
  const uint8_t fill = static_cast<uint8_t>(random_.Next());
  Bytes inserted(count, fill);
  if (random_.OneIn(2))
    for (uint8_t& b : inserted) b = static_cast<uint8_t>(random_.Next());
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
}

void Mutator::DeleteRange(Bytes& bytes) {
  if (bytes.empty()) return;
  const size_t at = random_.Below(bytes.size());
  const size_t count = 1 + random_.Below(std::min<size_t>(bytes.size() - at, 64));
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

void Mutator::DuplicateRange(Bytes& bytes) {
  if (bytes.empty()) return;
  const size_t from = random_.Below(bytes.size());
  const size_t count = 1 + random_.Below(std::min<size_t>(bytes.size() - from, 128));
  if (bytes.size() + count > maxSize_) return;
  const Bytes copy(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
  const size_t to = random_.Below(bytes.size() + 1);
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(to), copy.begin(), copy.end());
}

void Mutator::Splice(Bytes& bytes, const Bytes& donor) {
  if (donor.empty()) return;
  const size_t from = random_.Below(donor.size());
  const size_t count = 1 + random_.Below(donor.size() - from);
  const size_t at = random_.Below(bytes.size() + 1);
  // Either replaces what follows `at` or is inserted there.
  Bytes result(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  result.insert(result.end(), donor.begin() + static_cast<std::ptrdiff_t>(from),
                donor.begin() + static_cast<std::ptrdiff_t>(from + count));
  const size_t rest = random_.OneIn(2) ? at : std::min(bytes.size(), at + count);
  result.insert(result.end(), bytes.begin() + static_cast<std::ptrdiff_t>(rest), bytes.end());
  if (result.size() <= maxSize_) bytes.swap(result);
}

void Mutator::InterestingInteger(Bytes& bytes) {
  static const size_t kWidths[] = {1, 2, 4};
  const size_t width = kWidths[random_.Below(3)];
  if (bytes.size() < width) return;
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const uint32_t values[] = {
      0,          1,      2,        7,        8,        0x7F,       0x80,        0xFF,
      0x100,      0x7FFF, 0x8000,   0xFFFF,   0x10000,  0x7FFFFFFF, 0x80000000u, 0xFFFFFFF8,
      0xFFFFFFFF, size,   size - 1, size + 1, size - 8, size - 24,  size * 2,    0xFFFFFFFF - size};
  const size_t at = Offset(bytes, width);
  StoreLE(bytes, at, values[random_.Below(sizeof values / sizeof values[0])], width);
}

void Mutator::NudgeInteger(Bytes& bytes) {
  static const size_t kWidths[] = {1, 2, 4};
  const size_t width = kWidths[random_.Below(3)];
  if (bytes.size() < width) return;
  const size_t at = Offset(bytes, width);
  const int delta = static_cast<int>(random_.Below(33)) - 16;
  StoreLE(bytes, at, LoadLE(bytes, at, width) + static_cast<uint32_t>(delta), width);
}

void Mutator::Truncate(Bytes& bytes) {
  if (!bytes.empty()) bytes.resize(random_.Below(bytes.size()));
}

void Mutator::Mutate(Bytes& bytes, const std::vector<Bytes>& donors) {
  const size_t count = 1 + random_.Below(4);
  for (size_t i = 0; i < count; ++i) {
    switch (random_.Below(12)) {
      case 0:
        FlipBit(bytes);
        break;
      case 1:
        SetByte(bytes);
        break;
      case 2:
        InsertBytes(bytes);
        break;
      case 3:
        DeleteRange(bytes);
        break;
      case 4:
        DuplicateRange(bytes);
        break;
      case 5:
        if (!donors.empty()) Splice(bytes, donors[random_.Below(donors.size())]);
        break;
      case 6:
      case 7:
      case 8:
        InterestingInteger(bytes);
        break;
      case 9:
      case 10:
        NudgeInteger(bytes);
        break;
      default:
        if (random_.OneIn(4))
          Truncate(bytes);
        else
          FlipBit(bytes);
        break;
    }
  }
}

}  // namespace fuzz
