// Drives SigWizard.exe as a user does: starts it, finds its sheet and pages, presses its buttons
// and writes into its signature window with the mouse.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace marlin_testing {

// The full path of a program outside the build folder (an installed one).
struct ProgramPath {
  std::string value;
};

// A program of the build (in the folder of the running test program), or one at a full path,
// started with `arguments` and ended when this goes if it still runs.
class ChildProcess {
 public:
  ChildProcess(const char* program, const std::string& arguments);
  ChildProcess(const ProgramPath& program, const std::string& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }
  // The exit code as a signed number; kStillRunning when the program has not ended in time.
  static constexpr long long kStillRunning = 0x7fffffffffffLL;
  long long WaitForExit(DWORD timeoutMs = 30000);
  // A visible top-level window of the program.
  HWND WaitForWindow(const char* caption, const char* windowClass = "#32770",
                     DWORD timeoutMs = 10000) const;
  // What the program is doing, for a failure message: its exit code, or the captions and classes
  // of its visible top-level windows.
  std::string Describe() const;

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// The wizard's property sheet.
class WizardSheet {
 public:
  // Button identifiers of a wizard-style sheet.
  static constexpr int kBack = 0x3023, kNext = 0x3024, kFinish = 0x3025, kCancel = IDCANCEL;

  explicit WizardSheet(HWND sheet) : sheet_(sheet) {}

  HWND Get() const { return sheet_; }
  HWND Button(int id) const { return GetDlgItem(sheet_, id); }
  void Press(int id) const;
  // The page now shown.
  HWND Page() const;
  // Waits until the page shown has a control with `controlId`; null when it does not come.
  HWND WaitForPage(int controlId, DWORD timeoutMs = 10000) const;
  // The signature window on the page shown, or null.
  HWND SignatureWindow() const;
  // One stroke through `points` (client coordinates of the signature window), with the left
  // button held down, paced so that every move arrives as its own input.
  void DrawStroke(const std::vector<POINT>& points) const;
  // Clicks into an edit of the page shown, removes its text and types `text`.
  void TypeInto(int editId, const std::string& text) const;

 private:
  HWND sheet_;
};

}  // namespace marlin_testing
