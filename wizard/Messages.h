// The wizard's message boxes and resource texts.
#pragma once

#include <windows.h>

#include <string>

namespace wizard {

// The program's string `id`, at most 249 characters; empty when it is missing.
std::string LoadText(UINT id, HINSTANCE module = nullptr);

// A message box with an OK button: text and caption are resource strings, and the caption decides
// the icon (information for the info caption, warning for the warning caption, error otherwise).
int ShowMessage(HWND owner, UINT textId, UINT captionId);

// Asks whether the user wants to quit the unfinished wizard: IDYES or IDNO.
int ConfirmQuit(HWND owner);

// A Yes/No question under the warning caption for a step that cannot be taken back: No is the
// default button, so that Enter does not take the step. True when the user answers Yes.
bool AskDefaultNo(HWND owner, const std::string& text, UINT icon);

}  // namespace wizard
