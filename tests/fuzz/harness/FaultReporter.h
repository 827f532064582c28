// What happens when an input makes a reader fail: the input is saved to a file whose path is
// printed, and the program ends with a non-zero code.
//
// Faults are caught by a vectored exception handler (it sees an access violation before any
// handler of the code that caused it, so a catch-all in a reader cannot hide one), an unhandled
// exception filter and an abort handler. An input that runs longer than the hang limit is reported
// by a watchdog thread. The reporting itself is done by the watchdog, on a stack of its own: the
// faulting thread only records what happened and waits, which also works after a stack overflow.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class FaultReporter {
 public:
  FaultReporter() = delete;

  // Installs the handlers and starts the watchdog. Saved inputs go to `folder` (created if
  // missing); an input running longer than `hangMilliseconds` is a hang.
  static bool Start(const std::string& folder, DWORD hangMilliseconds);

  // The input the main thread runs from now on, until End. The bytes must stay valid until then.
  static void Begin(const char* target, const uint8_t* data, size_t size);
  static void End();

  // A fault found by a check rather than by the processor (a round trip that does not hold, an
  // uncaught C++ exception): reported like a crash.
  [[noreturn]] static void Fail(const char* what);

  // A block freed twice, or a pointer that is not a block's start, given back to the arena.
  static void BadFree(const void* block);

  // Where a fault's input is saved: `folder`\<kind>-<target>-<hash>.bin.
  static std::string SavedInputPath(const std::string& folder, const char* kind, const char* target,
                                    const uint8_t* data, size_t size);
};

}  // namespace fuzz
