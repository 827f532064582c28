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

namespace {

// The extraction's count of calls, each the cheapest there is: a Range.Start read through the
// same cached late binding, with screen updating off as in the extraction. What the calls alone
// cost, whatever the members do. Microseconds;
// negative when the document's range cannot be had.
double TimeOfStartReads(IDispatch* word, unsigned long calls, LARGE_INTEGER frequency) {
  marlin::word::WordCalls calling;
  const marlin::ComPtr<IDispatch> document =
      calling.Object(word, L"Application", L"ActiveDocument");
  if (!document) return -1.0;
  const marlin::ComPtr<IDispatch> range = calling.Object(document.Get(), L"Document", L"Content");
  if (!range) return -1.0;
  const marlin::word::ScreenUpdatingOff screen(calling, word);  // as the extraction runs
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (unsigned long i = 0; i < calls; ++i)
    if (!calling.Long(range.Get(), L"Range", L"Start")) return -1.0;
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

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
  const double callMicros = TimeOfStartReads(word.Get(), stats.automationCalls, frequency);
  char text[160];
  std::snprintf(text, sizeof text, "%.0f %lu %ld %.0f", micros, stats.automationCalls,
                returned ? static_cast<long>(length) : -1L, callMicros);
  marlin::RegKey key;
  if (key.Create(HKEY_CURRENT_USER, content_probe::kKey, KEY_SET_VALUE) != ERROR_SUCCESS ||
      key.WriteText(content_probe::kValue, text) != ERROR_SUCCESS)
    return -1;
  return returned ? 0 : code;
}
