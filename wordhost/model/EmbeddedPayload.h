// What a document keeps of an embedded object: its class, the data it saved of itself, and the
// picture it last drew, shown while the object does not run (or cannot, when its class is
// missing on this machine).
//
// Layout, little-endian: u32 version 1, the class identifier (16 bytes), u32 how the object saved
// its data (1 its stream, 2 a property bag), u32 N and N bytes of the data, u32 M and M bytes of
// an enhanced metafile. A property bag's data: u32 count, then per property its name and its
// value as text (each a u32 count of UTF-16 code units, then the units).
#pragma once

#include <guiddef.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wordhost {

struct EmbeddedPayload {
  enum Persistence : uint32_t { kStream = 1, kPropertyBag = 2 };

  CLSID clsid = {};
  uint32_t persistence = kStream;
  std::vector<uint8_t> data;
  std::vector<uint8_t> picture;

  std::vector<uint8_t> Serialize() const;
  // False for bytes that are not such a payload (lengths past the end included).
  static bool Parse(const std::vector<uint8_t>& bytes, EmbeddedPayload* payload);
};

// A property bag's names and values, as its data holds them.
using Properties = std::vector<std::pair<std::wstring, std::wstring>>;
std::vector<uint8_t> SerializeProperties(const Properties& properties);
bool ParseProperties(const std::vector<uint8_t>& bytes, Properties* properties);

}  // namespace wordhost
