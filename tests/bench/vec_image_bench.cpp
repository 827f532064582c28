// The vector signature image's persisted form against the raw copy of as many bytes.
#include "Benchmark.h"

#include "VecImageCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using marlin_bench::Benchmark;
using marlin_bench::DoNotOptimize;

// A full image (2048 points) shaped like handwriting: strokes of short pen-down moves, a pen-up
// jump to the next stroke every 64 points. Saved once to learn its length.
struct SaveLoadFixture {
  vek::VecImageCore image;
  vek::VecImageCore loaded;
  // Sized to the maximum from GetSizeMax, so it can be longer than the image in it; savedLength
  // tells how many bytes count.
  std::vector<BYTE> saved;
  std::vector<BYTE> copy;
  ULONG savedLength = 0;

  SaveLoadFixture() {
    const LONG pen[2] = {0, 50};
    const LONG extent[2] = {2400, 800};
    const LONG resolution[2] = {8, 8};
    image.SetProperties(pen, extent, resolution);
    std::vector<VekPenPoint> points;
    unsigned seed = 2026;
    LONG x = 100, y = 400;
    for (ULONG i = 0; i < vek::VekMaxPoints; ++i) {
      // Unsigned arithmetic wraps, and the seed is fixed, so each run gets the same points.
      seed = seed * 1103515245u + 12345u;
      const bool strokeStart = i % 64 == 0;
      const LONG step = strokeStart ? 120 : 12;
      // With step 12 the remainder is 0 to 24 and the move -10 to 14, a drift to the right like
      // writing; y below has no such drift. The clamp keeps points inside the 2400 x 800 extent.
      x = std::clamp<LONG>(x + static_cast<LONG>((seed >> 8) % (2 * step + 1)) - step + 2, 0, 2399);
      y = std::clamp<LONG>(y + static_cast<LONG>((seed >> 16) % (2 * step + 1)) - step, 0, 799);
      points.push_back({x, y, strokeStart ? 0 : 1});
    }
    ULONG count = static_cast<ULONG>(points.size());
    image.AddPoints(points.data(), &count);
    ULONG max = 0;
    image.GetSizeMax(&max);
    saved.resize(max);
    image.Save(saved.data(), &savedLength);
    copy.resize(savedLength);
  }
};

SaveLoadFixture& Fixture() {
  static SaveLoadFixture fixture;
  return fixture;
}

void SaveAndLoad() {
  SaveLoadFixture& f = Fixture();
  ULONG length = 0;
  f.image.Save(f.saved.data(), &length);
  // Reads what Save has just written, with the length Save reported.
  f.loaded.Load(f.saved.data(), &length);
  DoNotOptimize(&f.loaded);
}

void CopyOutAndBack() {
  SaveLoadFixture& f = Fixture();
  std::memcpy(f.copy.data(), f.saved.data(), f.savedLength);
  // Makes the first copy count as used, so the compiler cannot drop the round trip. The bytes come
  // back unchanged, leaving saved a valid image.
  DoNotOptimize(f.copy.data());
  std::memcpy(f.saved.data(), f.copy.data(), f.savedLength);
  DoNotOptimize(f.saved.data());
}

const bool registered =
    marlin_bench::Register(Benchmark{"VekVecImage core: Save + Load of a 2048-point image",
                                     "plain copy of the same number of bytes (memcpy out and back)",
                                     SaveAndLoad, CopyOutAndBack, 2000, 0});

}  // namespace
