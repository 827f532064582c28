#include "Runner.h"

#include "FaultReporter.h"
#include "GuardedArena.h"
#include "GuardedInput.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>

namespace fuzz {

namespace {

// Growth beyond these, between the end of the warm-up and the end of a target's run, fails it.
constexpr uint64_t kMaxPrivateGrowth = 32ull << 20;
constexpr uint64_t kMaxLiveGrowth = 4ull << 20;
constexpr DWORD kMaxHandleGrowth = 200;
constexpr DWORD kMaxGuiGrowth = 100;

// Every file of `folder`, in name order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      files.push_back(folder + "\\" + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadFileBytes(const std::string& path, Bytes* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (64 << 20);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes->empty() ||
         (ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
          read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

uint64_t NameHash(const std::string& name) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return hash;
}

std::string DescribeGrowth(const MemorySample& warm, const MemorySample& end) {
  std::string growth;
  char line[160];
  auto grew = [](uint64_t from, uint64_t to, uint64_t limit) {
    return to > from && to - from > limit;
  };
  if (grew(warm.privateBytes, end.privateBytes, kMaxPrivateGrowth)) {
    std::snprintf(line, sizeof line, "private bytes %llu -> %llu; ",
                  static_cast<unsigned long long>(warm.privateBytes),
                  static_cast<unsigned long long>(end.privateBytes));
    growth += line;
  }
  if (grew(warm.liveBytes, end.liveBytes, kMaxLiveGrowth)) {
    std::snprintf(line, sizeof line, "live blocks' bytes %llu -> %llu; ",
                  static_cast<unsigned long long>(warm.liveBytes),
                  static_cast<unsigned long long>(end.liveBytes));
    growth += line;
  }
  if (grew(warm.handles, end.handles, kMaxHandleGrowth)) {
    std::snprintf(line, sizeof line, "handles %lu -> %lu; ", warm.handles, end.handles);
    growth += line;
  }
  if (grew(warm.gdiObjects, end.gdiObjects, kMaxGuiGrowth) ||
      grew(warm.userObjects, end.userObjects, kMaxGuiGrowth)) {
    std::snprintf(line, sizeof line, "GDI objects %lu -> %lu, USER objects %lu -> %lu; ",
                  warm.gdiObjects, end.gdiObjects, warm.userObjects, end.userObjects);
    growth += line;
  }
  return growth;
}

}  // namespace

MemorySample MemorySample::Now() {
  MemorySample sample;
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (K32GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
    // Wine leaves the private bytes at 0; the working set is the nearest it counts.
    sample.privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.WorkingSetSize;
  sample.liveBytes = GuardedArena::Instance().LiveBytes();
  GetProcessHandleCount(GetCurrentProcess(), &sample.handles);
  sample.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  sample.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  return sample;
}

void Runner::RunOne(const char* name, Target& target, const Bytes& input) {
  GuardedInput guarded(input);
  if (!guarded.data() && !input.empty()) FaultReporter::Fail("the arena cannot hold an input");
  FaultReporter::Begin(name, guarded.data(), guarded.size());
  try {
    target.Run(guarded.data(), guarded.size());
  } catch (const std::exception& e) {
    char what[256];
    std::snprintf(what, sizeof what, "uncaught C++ exception: %s", e.what());
    FaultReporter::Fail(what);
  } catch (...) {
    FaultReporter::Fail("uncaught C++ exception");
  }
  FaultReporter::End();
}

uint64_t Runner::RunRegressions(const std::string& name, Target& target) {
  if (options_.regressions.empty()) return 0;
  uint64_t count = 0;
  for (const std::string& path : FilesIn(options_.regressions + "\\" + name)) {
    Bytes input;
    if (!ReadFileBytes(path, &input)) {
      std::fprintf(stderr, "cannot read regression input %s\n", path.c_str());
      FaultReporter::Fail("a regression input cannot be read");
    }
    RunOne(name.c_str(), target, input);
    ++count;
  }
  return count;
}

TargetResult Runner::Run(const std::string& name, Target& target) {
  TargetResult result;
  result.name = name;
  const ULONGLONG start = GetTickCount64();
  const std::vector<Bytes> seeds = target.Seeds();
  // Without seeds nothing would be fuzzed, and the run would pass for nothing.
  if (seeds.empty()) FaultReporter::Fail("the target made no seeds");
  const std::vector<Bytes> plainSeeds = target.PlainSeeds(seeds);
  const ULONGLONG fuzzStart = GetTickCount64();
  const ULONGLONG budget = static_cast<ULONGLONG>(options_.seconds * 1000);
  const ULONGLONG deadline = fuzzStart + budget;

  result.regressions = RunRegressions(name, target);
  result.inputs = result.regressions;
  for (const Bytes& seed : seeds) {
    RunOne(name.c_str(), target, seed);
    ++result.inputs;
  }

  Random random(options_.seed ^ NameHash(name));
  Mutator mutator(random, target.MaxInputSize());
  // The warm-up ends after a quarter of the time or of the runs: caches, the arena's free blocks
  // and the system's own state have settled by then.
  const ULONGLONG warmUntil = fuzzStart + budget / 4;
  const uint64_t warmRuns = options_.runs == UINT64_MAX ? UINT64_MAX : options_.runs / 4;
  bool warm = false;
  uint64_t mutated = 0;
  Bytes input;
  while (mutated < options_.runs) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    if (!warm && (now >= warmUntil || mutated >= warmRuns)) {
      result.warm = MemorySample::Now();
      warm = true;
    }
    ++mutated;
    if (!plainSeeds.empty() && random.OneIn(2)) {
      input = plainSeeds[random.Below(plainSeeds.size())];
      mutator.Mutate(input, plainSeeds);
      Bytes sealed;
      if (!target.Seal(input, &sealed)) continue;
      input.swap(sealed);
    } else {
      input = seeds[random.Below(seeds.size())];
      mutator.Mutate(input, seeds);
    }
    RunOne(name.c_str(), target, input);
    ++result.inputs;
  }
  if (!warm) result.warm = MemorySample::Now();
  result.end = MemorySample::Now();
  result.growth = DescribeGrowth(result.warm, result.end);
  result.seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
  return result;
}

void TargetRegistry::Add(Entry entry) {
  auto& entries = const_cast<std::vector<Entry>&>(Entries());
  entries.push_back(std::move(entry));
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

const std::vector<TargetRegistry::Entry>& TargetRegistry::Entries() {
  static std::vector<Entry> entries;
  return entries;
}

const TargetRegistry::Entry* TargetRegistry::Find(const std::string& name) {
  for (const Entry& entry : Entries())
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace fuzz
