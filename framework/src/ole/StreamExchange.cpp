/*
 * Stores properties as a bare sequence of little-endian values. Names are not written, so loading
 * must ask for the same types in the same order as saving did. Saving gathers the bytes in bytes_
 * until WriteTo hands them to a stream in one call, while loading reads straight from stream_.
 * Failure is sticky: after Fail, ReadExactly and Write do nothing, so a caller may run through all
 * its properties and check the outcome at the end.
 */
#include <marlin/ByteOrder.h>
#include <marlin/ole/PropertyExchange.h>

#include <algorithm>
#include <climits>
#include <new>

namespace marlin::ole {
namespace {

// Counted values are read in steps of this size, so that a count the stream does not back never
// becomes a large allocation.
constexpr size_t kReadStep = 64 * 1024;

}  // namespace

StreamExchange::StreamExchange(bool loading, IStream* stream)
    : PropertyExchange(loading), stream_(ComPtr<IStream>::Share(stream)) {}

StreamExchange StreamExchange::Loading(IStream* stream) { return StreamExchange(true, stream); }

StreamExchange StreamExchange::Saving() { return StreamExchange(false, nullptr); }

// Raw is the unsigned type that fixes the stored width. A signed value survives the round trip: an
// int16_t of -1 becomes 0xFFFF, is stored as FF FF and loads as -1.
template <typename Raw, typename T>
bool StreamExchange::Scalar(T* value, T defaultValue) {
  if (!IsLoading()) {
    WriteValue(static_cast<Raw>(*value));
    return Ok();
  }
  Raw raw = 0;
  const bool read = ReadValue(&raw);
  *value = read ? static_cast<T>(raw) : defaultValue;
  return read;
}

bool StreamExchange::Short(const wchar_t*, int16_t* value, int16_t defaultValue) {
  return Scalar<uint16_t>(value, defaultValue);
}

bool StreamExchange::Long(const wchar_t*, int32_t* value, int32_t defaultValue) {
  return Scalar<uint32_t>(value, defaultValue);
}

bool StreamExchange::Bool(const wchar_t* name, bool* value, bool defaultValue) {
  // True is all bits set; any other non-zero value reads as true too.
  int16_t raw = *value ? -1 : 0;
  const bool read = Short(name, &raw, defaultValue ? -1 : 0);
  *value = raw != 0;
  return read;
}

bool StreamExchange::Blob(const wchar_t*, std::vector<uint8_t>* value, uint32_t maxBytes) {
  if (!IsLoading()) {
    // After Fail the two writes below add nothing, and Ok() reports the failure.
    if (value->size() > maxBytes) Fail();
    WriteValue(static_cast<uint32_t>(value->size()));
    Write(value->data(), value->size());
    return Ok();
  }
  std::vector<uint8_t> bytes;
  const bool read = ReadCounted(maxBytes, 1, &bytes);
  *value = std::move(bytes);
  return read;
}

// The count is in 16-bit units, not bytes: "ab" is stored as 02 00 00 00 61 00 62 00. A failed
// load yields the default, never part of a text.
bool StreamExchange::Text(const wchar_t*, std::wstring* value, const wchar_t* defaultValue,
                          uint32_t maxUnits) {
  if (!IsLoading()) {
    if (value->size() > maxUnits) Fail();
    WriteValue(static_cast<uint32_t>(value->size()));
    for (wchar_t unit : *value) WriteValue(static_cast<uint16_t>(unit));
    return Ok();
  }
  std::vector<uint8_t> bytes;
  if (!ReadCounted(maxUnits, sizeof(uint16_t), &bytes)) {
    *value = defaultValue;
    return false;
  }
  std::wstring text(bytes.size() / sizeof(uint16_t), L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(LoadU16LE(&bytes[i * sizeof(uint16_t)]));
  *value = std::move(text);
  return true;
}

HRESULT StreamExchange::WriteTo(IStream* stream) const {
  if (!stream) return E_POINTER;
  // State with a failed value is refused whole, so the stream receives no part of it. The size
  // check is there because IStream::Write takes a ULONG.
  if (!Ok() || bytes_.size() > ULONG_MAX) return E_FAIL;
  const ULONG size = static_cast<ULONG>(bytes_.size());
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes_.data(), size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

// A stream may report success at its end with fewer bytes than asked for, so the count is compared
// as well.
bool StreamExchange::ReadExactly(void* data, ULONG size) {
  if (!Ok()) return false;
  ULONG read = 0;
  if (FAILED(stream_->Read(data, size, &read)) || read != size) Fail();
  return Ok();
}

bool StreamExchange::ReadCounted(uint32_t maxCount, size_t unitBytes, std::vector<uint8_t>* bytes) {
  uint32_t count = 0;
  if (!ReadValue(&count)) return false;
  if (count > maxCount) {
    Fail();
    return false;
  }
  // Computed in 64 bits: 0x80000000 units of 2 bytes make 0x100000000, which would wrap to 0 in 32
  // bits.
  const uint64_t total = static_cast<uint64_t>(count) * unitBytes;
  try {
    while (bytes->size() < total) {
      const size_t at = bytes->size();
      // A total of 150000 bytes is read as 65536, 65536 and 18928.
      const size_t step = static_cast<size_t>(std::min<uint64_t>(kReadStep, total - at));
      bytes->resize(at + step);
      if (!ReadExactly(bytes->data() + at, static_cast<ULONG>(step))) break;
    }
  } catch (const std::bad_alloc&) {
    Fail();
  }
  // Drops the part read before a failure, so callers see all the data or none.
  if (!Ok()) bytes->clear();
  return Ok();
}

bool StreamExchange::ReadValue(uint16_t* value) {
  uint8_t raw[2];
  if (!ReadExactly(raw, sizeof raw)) return false;
  *value = LoadU16LE(raw);
  return true;
}

bool StreamExchange::ReadValue(uint32_t* value) {
  uint8_t raw[4];
  if (!ReadExactly(raw, sizeof raw)) return false;
  *value = LoadU32LE(raw);
  return true;
}

// Running out of memory is recorded as a failure here and comes out as E_FAIL from WriteTo.
void StreamExchange::Write(const void* data, size_t size) {
  if (!Ok() || size == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  try {
    bytes_.insert(bytes_.end(), bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    Fail();
  }
}

void StreamExchange::WriteValue(uint16_t value) {
  uint8_t raw[2];
  StoreU16LE(raw, value);
  Write(raw, sizeof raw);
}

void StreamExchange::WriteValue(uint32_t value) {
  uint8_t raw[4];
  StoreU32LE(raw, value);
  Write(raw, sizeof raw);
}

}  // namespace marlin::ole
