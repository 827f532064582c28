// What a document keeps of an embedded object: its class, the data it saved of itself, and the
// picture it last drew, shown while the object does not run (or cannot, when its class is
// missing on this machine).
//
// Layout, little-endian: u32 version 1, the class identifier (16 bytes), u32 N and N bytes of the
// object's data, u32 M and M bytes of an enhanced metafile.
#pragma once

#include <guiddef.h>

#include <cstdint>
#include <vector>

namespace wordhost {

struct EmbeddedPayload {
  CLSID clsid = {};
  std::vector<uint8_t> data;
  std::vector<uint8_t> picture;

  std::vector<uint8_t> Serialize() const;
  // False for bytes that are not such a payload (lengths past the end included).
  static bool Parse(const std::vector<uint8_t>& bytes, EmbeddedPayload* payload);
};

}  // namespace wordhost
