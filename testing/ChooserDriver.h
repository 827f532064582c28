// The toolkit's signature file dialog, answered from a thread of its own as a user answers it,
// while the test thread waits in the call that shows it (inserting or activating a control).
#pragma once

#include "GuiDriver.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace control_testing {

constexpr char kChooserCaption[] = "Lumeda Signature File Selection";
constexpr char kErrorCaption[] = "Lumeda Error";
constexpr char kWarningCaption[] = "Lumeda Warning";
// The signature file dialog's items (the toolkit's dialog template).
constexpr int kFileNameEdit = 1002, kPasswordEdit = 1003, kRememberBox = 1004;

// What the user does in the dialog.
struct ChooserPlan {
  enum Remember { kLeave, kOn, kOff };
  std::string path;      // typed into the file name edit; empty: left as it opened
  std::string password;  // typed into the password edit; empty: left as it opened
  Remember remember = kLeave;
  bool okFirst = false;  // presses OK once on what the dialog opened with, before typing
  bool cancel = false;

  static ChooserPlan Typing(const std::string& path, const std::string& password,
                            Remember remember = kOff) {
    ChooserPlan plan;
    plan.path = path;
    plan.password = password;
    plan.remember = remember;
    return plan;
  }
  static ChooserPlan Cancelling() {
    ChooserPlan plan;
    plan.cancel = true;
    return plan;
  }
};

inline const std::vector<std::string> kNoMessages;

// What the dialog showed.
struct ChooserSeen {
  bool shown = false;
  std::string fileName;  // the file name edit as the dialog opened
  bool rememberChecked = false;
  bool accepted = false;  // it closed on OK
  // "caption: text" of each message box the signing run showed, the dialog's included, in order.
  std::vector<std::string> messages;
};

inline HWND ChooserDialog() {
  return marlin_testing::WaitForWindowOf(0, kChooserCaption, "#32770", 0);
}

// Answers the signature file dialog of any process as `plan` says, while the test thread waits
// in the call that shows it, and dismisses the message boxes of the toolkit and the control.
// Whatever happens, the dialog and the boxes are closed, so that the call returns.
class ChooserDriver {
 public:
  explicit ChooserDriver(ChooserPlan plan) : plan_(std::move(plan)), thread_([this] { Run(); }) {}
  ~ChooserDriver() { Finish(); }
  ChooserDriver(const ChooserDriver&) = delete;
  ChooserDriver& operator=(const ChooserDriver&) = delete;

  // Stops watching (the call has returned) and tells what was shown.
  const ChooserSeen& Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void Run() {
    while (!stop_) {
      if (HWND dialog = ChooserDialog()) {
        // One dialog a run: another one is not the user's to answer here.
        if (!seen_.shown) Answer(dialog);
        Close(dialog);
      } else if (!DismissMessageBox()) {
        Sleep(50);
      }
    }
  }

  void Answer(HWND dialog) {
    seen_.shown = true;
    seen_.fileName = marlin_testing::ItemText(dialog, kFileNameEdit);
    seen_.rememberChecked = Checked(dialog);
    if (plan_.cancel || (plan_.okFirst && !PressOk(dialog))) return;
    if (!plan_.path.empty()) Type(GetDlgItem(dialog, kFileNameEdit), plan_.path);
    if (!plan_.password.empty()) Type(GetDlgItem(dialog, kPasswordEdit), plan_.password);
    if (plan_.remember != ChooserPlan::kLeave &&
        Checked(dialog) != (plan_.remember == ChooserPlan::kOn))
      marlin_testing::Click(GetDlgItem(dialog, kRememberBox));
    seen_.accepted = PressOk(dialog) && !IsWindowVisible(dialog);
  }

  // Presses OK; true when the dialog then closed or showed a message box (dismissed).
  bool PressOk(HWND dialog) {
    marlin_testing::Click(GetDlgItem(dialog, IDOK));
    const DWORD start = GetTickCount();
    while (IsWindowVisible(dialog) && GetTickCount() - start < 15000) {
      if (DismissMessageBox()) return true;
      Sleep(50);
    }
    return !IsWindowVisible(dialog);
  }

  // Records and dismisses a message box of the toolkit or the control; false when none shows.
  bool DismissMessageBox() {
    for (const char* caption : {kWarningCaption, kErrorCaption}) {
      HWND box = marlin_testing::WaitForWindowOf(0, caption, "#32770", 0);
      if (!box) continue;
      seen_.messages.push_back(std::string(caption) + ": " + marlin_testing::MessageBoxText(box));
      marlin_testing::Click(GetDlgItem(box, IDOK));
      if (!marlin_testing::WaitUntilGone(box, 3000)) PostMessageA(box, WM_COMMAND, IDOK, 0);
      marlin_testing::WaitUntilGone(box, 5000);
      return true;
    }
    return false;
  }

  static void Type(HWND edit, const std::string& text) {
    marlin_testing::ClearEdit(edit);
    marlin_testing::TypeText(text);
  }

  static bool Checked(HWND dialog) {
    return SendDlgItemMessageA(dialog, kRememberBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  // Cancels the dialog unless it closed already, and waits until it has gone.
  static void Close(HWND dialog) {
    if (!IsWindowVisible(dialog)) return;
    marlin_testing::Click(GetDlgItem(dialog, IDCANCEL));
    if (!marlin_testing::WaitUntilGone(dialog, 3000)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    marlin_testing::WaitUntilGone(dialog, 5000);
  }

  const ChooserPlan plan_;
  ChooserSeen seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace control_testing
