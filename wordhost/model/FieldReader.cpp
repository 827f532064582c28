/*
 * Reads little-endian fields with a failure that sticks: after the first problem, reads yield
 * zero, null or empty values, so callers can read several fields and check Ok once.
 */
#include "FieldReader.h"

#include <cstring>

namespace wordhost {

void FieldReader::Fail(const wchar_t* problem) {
  // Keeps the first problem, the cause of those after it.
  if (Ok()) problem_ = problem;
}

uint32_t FieldReader::U32() {
  uint32_t v = 0;
  if (Ok() && !bytes_.ReadU32(&v)) Fail(L"ends too early");
  return v;
}

float FieldReader::F32() {
  uint32_t bits = U32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

size_t FieldReader::Count(size_t minRecordSize) {
  size_t count = U32();
  // Ten bytes left and four-byte records allow a count of 2 at most; dividing avoids an
  // overflowing product.
  if (count > Remaining() / minRecordSize) {
    Fail(L"holds a count too large for its length");
    return 0;
  }
  return count;
}

const uint8_t* FieldReader::Block(size_t n) {
  const uint8_t* block = nullptr;
  if (Ok() && !bytes_.ReadBytes(n, &block)) Fail(L"ends too early");
  return Ok() ? block : nullptr;
}

std::wstring FieldReader::String() {
  // Count has bounded length by the bytes left, so doubling it cannot overflow.
  size_t length = Count(2);
  const uint8_t* units = Block(2 * length);
  std::wstring text;
  if (!units) return text;
  text.resize(length);
  for (size_t i = 0; i < length; ++i)
    text[i] = static_cast<wchar_t>(marlin::LoadU16LE(units + 2 * i));
  return text;
}

std::vector<uint8_t> FieldReader::Bytes() {
  size_t length = Count(1);
  const uint8_t* bytes = Block(length);
  if (!bytes) return {};
  return std::vector<uint8_t>(bytes, bytes + length);
}

}  // namespace wordhost
