// The host's Macros dialog driven as a user drives it: the window found on the screen, the dialog
// opened with the keys of its menu or its accelerator, the list read back, an item clicked.
#pragma once

#include "GuiDriver.h"

#include <windows.h>

#include <string>
#include <vector>

namespace wordhost_testing {

constexpr char kMacrosCaption[] = "Macros";
constexpr int kMacroList = 201;  // the dialog's list box

// How the user asks for the dialog.
enum class MacrosInput { kAccelerator, kMenu };

inline void SendKey(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

inline void PressWithAlt(WORD key) {
  SendKey(VK_MENU, false);
  SendKey(key, false);
  SendKey(key, true);
  SendKey(VK_MENU, true);
  Sleep(200);
}

// The host's document window, visible in any process; waited for up to 10 s.
inline HWND HostWindow() {
  for (int i = 0; i < 200; ++i) {
    HWND window = FindWindowW(L"WordHostDocumentWindow", nullptr);
    if (window && IsWindowVisible(window)) return window;
    Sleep(50);
  }
  return nullptr;
}

// Alt+F8, or Tools > Macro > Macros... through the menu's mnemonics; the dialog, or null.
inline HWND OpenMacrosDialog(HWND host, MacrosInput input) {
  SetForegroundWindow(host);
  Sleep(200);
  if (input == MacrosInput::kAccelerator) {
    PressWithAlt(VK_F8);
  } else {
    PressWithAlt('T');
    marlin_testing::PressKey('M');
    marlin_testing::PressKey('M');
  }
  return marlin_testing::WaitForWindowOf(0, kMacrosCaption, "#32770", 5000);
}

inline std::vector<std::wstring> ListedMacros(HWND dialog) {
  HWND list = GetDlgItem(dialog, kMacroList);
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0 || length > 256) return items;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    items.push_back(text);
  }
  return items;
}

// Clicks the list's item `index` with the mouse; the selection it then has.
inline LRESULT ClickListItem(HWND dialog, int index) {
  HWND list = GetDlgItem(dialog, kMacroList);
  const LRESULT height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  POINT at = {8, static_cast<LONG>(index * height + height / 2)};
  ClientToScreen(list, &at);
  marlin_testing::SendMouseAt(MOUSEEVENTF_MOVE, at);
  marlin_testing::SendMouseAt(MOUSEEVENTF_LEFTDOWN, at);
  marlin_testing::SendMouseAt(MOUSEEVENTF_LEFTUP, at);
  Sleep(200);
  return SendMessageW(list, LB_GETCURSEL, 0, 0);
}

}  // namespace wordhost_testing
