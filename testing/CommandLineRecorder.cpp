// A program that stands in for another in tests: it appends the command line it was started with
// (one line, UTF-8) to the file named by the environment variable MARLIN_RECORDER_LOG, so that a
// test can see that, and how, the program it replaces was started.
#include <marlin/ScopedHandle.h>

#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t log[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"MARLIN_RECORDER_LOG", log, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  const wchar_t* line = GetCommandLineW();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 2;
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, &text[0], bytes, nullptr, nullptr);
  text.back() = '\n';
  marlin::ScopedHandle file(CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return 2;
  DWORD written = 0;
  return WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ? 0
                                                                                                : 2;
}
