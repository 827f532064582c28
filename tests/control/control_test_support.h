// Property streams of the control written out by hand, as documents of any build hold them.
#pragma once

#include "ByteBuilder.h"

#include <windows.h>

#include <cstdint>

namespace control_testing {

using marlin_testing::Bytes;

// The control's fixed extent, 300 x 100 pixels of the screen, in HIMETRIC.
inline SIZEL FixedExtent() {
  HDC screen = CreateCompatibleDC(nullptr);
  const SIZEL extent = {MulDiv(300, 2540, GetDeviceCaps(screen, LOGPIXELSX)),
                        MulDiv(100, 2540, GetDeviceCaps(screen, LOGPIXELSY))};
  DeleteDC(screen);
  return extent;
}

// A picture blob: bounds (0, 0)-(right, 500), then a small metafile recorded by GDI.
inline Bytes PictureBlob(int32_t right) {
  HDC dc = CreateMetaFileW(nullptr);
  Rectangle(dc, 0, 0, right, 500);
  HMETAFILE metafile = CloseMetaFile(dc);
  Bytes bits(GetMetaFileBitsEx(metafile, 0, nullptr));
  GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
  DeleteMetaFile(metafile);
  Bytes blob;
  for (uint32_t v : {0u, 0u, static_cast<uint32_t>(right), 500u}) marlin_testing::PutU32(blob, v);
  blob.insert(blob.end(), bits.begin(), bits.end());
  return blob;
}

// A property stream: version, the fixed extent, MarlinMode, Token and the two pictures.
struct PropertyStream {
  uint32_t version = 0x00010000;
  int16_t mode = 0;
  Bytes token, safe, invalid;

  Bytes Build() const {
    Bytes b;
    marlin_testing::PutU32(b, version);
    marlin_testing::PutU32(b, static_cast<uint32_t>(FixedExtent().cx));
    marlin_testing::PutU32(b, static_cast<uint32_t>(FixedExtent().cy));
    marlin_testing::PutU16(b, static_cast<uint16_t>(mode));
    for (const Bytes* blob : {&token, &safe, &invalid}) {
      marlin_testing::PutU32(b, static_cast<uint32_t>(blob->size()));
      b.insert(b.end(), blob->begin(), blob->end());
    }
    return b;
  }
};

}  // namespace control_testing
