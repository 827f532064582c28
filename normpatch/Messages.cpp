#include "Messages.h"

#include <windows.h>

namespace normpatch {

const char kCaption[] = "Lumeda Installation";
const char kOleFailed[] =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
const char kWordFailed[] = "MS Word automation failed.  Unable to create the application instance.";
const char kReopenDocument[] =
    "Close MS Word and re-open your document in order to complete the installation.";
const char kReopenNoDocument[] =
    "Close MS Word and re-open your document in order to complete the installation. (2)";
const char kQuestion[] =
    "Lumeda's Auto-Authentication requires that a modification be made to your MS Word Startup "
    "template.\nYour existing NORMAL.DOT will be renamed NORMAL.OLD.\n\nIf you click 'No', "
    "Auto-Authentication will not be installed.";

void ShowMessage(const char* text) { MessageBoxA(nullptr, text, kCaption, MB_OK); }

bool AskToInstall() { return MessageBoxA(nullptr, kQuestion, kCaption, MB_YESNO) == IDYES; }

}  // namespace normpatch
