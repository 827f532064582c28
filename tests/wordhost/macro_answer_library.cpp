// macro_answer.dll: what the macro interpreter's tests declare and call. AnswerFortyTwo counts its
// calls; AnswerCalls tells how many there were since the library was loaded.
#include <windows.h>

namespace {
int g_calls = 0;
}

extern "C" int WINAPI AnswerFortyTwo() {
  ++g_calls;
  return 42;
}

extern "C" int WINAPI AnswerCalls() { return g_calls; }
