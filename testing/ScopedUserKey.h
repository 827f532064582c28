// Registry keys below HKEY_CURRENT_USER that a test sets up and removes again.
#pragma once

#include <windows.h>

#include <string>

namespace marlin_testing {

// Removes `path` (with everything below it) now and when it goes; Create makes it afresh.
class ScopedUserKey {
 public:
  explicit ScopedUserKey(std::string path);
  ~ScopedUserKey();
  ScopedUserKey(const ScopedUserKey&) = delete;
  ScopedUserKey& operator=(const ScopedUserKey&) = delete;

  // Creates the key and stores a REG_SZ value in it.
  bool Set(const char* name, const std::string& value);
  // The REG_SZ value `name`; `missing` when it cannot be read.
  std::string Get(const char* name, const std::string& missing = "<missing>") const;

 private:
  std::string path_;
};

// Sends everything this process reads and writes below HKEY_CURRENT_USER to a private key of its
// own, so that tests running side by side do not see each other's settings.
class PrivateUserHive {
 public:
  PrivateUserHive();
  ~PrivateUserHive();
  PrivateUserHive(const PrivateUserHive&) = delete;
  PrivateUserHive& operator=(const PrivateUserHive&) = delete;

 private:
  std::string path_;
  HKEY root_ = nullptr;
};

}  // namespace marlin_testing
