// Opening an address in the user's web browser.
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WorkingWindow.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace wizard {

bool LaunchBrowser(HWND page, UINT urlStringId) {
  WorkingWindow working;
  working.Open(page, IDS_WORKING, IDS_LAUNCHING_BROWSER);

  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string address = LoadText(urlStringId);

  // The browser is the program that opens web pages: ask the shell which one opens a small page
  // written for the purpose. The page goes to the user's temporary folder, which, unlike the
  // Windows folder, a user without administrator rights can write.
  char folder[MAX_PATH] = {};
  if (!GetTempPathA(sizeof folder, folder)) return false;
  const std::string probe = std::string(folder) + "temphtm.htm";
  FILE* file = std::fopen(probe.c_str(), "ab");
  if (!file) return false;
  std::fputs("<HTML><\\HTML>", file);
  std::fclose(file);

  char browser[MAX_PATH] = {};
  bool launched = false;
  if (reinterpret_cast<INT_PTR>(FindExecutableA(probe.c_str(), windows, browser)) > 32) {
    launched = reinterpret_cast<INT_PTR>(ShellExecuteA(page, "open", browser, address.c_str(),
                                                       windows, SW_SHOWNORMAL)) > 32;
  }
  DeleteFileA(probe.c_str());
  return launched;
}

}  // namespace wizard
