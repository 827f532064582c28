// What the stand-ins of the Palm desktop libraries share: the call log a test reads, the calls a
// test wants to fail, and the HotSync users it sets up, all named by environment variables:
//
//   MARLIN_HANDHELD_LOG     file every call is appended to, one line each: the entry's name and
//                           its arguments ("PltInstallFile user=Jane file=C:\...\signature.prc")
//   MARLIN_HANDHELD_FAIL    comma-separated entry names whose calls return their failure value
//   MARLIN_HOTSYNC_USERS    comma-separated names of the HotSync users; empty or unset for none
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace handheld_standin {

// Appends `line` and a line break to the call log, when there is one.
void Record(const std::string& line);

// The test asked for calls of `entry` to fail.
bool ShouldFail(const char* entry);

// The HotSync users in their order.
std::vector<std::string> HotSyncUsers();

// The folder of the module that holds `address`, without a trailing backslash.
std::string FolderOf(const void* address);

// `size` bytes as lower-case hexadecimal digits.
std::string Hex(const BYTE* bytes, size_t size);

}  // namespace handheld_standin
