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
  sink.Bytes(data);
  sink.Bytes(picture);
  return sink.Take();
}

bool EmbeddedPayload::Parse(const std::vector<uint8_t>& bytes, EmbeddedPayload* payload) {
  FieldReader reader(bytes.data(), bytes.size());
  if (reader.U32() != kVersion) return false;
  const uint8_t* id = reader.Block(16);
  EmbeddedPayload parsed;
  if (id) parsed.clsid = marlin::LoadGuid(id);
  parsed.data = reader.Bytes();
  parsed.picture = reader.Bytes();
  if (!reader.Ok() || reader.Remaining() != 0) return false;
  *payload = std::move(parsed);
  return true;
}

}  // namespace wordhost
