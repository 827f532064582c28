// What the patcher tells and asks the user, in message boxes with the installation's caption.
#pragma once

namespace normpatch {

extern const char kCaption[];
extern const char kOleFailed[];
extern const char kWordFailed[];
extern const char kReopenDocument[];
extern const char kReopenNoDocument[];
extern const char kQuestion[];

// Shows `text` with an OK button.
void ShowMessage(const char* text);
// Asks the question whether to change the normal template; true when the user answers Yes.
bool AskToInstall();

}  // namespace normpatch
