// Runs targets: their committed regression inputs, their seeds, then mutated inputs for a time or
// a count, each input in a guarded copy and under the fault reporter's watch. Checks that the
// process does not grow while it runs.
#pragma once

#include "Target.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace fuzz {

struct RunOptions {
  double seconds = 10;         // time budget of one target
  uint64_t runs = UINT64_MAX;  // most mutated inputs of one target
  uint64_t seed = 1;           // of the input generator
  std::string regressions;     // folder with one folder of saved inputs per target
};

// What a process holds, for the growth check.
struct MemorySample {
  uint64_t privateBytes = 0;  // as the system counts them (under Wine: the working set)
  uint64_t liveBytes = 0;     // in the fuzzed code's blocks not yet freed
  DWORD handles = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
  static MemorySample Now();
};

struct TargetResult {
  std::string name;
  uint64_t inputs = 0;       // every input run: regressions, seeds and mutations
  uint64_t regressions = 0;  // of which committed regression inputs
  double seconds = 0;
  MemorySample warm;  // after the warm-up
  MemorySample end;
  // Empty when nothing grew.
  std::string growth;
};

class Runner {
 public:
  explicit Runner(RunOptions options) : options_(std::move(options)) {}
  // Runs one target. A fault ends the process (FaultReporter); growth is returned in the result.
  TargetResult Run(const std::string& name, Target& target);

 private:
  uint64_t RunRegressions(const std::string& name, Target& target);
  void RunOne(const char* name, Target& target, const Bytes& input);

  RunOptions options_;
};

}  // namespace fuzz
