// GUIDs as the 16 bytes files store: the structure's memory order on Windows (Data1, Data2 and
// Data3 little-endian, then Data4).
#pragma once

#include <windows.h>

#include "ByteOrder.h"

namespace marlin {

inline GUID LoadGuid(const uint8_t* p) {
  GUID g;
  g.Data1 = LoadU32LE(p);
  g.Data2 = LoadU16LE(p + 4);
  g.Data3 = LoadU16LE(p + 6);
  for (int i = 0; i < 8; ++i) g.Data4[i] = p[8 + i];
  return g;
}

inline void StoreGuid(uint8_t* p, const GUID& g) {
  StoreU32LE(p, g.Data1);
  StoreU16LE(p + 4, g.Data2);
  StoreU16LE(p + 6, g.Data3);
  for (int i = 0; i < 8; ++i) p[8 + i] = g.Data4[i];
}

}  // namespace marlin
