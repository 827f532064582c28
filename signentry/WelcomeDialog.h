// The welcome dialog shown before a document is signed, until the user turns it off.
#pragma once

namespace marlin::signentry {

// Whether the user wants the welcome dialog ("Welcome" of the settings, shown when missing).
bool WelcomeWanted();

// Shows the dialog modally without an owner. True when the user chose "Sign Now"; false when
// cancelled or when the dialog cannot be shown.
bool ShowWelcomeDialog();

}  // namespace marlin::signentry
