// Word's Macros dialog (Tools > Macro > Macros..., Alt+F8): the macros a user can run, and Run.
#pragma once

#include <MacroRunner.h>

#include <windows.h>

#include <optional>
#include <vector>

namespace wordhost {

// Shows the dialog modally over `owner` with `macros` listed, the first one selected; the macro
// chosen with Run (or a double click), nothing when cancelled.
std::optional<MacroEntry> ChooseMacro(HWND owner, const std::vector<MacroEntry>& macros);

}  // namespace wordhost
