// The handheld side of the wizard: whether the signature applications for Palm and Windows CE
// handhelds are installed, installing them, and finding the point files the handhelds deliver.
//
// The Palm desktop folder is the value "Path" of HKCU "Software\U.S. Robotics\Pilot Desktop\Core";
// the installation folder is the settings value "InstallPath". Below the installation folder:
//
//   Palm\signcond.dll, Palm\signature.prc   the conduit and the Palm application to install
//   Palm\hsapi.dll                          the HotSync manager's control library
//   CEsetup.exe                             the Windows CE installer
//   GLYi\*.pps                              point files the handhelds delivered
//
// Nothing is remembered between calls: every check reads the registry and the folders again, and
// every Palm desktop library is loaded by its full path and freed right after use.
#pragma once

#include <windows.h>

#include <string>

namespace wizard {

// The Palm desktop folder, when its value can be read and is a path of at most 260 characters.
bool ReadPalmDesktopPath(std::string* path);

// The conduit is registered with the Palm desktop and the Palm application waits in its Add-on
// folder.
bool PalmInstalled();

enum class PalmInstall {
  kFailed,            // a step failed; the HotSync manager runs again and no copy is left behind
  kNothingToInstall,  // conduit and application were in place already
  kInstalled,         // something was installed: the page tells the user
};

// Registers the conduit and queues the Palm application for the next HotSync, as far as either
// is missing, with the HotSync manager stopped meanwhile. `owner` parents the Palm desktop's
// install tool when it has to ask for the user. Shows nothing of its own.
PalmInstall InstallPalm(HWND owner);

// The Windows CE synchronisation object of the signature application is registered.
bool CeInstalled();

enum class CeInstallerStart {
  kStarted,
  kNoInstallFolder,  // the installation folder cannot be read
  kNotStarted,       // the shell could not start the installer
};

// Starts the Windows CE installer from the installation folder without waiting for it.
CeInstallerStart StartCeInstaller(HWND owner);

// The first point file waiting in the installation folder's GLYi folder, as a full path that fits
// the wizard's text fields. False when there is none.
bool FindDeliveredSignature(std::string* path);

}  // namespace wizard
