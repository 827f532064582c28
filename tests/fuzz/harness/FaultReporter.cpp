#include "FaultReporter.h"

#include "GuardedArena.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace fuzz {

namespace {

// Raised for a bad free and for failed checks, so that they take the crash path.
constexpr DWORD kBadFreeCode = 0xE0F0F001;

enum class Kind { kNone, kCrash, kFailure };

// Everything the handlers and the watchdog share. The handlers write it once and then wait.
struct State {
  char folder[MAX_PATH] = {};
  DWORD hangMilliseconds = 2000;
  HANDLE mainThread = nullptr;
  HANDLE faultEvent = nullptr;
  std::atomic<bool> running{false};
  std::atomic<ULONGLONG> startTick{0};
  const char* volatile target = "";
  const uint8_t* volatile data = nullptr;
  volatile size_t size = 0;
  std::atomic<int> faulted{0};
  char description[512] = {};
};

State& Shared() {
  static State state;
  return state;
}

void Print(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
            nullptr);
}

// "MarlinTk.dll+0x1234" for a code address, for looking the place up in the map or with addr2line.
void DescribeAddress(const void* address, char* out, size_t capacity) {
  HMODULE module = nullptr;
  char path[MAX_PATH] = "?";
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module))
    GetModuleFileNameA(module, path, sizeof path);
  const char* name = std::strrchr(path, '\\');
  name = name ? name + 1 : path;
  std::snprintf(out, capacity, "%s+0x%llx", name,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) -
                                                reinterpret_cast<uintptr_t>(module)));
}

const char* ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW:
      return "integer overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_IN_PAGE_ERROR:
      return "in-page error";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    case 0xC0000374:
      return "heap corruption";
    case 0xC0000409:
      return "stack buffer overrun";
    case kBadFreeCode:
      return "bad free";
    default:
      return nullptr;
  }
}

bool InOwnProgram(const void* address) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(
             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
             static_cast<const char*>(address), &module) &&
         module == GetModuleHandleA(nullptr);
}

// Records the fault and waits for the watchdog to report it and end the process.
void Park(const char* description) {
  State& s = Shared();
  if (s.faulted.exchange(1) != 0) {
    Sleep(INFINITE);  // another thread reports already
  }
  std::snprintf(s.description, sizeof s.description, "%s", description);
  SetEvent(s.faultEvent);
  Sleep(INFINITE);
}

void DescribeException(const EXCEPTION_RECORD* record, char* out, size_t capacity) {
  char where[MAX_PATH + 32];
  DescribeAddress(record->ExceptionAddress, where, sizeof where);
  const char* name = ExceptionName(record->ExceptionCode);
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
    const ULONG_PTR operation = record->ExceptionInformation[0];
    const void* address = reinterpret_cast<const void*>(record->ExceptionInformation[1]);
    std::snprintf(out, capacity, "%s %s %p%s at %s", name,
                  operation == 1   ? "writing"
                  : operation == 8 ? "executing"
                                   : "reading",
                  address, GuardedArena::Instance().IsGuardAddress(address) ? " (guard page)" : "",
                  where);
  } else if (record->ExceptionCode == kBadFreeCode && record->NumberParameters >= 1) {
    std::snprintf(out, capacity, "bad free of %p",
                  reinterpret_cast<const void*>(record->ExceptionInformation[0]));
  } else {
    std::snprintf(out, capacity, "%s (0x%08lx) at %s", name ? name : "exception",
                  static_cast<unsigned long>(record->ExceptionCode), where);
  }
}

// First look at every exception. Faults that are certainly bugs are taken at once: an access to
// the arena's guard pages or freed blocks, and any fault in this program's own code. A fault
// elsewhere (inside a system DLL that may handle it itself) is left to its handlers and reaches
// the unhandled-exception filter when none does.
LONG CALLBACK FirstLook(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  const DWORD code = record->ExceptionCode;
  if (!ExceptionName(code)) return EXCEPTION_CONTINUE_SEARCH;
  bool certain = code == EXCEPTION_STACK_OVERFLOW || code == kBadFreeCode || code == 0xC0000374 ||
                 code == 0xC0000409 || InOwnProgram(record->ExceptionAddress);
  if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
      GuardedArena::Instance().IsGuardAddress(
          reinterpret_cast<const void*>(record->ExceptionInformation[1])))
    certain = true;
  if (!certain) return EXCEPTION_CONTINUE_SEARCH;
  char description[512];
  DescribeException(record, description, sizeof description);
  Park(description);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI Unhandled(EXCEPTION_POINTERS* info) {
  char description[512];
  DescribeException(info->ExceptionRecord, description, sizeof description);
  Park(description);
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) { Park("abort (an assertion, or std::terminate)"); }

uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

// Saves the running input, prints the finding and ends the process.
[[noreturn]] void ReportAndExit(const char* kind, const char* description) {
  State& s = Shared();
  const char* target = s.target;
  const uint8_t* data = s.data;
  const size_t size = s.size;
  char line[2048];
  if (s.running.load() && data) {
    const std::string path = FaultReporter::SavedInputPath(s.folder, kind, target, data, size);
    const bool saved = WriteWholeFile(path, data, size);
    std::snprintf(line, sizeof line, "\nFAULT (%s) in target %s: %s\n  input of %zu bytes %s %s\n",
                  kind, target, description, size, saved ? "saved to" : "could NOT be saved to",
                  path.c_str());
  } else {
    std::snprintf(line, sizeof line, "\nFAULT (%s) outside any input: %s\n", kind, description);
  }
  Print(line);
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) Sleep(INFINITE);
}

DWORD WINAPI Watchdog(void*) {
  State& s = Shared();
  for (;;) {
    if (WaitForSingleObject(s.faultEvent, 100) == WAIT_OBJECT_0) {
      if (s.mainThread) SuspendThread(s.mainThread);
      ReportAndExit("crash", s.description);
    }
    if (s.running.load() && GetTickCount64() - s.startTick.load() > s.hangMilliseconds) {
      // Stopped first, so that the input cannot be freed while it is saved.
      if (s.mainThread) SuspendThread(s.mainThread);
      if (!s.running.load()) {
        ResumeThread(s.mainThread);
        continue;
      }
      char description[64];
      std::snprintf(description, sizeof description, "ran longer than %lu ms",
                    static_cast<unsigned long>(s.hangMilliseconds));
      ReportAndExit("hang", description);
    }
  }
}

}  // namespace

bool FaultReporter::Start(const std::string& folder, DWORD hangMilliseconds) {
  State& s = Shared();
  std::snprintf(s.folder, sizeof s.folder, "%s", folder.c_str());
  CreateDirectoryA(s.folder, nullptr);
  s.hangMilliseconds = hangMilliseconds;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &s.mainThread,
                       0, FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  s.faultEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!s.faultEvent || !AddVectoredExceptionHandler(1, FirstLook)) return false;
  SetUnhandledExceptionFilter(Unhandled);
  std::signal(SIGABRT, OnAbort);
  // Room for the handler after a stack overflow.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  HANDLE watchdog = CreateThread(nullptr, 256 * 1024, Watchdog, nullptr, 0, nullptr);
  if (!watchdog) return false;
  CloseHandle(watchdog);
  return true;
}

void FaultReporter::Begin(const char* target, const uint8_t* data, size_t size) {
  State& s = Shared();
  s.target = target;
  s.data = data;
  s.size = size;
  s.startTick.store(GetTickCount64());
  s.running.store(true);
}

void FaultReporter::End() { Shared().running.store(false); }

void FaultReporter::Fail(const char* what) {
  Park(what);
  for (;;) Sleep(INFINITE);
}

void FaultReporter::BadFree(const void* block) {
  const ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(block);
  RaiseException(kBadFreeCode, EXCEPTION_NONCONTINUABLE, 1, &argument);
}

std::string FaultReporter::SavedInputPath(const std::string& folder, const char* kind,
                                          const char* target, const uint8_t* data, size_t size) {
  char name[160];
  std::snprintf(name, sizeof name, "\\%s-%s-%016llx.bin", kind, target,
                static_cast<unsigned long long>(Fnv1a(data, size)));
  return folder + name;
}

}  // namespace fuzz
