// A program that stands in for the ones the wizard has the shell start (the Windows CE installer,
// the Palm desktop's install tool): it appends to the handheld call log (MARLIN_HANDHELD_LOG) how
// it was started, as one line
//
//   Started program=<its own path> dir=<its working folder> command=<its command line>
#include "StandInLog.h"

#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char program[MAX_PATH] = {};
  const DWORD programLength = GetModuleFileNameA(nullptr, program, MAX_PATH);
  char folder[MAX_PATH] = {};
  const DWORD folderLength = GetCurrentDirectoryA(MAX_PATH, folder);
  if (programLength == 0 || programLength >= MAX_PATH || folderLength == 0 ||
      folderLength >= MAX_PATH)
    return 2;
  handheld_standin::Record(std::string("Started program=") + program + " dir=" + folder +
                           " command=" + GetCommandLineA());
  return 0;
}
