#include "WizardDriver.h"

#include "GuiDriver.h"
#include "TempDir.h"

#include <commctrl.h>

#include <chrono>
#include <thread>

namespace marlin_testing {
namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

BOOL CALLBACK FindSignatureWindow(HWND child, LPARAM found) {
  char name[64] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpA(name, "__Vekara/ccwindow") != 0 || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

struct ProcessWindows {
  DWORD process;
  std::string found;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM param) {
  auto* windows = reinterpret_cast<ProcessWindows*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != windows->process || !IsWindowVisible(window)) return TRUE;
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  windows->found += " \"" + WindowText(window) + "\" (" + name + ")";
  return TRUE;
}

}  // namespace

ChildProcess::ChildProcess(const char* program, const std::string& arguments)
    : ChildProcess(ProgramPath{BuildFolder() + "\\" + program}, arguments) {}

ChildProcess::ChildProcess(const ProgramPath& program, const std::string& arguments) {
  const std::string& path = program.value;
  std::string line = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(path.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return;
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  id_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

long long ChildProcess::WaitForExit(DWORD timeoutMs) {
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return kStillRunning;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

HWND ChildProcess::WaitForWindow(const char* caption, const char* windowClass,
                                 DWORD timeoutMs) const {
  return WaitForWindowOf(id_, caption, windowClass, timeoutMs);
}

std::string ChildProcess::Describe() const {
  if (!process_) return "not started";
  DWORD code = 0;
  if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code))
    return "ended with exit code " + std::to_string(static_cast<int>(code));
  ProcessWindows windows = {id_, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&windows));
  return "running, visible windows:" + (windows.found.empty() ? " none" : windows.found);
}

void WizardSheet::Press(int id) const { Click(Button(id)); }

HWND WizardSheet::Page() const {
  return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND WizardSheet::WaitForPage(int controlId, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  do {
    HWND page = Page();
    if (page && GetDlgItem(page, controlId) && IsWindowVisible(page)) {
      Pause(150);  // let the page finish its activation
      return page;
    }
    Pause(20);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

HWND WizardSheet::SignatureWindow() const {
  HWND found = nullptr;
  EnumChildWindows(Page(), FindSignatureWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

void WizardSheet::DrawStroke(const std::vector<POINT>& points) const {
  HWND window = SignatureWindow();
  if (!window || points.empty()) return;
  SetForegroundWindow(sheet_);
  auto screen = [window](POINT p) {
    ClientToScreen(window, &p);
    return p;
  };
  SendMouseAt(MOUSEEVENTF_MOVE, screen(points.front()));
  Pause(40);
  SendMouseAt(MOUSEEVENTF_LEFTDOWN, screen(points.front()));
  Pause(40);
  for (size_t i = 1; i < points.size(); ++i) {
    SendMouseAt(MOUSEEVENTF_MOVE, screen(points[i]));
    Pause(40);
  }
  SendMouseAt(MOUSEEVENTF_LEFTUP, screen(points.back()));
  Pause(60);
}

void WizardSheet::TypeInto(int editId, const std::string& text) const {
  HWND edit = GetDlgItem(Page(), editId);
  ClearEdit(edit);
  TypeText(text);
  Pause(50);
}

}  // namespace marlin_testing
