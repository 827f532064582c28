// The bitmap signature image core against the raw work its input implies.
#include "Benchmark.h"

#include "StaticImageCore.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using marlin_bench::Benchmark;
using marlin_bench::DoNotOptimize;

constexpr int kSourceWidth = 2400;
constexpr int kSourceHeight = 800;

// A 2400 x 800 24-bit packed DIB: black strokes (a diagonal band and a sine-ish wave of blocks) on
// white, so that stretching and encoding do real work.
std::vector<uint8_t> MakeSourceDib() {
  const size_t stride = (static_cast<size_t>(kSourceWidth) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + stride * kSourceHeight, 0xFF);
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = kSourceWidth;
  h.biHeight = kSourceHeight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride * kSourceHeight);
  std::memcpy(dib.data(), &h, sizeof h);
  uint8_t* bits = dib.data() + sizeof h;
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      const bool band = std::abs(x / 3 - y) < 12;
      const bool wave = ((x / 50) % 7 == y / 120) && (x % 50) < 30;
      if (band || wave) std::memset(bits + stride * y + 3 * x, 0, 3);
    }
  }
  return dib;
}

HGLOBAL SourceBlock() {
  static const HGLOBAL block = [] {
    const std::vector<uint8_t> dib = MakeSourceDib();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (h) {
      std::memcpy(GlobalLock(h), dib.data(), dib.size());
      GlobalUnlock(h);
    }
    return h;
  }();
  return block;
}

void SetDib() {
  static vek::StaticImageCore image;  // a ready image: SetDIB starts from InitNew each time
  const HRESULT hr = image.SetDIB(SourceBlock(), 1);
  DoNotOptimize(&hr);
}

void CopySourceBytes() {
  static const std::vector<uint8_t> source = MakeSourceDib();
  static std::vector<uint8_t> target(source.size());
  std::memcpy(target.data(), source.data(), source.size());
  DoNotOptimize(target.data());
}

const bool registered = marlin_bench::Register(Benchmark{
    "VekStaticImage core: SetDIB of a 2400 x 800 24-bit bitmap",
    "plain copy of the same number of bytes as the source DIB", SetDib, CopySourceBytes, 3, 0});

}  // namespace
