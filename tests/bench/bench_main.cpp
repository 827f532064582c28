// Runs every registered benchmark and prints, for each, the time per call of the operation and of
// its baseline and their ratio. Exits 1 when an operation exceeds its allowed ratio.
#include "Benchmark.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace marlin_bench {
namespace {

// Built on first use, so a registrar in another file can add its row during static initialisation,
// whatever order the files are initialised in.
std::vector<Benchmark>& Registry() {
  static std::vector<Benchmark> benchmarks;
  return benchmarks;
}

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

// Reads the clock only around the whole loop, which spreads its cost over the calls; the result is
// a mean, so `iterations` must be at least 1.
double TimeRound(const std::function<void()>& f, int iterations) {
  const double start = Seconds();
  for (int i = 0; i < iterations; ++i) f();
  return (Seconds() - start) / iterations;
}

// Sorts its own copy and needs at least one value; 15 rounds give index 7, the true middle, while
// an even count gives the upper of the middle two.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The comma stores the scaled figure before yielding the unit: 0.0025 s sets 2.5 and returns "ms".
const char* Unit(double seconds, double* scaled) {
  if (seconds >= 1e-3) return *scaled = seconds * 1e3, "ms";
  if (seconds >= 1e-6) return *scaled = seconds * 1e6, "us";
  return *scaled = seconds * 1e9, "ns";
}

}  // namespace

// The constant true lets registrars initialise a static and chain calls with &&.
bool Register(Benchmark benchmark) {
  Registry().push_back(std::move(benchmark));
  return true;
}

}  // namespace marlin_bench

int main(int argc, char** argv) {
  using namespace marlin_bench;
  const char* filter = argc > 1 ? argv[1] : nullptr;
  bool withinLimits = true;

  std::printf("%-48s %12s %12s %7s %6s\n", "operation (baseline)", "per call", "baseline", "ratio",
              "limit");
  for (const Benchmark& b : Registry()) {
    // Case-sensitive substring match; a filter matching no name runs nothing and exits 0.
    if (filter && !std::strstr(b.name.c_str(), filter)) continue;
    // Warm caches and lazy initialisation of both before timing.
    TimeRound(b.operation, std::max(1, b.iterations / 10));
    TimeRound(b.baseline, std::max(1, b.iterations / 10));
    std::vector<double> op, base;
    for (int r = 0; r < b.rounds; ++r) {
      // Interleaved so that a slow spell of the machine falls on both medians.
      op.push_back(TimeRound(b.operation, b.iterations));
      base.push_back(TimeRound(b.baseline, b.iterations));
    }
    const double opTime = Median(op), baseTime = Median(base);
    const double ratio = opTime / baseTime;
    double opScaled, baseScaled;
    const char* opUnit = Unit(opTime, &opScaled);
    const char* baseUnit = Unit(baseTime, &baseScaled);
    char limit[16] = "-";
    if (b.maxRatio > 0) std::snprintf(limit, sizeof limit, "%.2f", b.maxRatio);
    // Compares the unrounded ratio, so a row just over its limit can print two equal figures.
    const bool over = b.maxRatio > 0 && ratio > b.maxRatio;
    withinLimits = withinLimits && !over;
    std::printf("%-48s %9.2f %-2s %9.2f %-2s %7.2f %6s%s\n", b.name.c_str(), opScaled, opUnit,
                baseScaled, baseUnit, ratio, limit, over ? "  OVER LIMIT" : "");
    std::printf("  (%s)\n", b.baselineName.c_str());
    if (b.detail) std::printf("  %s\n", b.detail().c_str());
  }
  return withinLimits ? 0 : 1;
}
