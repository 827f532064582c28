// Opening an address in the user's web browser.
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WorkingWindow.h"

#include <marlin/Browser.h>

namespace wizard {

bool LaunchBrowser(HWND page, UINT urlStringId) {
  WorkingWindow working;
  working.Open(page, IDS_WORKING, IDS_LAUNCHING_BROWSER);
  return marlin::OpenInBrowser(page, LoadText(urlStringId));
}

}  // namespace wizard
