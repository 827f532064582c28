#include "CertificateRecord.h"

#include <marlin/ByteOrder.h>
#include <marlin/ScopedHandle.h>

#include <cstdio>
#include <ctime>
#include <utility>
#include <cstring>

namespace marlin::certinfo {
namespace {

constexpr size_t kThumbprintSize = 20;
constexpr size_t kTextsOffset = 28;

// Reads zero-terminated texts one after another from a byte range; each must end inside it.
class TextReader {
 public:
  TextReader(const uint8_t* begin, const uint8_t* end) : at_(begin), end_(end) {}
  bool Next(std::string* text) {
    const void* terminator = std::memchr(at_, 0, static_cast<size_t>(end_ - at_));
    if (!terminator) return false;
    const auto* stop = static_cast<const uint8_t*>(terminator);
    text->assign(reinterpret_cast<const char*>(at_), static_cast<size_t>(stop - at_));
    at_ = stop + 1;
    return true;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

}  // namespace

std::string ThumbprintText(const uint8_t (&thumbprint)[kThumbprintSize]) {
  std::string text;
  char group[8];
  for (size_t i = 0; i < kThumbprintSize; i += 2) {
    std::snprintf(group, sizeof group, "%02X%02X ", thumbprint[i], thumbprint[i + 1]);
    text += group;
  }
  return text;
}

std::string IsoUtcTime(int64_t seconds) {
  const time_t value = static_cast<time_t>(seconds);
  struct tm utc = {};
  if (seconds < 0 || gmtime_s(&utc, &value) != 0) return std::string();
  char text[32] = {};
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

std::string ValidityIsoText(uint32_t seconds) {
  return seconds == 0xFFFFFFFFu ? std::string() : IsoUtcTime(seconds);
}

std::string ValidityText(uint32_t seconds) {
  const std::string text = seconds == 0xFFFFFFFFu ? std::string() : LongLocalTime(seconds);
  return text.empty() ? "unknown" : text;
}

std::string FormatLocalTime(int64_t seconds, const char* format) {
  const time_t value = static_cast<time_t>(seconds);
  struct tm local = {};
  if (localtime_s(&local, &value) != 0) return std::string();
  char text[128] = {};
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

std::string LongLocalTime(int64_t seconds) {
  return FormatLocalTime(seconds, "%A, %B %d, %Y %I:%M:%S %p");
}

bool ReadCertificateFields(HGLOBAL record, CertificateFields* fields) {
  if (!record) return false;
  marlin::GlobalLockGuard memory(record);
  const uint8_t* bytes = memory.Bytes();
  if (!bytes || memory.Size() < kTextsOffset) return false;
  CertificateFields read;
  TextReader reader(bytes + kTextsOffset, bytes + memory.Size());
  if (!reader.Next(&read.serialNumber) || !reader.Next(&read.issuer) || !reader.Next(&read.subject))
    return false;
  std::memcpy(read.thumbprint, bytes, kThumbprintSize);
  read.validFrom = marlin::LoadU32LE(bytes + 20);
  read.validTo = marlin::LoadU32LE(bytes + 24);
  *fields = std::move(read);
  return true;
}

bool ReadCertificateRecord(HGLOBAL record, CertificateTexts* texts) {
  CertificateFields fields;
  if (!ReadCertificateFields(record, &fields)) return false;
  texts->serialNumber = std::move(fields.serialNumber);
  texts->issuer = std::move(fields.issuer);
  texts->subject = std::move(fields.subject);
  texts->validFrom = ValidityText(fields.validFrom);
  texts->validTo = ValidityText(fields.validTo);
  texts->thumbprint = ThumbprintText(fields.thumbprint);
  return true;
}

}  // namespace marlin::certinfo
