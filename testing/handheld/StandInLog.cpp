#include "StandInLog.h"

#include <marlin/HexText.h>
#include <marlin/ScopedHandle.h>

#include <sstream>

namespace handheld_standin {
namespace {

std::string Environment(const char* name) {
  char value[4096];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0 || length >= sizeof value) return std::string();
  return std::string(value, length);
}

std::vector<std::string> CommaList(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

}  // namespace

void Record(const std::string& line) {
  const std::string log = Environment("MARLIN_HANDHELD_LOG");
  if (log.empty()) return;
  marlin::ScopedHandle file(CreateFileA(log.c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool ShouldFail(const char* entry) {
  for (const std::string& name : CommaList(Environment("MARLIN_HANDHELD_FAIL"))) {
    if (name == entry) return true;
  }
  return false;
}

std::vector<std::string> HotSyncUsers() { return CommaList(Environment("MARLIN_HOTSYNC_USERS")); }

std::string FolderOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module))
    return std::string();
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  const std::string file(path, length);
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::string Hex(const BYTE* bytes, size_t size) { return marlin::HexText(bytes, size, false); }

}  // namespace handheld_standin
