// content_probe.dll: the control's content extraction timed inside the Word stand-in's process,
// where the control runs it. A macro of the normal template calls ProbeContent (Declare'd, without
// arguments): it extracts the active document once, as the control does, and leaves what it
// measured in the benchmark's settings for the benchmark program to read.
#include "ContentProbe.h"

#include <DocContent.h>
#include <marlin/ScopedHandle.h>
#include <marlin/RegKey.h>
#include <marlin/word/WordCalls.h>

#include <windows.h>

#include <cstdio>

extern "C" long WINAPI ProbeContent() {
  marlin::ComPtr<IDispatch> word;
  if (FAILED(marlin::word::FindRunningWord(&word))) return -1;
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(marlin::content::kInitialCapacity)) return -1;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  LONG length = 0, code = 0;
  marlin::content::ExtractionStats stats;
  QueryPerformanceCounter(&start);
  const HGLOBAL returned =
      marlin::content::GetDocContentOf(word.Get(), block.Get(), &length, &code, "", &stats);
  QueryPerformanceCounter(&end);
  if (returned) {
    block.Take();
    block.Reset(returned);
  }
  const double micros = static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
                        static_cast<double>(frequency.QuadPart);
  char text[128];
  std::snprintf(text, sizeof text, "%.0f %lu %ld", micros, stats.automationCalls,
                returned ? static_cast<long>(length) : -1L);
  marlin::RegKey key;
  if (key.Create(HKEY_CURRENT_USER, content_probe::kKey, KEY_SET_VALUE) != ERROR_SUCCESS ||
      key.WriteText(content_probe::kValue, text) != ERROR_SUCCESS)
    return -1;
  return returned ? 0 : code;
}
