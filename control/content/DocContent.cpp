#include "DocContent.h"

#include "ContentBuffer.h"
#include "DocumentWalk.h"
#include "TimingLog.h"
#include <marlin/word/WordCalls.h>

#include <climits>
#include <new>

namespace marlin::content {
namespace {

using word::FindRunningWord;
using word::ScreenUpdatingOff;

// Whether the caller's block holds the used length it comes with.
bool UsableBlock(HGLOBAL buffer, LONG length) {
  return buffer && length >= 0 && static_cast<SIZE_T>(length) <= GlobalSize(buffer);
}

// The log is for people tuning the extraction; a log that cannot be written changes nothing.
void LogTiming(const std::string& folder, long characters, DWORD milliseconds) noexcept {
  try {
    AppendToTimingLog(folder, TimingLine(characters, milliseconds));
  } catch (const std::bad_alloc&) {
  }
}

HGLOBAL Extract(IDispatch* application, HGLOBAL buffer, LONG* length, LONG* code,
                const std::string& logFolder, ExtractionStats& stats) {
  if (!UsableBlock(buffer, *length)) {
    *code = kBufferUnavailable;
    return nullptr;
  }
  WordCalls word;
  // Filled in whichever way the extraction ends.
  struct CountCalls {
    WordCalls& word;
    ExtractionStats& stats;
    ~CountCalls() { stats.automationCalls = word.Calls(); }
  } countCalls{word, stats};

  const ComPtr<IDispatch> document =
      word.Object(application, kind::kApplication, L"ActiveDocument");
  if (!document) {
    *code = kWordCallFailed;
    return nullptr;
  }
  ScreenUpdatingOff screen(word, application);
  if (!screen.Off()) {
    *code = kWordCallFailed;
    return nullptr;
  }
  const DWORD started = GetTickCount();
  ContentBuffer out(static_cast<SIZE_T>(*length), GlobalSize(buffer));
  DocumentWalk walk(word, out, stats);
  if (!walk.Append(document.Get())) {
    *code = kWordCallFailed;
    return nullptr;
  }
  if (out.Length() > static_cast<SIZE_T>(LONG_MAX) || !out.CommitTo(&buffer)) {
    *code = kBufferUnavailable;
    return nullptr;
  }
  *length = static_cast<LONG>(out.Length());
  *code = walk.LastStoryEnd();
  if (!logFolder.empty()) LogTiming(logFolder, *code, GetTickCount() - started);
  return buffer;
}

}  // namespace

HGLOBAL GetDocContentOf(IDispatch* application, HGLOBAL buffer, LONG* length, LONG* code,
                        const std::string& logFolder, ExtractionStats* stats) {
  if (!length || !code) return nullptr;
  ExtractionStats unused;
  ExtractionStats& counts = stats ? *stats : unused;
  counts = ExtractionStats();
  if (!application) {
    *code = kWordUnreachable;
    return nullptr;
  }
  try {
    return Extract(application, buffer, length, code, logFolder, counts);
  } catch (const std::bad_alloc&) {
    // Only the bytes gathered apart can run out of memory; the caller's block is untouched.
    *code = kBufferUnavailable;
    return nullptr;
  }
}

HGLOBAL GetDocContent2(HGLOBAL buffer, LONG* length, LONG* code, const std::string& logFolder) {
  if (!length || !code) return nullptr;
  ComPtr<IDispatch> application;
  if (FAILED(FindRunningWord(&application))) {
    *code = kWordUnreachable;
    return nullptr;
  }
  return GetDocContentOf(application.Get(), buffer, length, code, logFolder);
}

}  // namespace marlin::content
