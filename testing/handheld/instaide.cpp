// A stand-in instaide.dll, the Palm desktop's install aide, for the wizard's tests: its HotSync
// users come from MARLIN_HOTSYNC_USERS, and a file "queued" for a user is only recorded.
#include "StandInLog.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" {
short WINAPI PltGetUserCount();
short WINAPI PltGetUser(unsigned index, char* name, short* size);
int WINAPI PltInstallFile(const char* user, const char* file);
}

namespace {

using handheld_standin::Record;
using handheld_standin::ShouldFail;

constexpr short kFailure = -1;

}  // namespace

short WINAPI PltGetUserCount() {
  Record("PltGetUserCount");
  if (ShouldFail("PltGetUserCount")) return kFailure;
  return static_cast<short>(handheld_standin::HotSyncUsers().size());
}

short WINAPI PltGetUser(unsigned index, char* name, short* size) {
  Record("PltGetUser index=" + std::to_string(index) +
         " size=" + (size ? std::to_string(*size) : std::string("(null)")));
  if (ShouldFail("PltGetUser") || !name || !size) return kFailure;
  const std::vector<std::string> users = handheld_standin::HotSyncUsers();
  if (index >= users.size()) return kFailure;
  const std::string& user = users[index];
  if (*size <= 0 || user.size() >= static_cast<size_t>(*size)) return kFailure;
  std::memcpy(name, user.c_str(), user.size() + 1);
  *size = static_cast<short>(user.size() + 1);
  return static_cast<short>(user.size());
}

int WINAPI PltInstallFile(const char* user, const char* file) {
  Record(std::string("PltInstallFile user=") + (user ? user : "(null)") +
         " file=" + (file ? file : "(null)"));
  if (ShouldFail("PltInstallFile") || !user || !file) return kFailure;
  bool known = false;
  for (const std::string& name : handheld_standin::HotSyncUsers()) known = known || name == user;
  const DWORD attributes = GetFileAttributesA(file);
  if (!known || attributes == INVALID_FILE_ATTRIBUTES) return kFailure;
  return 0;
}
