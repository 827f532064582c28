// marlin_fuzz: runs the fuzzing targets.
//
//   marlin_fuzz TARGET|all|list [--seconds N] [--runs N] [--seed S] [--regressions DIR]
//                               [--findings DIR]
//
// --seconds is the time of all the named targets together, shared equally; --runs bounds the
// mutated inputs of each. Regression inputs live in DIR\<target>\. A crash or a hang saves the
// input into the findings folder and ends the program with code 1; so does growth of the process.
#include "harness/AllocatorHook.h"
#include "harness/FaultReporter.h"
#include "harness/Runner.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kHangMilliseconds = 2000;

struct CommandLine {
  std::string target;
  fuzz::RunOptions options;
  double totalSeconds = 10;
  std::string findings = "fuzz-findings";
};

int Usage() {
  std::fprintf(stderr,
               "usage: marlin_fuzz TARGET|all|list [--seconds N] [--runs N] [--seed S]\n"
               "                   [--regressions DIR] [--findings DIR]\n");
  return 2;
}

bool Parse(int argc, char** argv, CommandLine* line) {
  if (argc < 2) return false;
  line->target = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--seconds")
      line->totalSeconds = std::atof(value);
    else if (option == "--runs")
      line->options.runs = std::strtoull(value, nullptr, 10);
    else if (option == "--seed")
      line->options.seed = std::strtoull(value, nullptr, 10);
    else if (option == "--regressions")
      line->options.regressions = value;
    else if (option == "--findings")
      line->findings = value;
    else
      return false;
  }
  return line->totalSeconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (!Parse(argc, argv, &line)) return Usage();
  if (line.target == "list") {
    for (const auto& entry : fuzz::TargetRegistry::Entries())
      if (!entry.selfTest) std::printf("%s\n", entry.name.c_str());
    return 0;
  }
  std::vector<const fuzz::TargetRegistry::Entry*> chosen;
  for (const auto& entry : fuzz::TargetRegistry::Entries())
    if (line.target == "all" ? !entry.selfTest : entry.name == line.target)
      chosen.push_back(&entry);
  if (chosen.empty()) {
    std::fprintf(stderr, "unknown target %s (see: marlin_fuzz list)\n", line.target.c_str());
    return 2;
  }

  if (!fuzz::AllocatorHook::Install()) {
    std::fprintf(stderr, "the allocator hook found nothing to patch\n");
    return 1;
  }
  if (!fuzz::FaultReporter::Start(line.findings, kHangMilliseconds)) {
    std::fprintf(stderr, "the fault reporter did not start\n");
    return 1;
  }
  // The signature file reader creates its image objects through COM.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;

  line.options.seconds = line.totalSeconds / static_cast<double>(chosen.size());
  fuzz::Runner runner(line.options);
  std::printf("seed %llu, %.0f s per target\n", static_cast<unsigned long long>(line.options.seed),
              line.options.seconds);
  std::printf("%-14s %10s %8s %8s %9s  %s\n", "target", "inputs", "regress", "seconds", "inputs/s",
              "memory (private bytes, live blocks' bytes at warm-up -> end)");
  uint64_t total = 0;
  double seconds = 0;
  bool grew = false;
  for (const auto* entry : chosen) {
    std::unique_ptr<fuzz::Target> target = entry->make();
    const fuzz::TargetResult result = runner.Run(entry->name, *target);
    total += result.inputs;
    seconds += result.seconds;
    std::printf("%-14s %10llu %8llu %8.1f %9.0f  %lluK -> %lluK, %lluK -> %lluK\n",
                result.name.c_str(), static_cast<unsigned long long>(result.inputs),
                static_cast<unsigned long long>(result.regressions), result.seconds,
                result.seconds > 0 ? static_cast<double>(result.inputs) / result.seconds : 0.0,
                static_cast<unsigned long long>(result.warm.privateBytes >> 10),
                static_cast<unsigned long long>(result.end.privateBytes >> 10),
                static_cast<unsigned long long>(result.warm.liveBytes >> 10),
                static_cast<unsigned long long>(result.end.liveBytes >> 10));
    if (!result.growth.empty()) {
      std::printf("GROWTH in target %s: %s\n", result.name.c_str(), result.growth.c_str());
      grew = true;
    }
    std::fflush(stdout);
  }
  std::printf("%-14s %10llu %8s %8.1f %9.0f\n", "total", static_cast<unsigned long long>(total), "",
              seconds, seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
  CoUninitialize();
  return grew ? 1 : 0;
}
