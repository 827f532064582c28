// A folder of its own for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marlin_testing {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "\" + name.
  std::string File(const std::string& name) const;
  // Names of the files now in the folder.
  std::vector<std::string> Files() const;

 private:
  std::string path_;
};

// The folder of the running program: the build's bin folder, where every program and DLL of the
// build lies.
std::string BuildFolder();

// Names of the files and folders now in `folder`; none when it does not exist.
std::vector<std::string> FilesIn(const std::string& folder);

// Removes `folder` with everything below it. A program the test started may still hold one of
// its files for a moment after it is done, so each file gets a few seconds to come free.
void RemoveTree(const std::string& folder);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace marlin_testing
