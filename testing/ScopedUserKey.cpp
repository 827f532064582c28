/*
 * Keeps a test's registry settings apart and removes them afterwards, by deleting whole trees by
 * path. ScopedUserKey manages one key; PrivateUserHive redirects HKEY_CURRENT_USER for the
 * process, so a ScopedUserKey used while it lives works inside the private key.
 */
#include "ScopedUserKey.h"

#include <utility>

namespace marlin_testing {

ScopedUserKey::ScopedUserKey(std::string path) : path_(std::move(path)) {
  // Clears what an earlier run may have left; the key itself exists only once Set is called.
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
}

ScopedUserKey::~ScopedUserKey() { RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }

bool ScopedUserKey::Set(const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG status =
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

std::string ScopedUserKey::Get(const char* name, const std::string& missing) const {
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  // A value of another type, or one too long for the buffer, also gives `missing`.
  if (RegGetValueA(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return missing;
  return value;
}

PrivateUserHive::PrivateUserHive()
    : path_("Software\\MarlinTests\\Hive" + std::to_string(GetCurrentProcessId())) {
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_,
                  nullptr);
  // The key has to be opened before the redirection, while the path still resolves in the real
  // hive. The path depends only on the process id, so keep one instance per process at a time.
  RegOverridePredefKey(HKEY_CURRENT_USER, root_);
}

PrivateUserHive::~PrivateUserHive() {
  // Undone first, or the deletion below would look for the path inside the private key.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  if (root_) RegCloseKey(root_);
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
}

}  // namespace marlin_testing
