// A small benchmark harness whose figures hold on a noisy machine: every operation is timed against
// a baseline doing the equivalent raw work, in alternating rounds of the same run, and is reported
// as the ratio of the two medians.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace marlin_bench {

struct Benchmark {
  std::string name;
  std::string baselineName;
  std::function<void()> operation;
  std::function<void()> baseline;
  int iterations;   // calls of each function per round
  double maxRatio;  // the operation's allowed cost relative to its baseline; 0: report only
  // Further figures printed under the row when given (called after the row is timed).
  std::function<std::string()> detail = nullptr;
  // Timed rounds of each function; fewer for operations that take many seconds.
  int rounds = 15;
};

// Adds a benchmark to the program's list; called from static registrars of each subsystem's file.
bool Register(Benchmark benchmark);

// Keeps the compiler from dropping work whose result is otherwise unused.
inline void DoNotOptimize(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

}  // namespace marlin_bench
