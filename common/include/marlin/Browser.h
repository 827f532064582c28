// Opening a web address in the user's web browser, for every program of the system.
#pragma once

#include <windows.h>

#include <string>

namespace marlin {

// Starts the user's default web browser on `address` (normal window, the Windows folder as its
// working folder); `owner` parents any message the shell shows. False when no browser is
// associated with web pages or it could not be started; nothing is shown then.
bool OpenInBrowser(HWND owner, const std::string& address);

}  // namespace marlin
