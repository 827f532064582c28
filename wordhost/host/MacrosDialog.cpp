/*
 * Lets the user pick one macro from a modal list. ChooseMacro keeps a Choice on its stack and
 * passes its address to DialogProc, which fills the list from it and writes the picked index back.
 * DialogBoxParamW returns only after the dialog has ended, so that address stays valid throughout.
 */
#include "MacrosDialog.h"

#include "HostResources.h"

namespace wordhost {
namespace {

struct Choice {
  const std::vector<MacroEntry>* macros;
  // Stays LB_ERR, which is -1, unless the user confirms a selected entry.
  int chosen = LB_ERR;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(dialog, IDC_MACRO_LIST);
  switch (message) {
    case WM_INITDIALOG: {
      // Later messages do not carry the pointer, so it is kept with the dialog for WM_COMMAND.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const auto* choice = reinterpret_cast<const Choice*>(lParam);
      for (const MacroEntry& macro : *choice->macros)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(macro.display.c_str()));
      SendMessageW(list, LB_SETCURSEL, 0, 0);
      EnableWindow(GetDlgItem(dialog, IDOK), !choice->macros->empty());
      SetFocus(list);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrW(dialog, DWLP_USER));
      const int id = LOWORD(wParam);
      const bool doubleClicked = id == IDC_MACRO_LIST && HIWORD(wParam) == LBN_DBLCLK;
      if (id == IDOK || doubleClicked) {
        const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
        // With nothing selected the dialog stays open, and TRUE marks the message as handled.
        if (selected == LB_ERR) return TRUE;
        choice->chosen = static_cast<int>(selected);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<MacroEntry> ChooseMacro(HWND owner, const std::vector<MacroEntry>& macros) {
  Choice choice{&macros};
  const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MACROS),
                                         owner, DialogProc, reinterpret_cast<LPARAM>(&choice));
  // The list holds the entries in their order, so a selection is an index into them.
  if (result != IDOK || choice.chosen < 0 || static_cast<size_t>(choice.chosen) >= macros.size())
    return std::nullopt;
  return macros[static_cast<size_t>(choice.chosen)];
}

}  // namespace wordhost
