/*
 * Converts an embedded object's payload, and the property list that may serve as its data, to
 * bytes and back. Reading mirrors the writing order field by field, accepts only input consumed to
 * its last byte, and fills a local value first, so the caller's result is untouched on failure.
 */
#include "EmbeddedPayload.h"

#include "ByteSink.h"
#include "FieldReader.h"

#include <marlin/GuidBytes.h>

namespace wordhost {
namespace {

constexpr uint32_t kVersion = 1;

}  // namespace

std::vector<uint8_t> EmbeddedPayload::Serialize() const {
  ByteSink sink;
  sink.U32(kVersion);
  uint8_t id[16];
  marlin::StoreGuid(id, clsid);
  sink.Raw(id, sizeof id);
  sink.U32(persistence);
  sink.Bytes(data);
  sink.Bytes(picture);
  return sink.Take();
}

bool EmbeddedPayload::Parse(const std::vector<uint8_t>& bytes, EmbeddedPayload* payload) {
  FieldReader reader(bytes.data(), bytes.size());
  // Input shorter than four bytes reads as 0 and is turned down here too.
  if (reader.U32() != kVersion) return false;
  const uint8_t* id = reader.Block(16);
  EmbeddedPayload parsed;
  // A missing block leaves the reader failed, so the next U32 gives 0, which is neither
  // persistence value.
  if (id) parsed.clsid = marlin::LoadGuid(id);
  parsed.persistence = reader.U32();
  if (parsed.persistence != kStream && parsed.persistence != kPropertyBag) return false;
  parsed.data = reader.Bytes();
  parsed.picture = reader.Bytes();
  if (!reader.Ok() || reader.Remaining() != 0) return false;
  *payload = std::move(parsed);
  return true;
}

std::vector<uint8_t> SerializeProperties(const Properties& properties) {
  ByteSink sink;
  sink.Count(properties.size());
  for (const auto& property : properties) {
    sink.String(property.first);
    sink.String(property.second);
  }
  return sink.Take();
}

bool ParseProperties(const std::vector<uint8_t>& bytes, Properties* properties) {
  FieldReader reader(bytes.data(), bytes.size());
  Properties parsed;
  // A property takes at least its two empty strings' counts.
  const size_t count = reader.Count(8);
  // Stops at the first failed read instead of going through the remaining count.
  for (size_t i = 0; i < count && reader.Ok(); ++i) {
    std::wstring name = reader.String();
    std::wstring value = reader.String();
    parsed.emplace_back(std::move(name), std::move(value));
  }
  if (!reader.Ok() || reader.Remaining() != 0) return false;
  *properties = std::move(parsed);
  return true;
}

}  // namespace wordhost
