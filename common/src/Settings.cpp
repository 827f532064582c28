#include <marlin/RegKey.h>
#include <marlin/Settings.h>
#include <marlin/SettingsKey.h>

#include <cstring>

namespace marlin {
namespace {

constexpr DWORD kStringCapacity = 255;
constexpr DWORD kFlagCapacity = 8;

// The value's bytes when it is a string of at most `capacity` bytes; a terminator, when it was
// stored with one, ends the text.
bool ReadString(const char* name, DWORD capacity, std::string* text) {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kSettingsKeyPath, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  char buffer[kStringCapacity] = {};
  DWORD type = 0, size = capacity;
  if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size > capacity)
    return false;
  text->assign(buffer, strnlen(buffer, size));
  return true;
}

// Creates the key when it is missing and writes the value.
bool WriteValue(const char* name, DWORD type, const void* bytes, DWORD size) {
  RegKey key;
  return key.Create(HKEY_CURRENT_USER, kSettingsKeyPath, KEY_SET_VALUE) == ERROR_SUCCESS &&
         RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(bytes), size) ==
             ERROR_SUCCESS;
}

}  // namespace

bool GetSettingString(const char* name, std::string* value) {
  std::string text;
  if (!value || !ReadString(name, kStringCapacity, &text)) return false;
  *value = std::move(text);
  return true;
}

bool SetSettingString(const char* name, const std::string& value) {
  return WriteValue(name, REG_SZ, value.data(), static_cast<DWORD>(value.size()));
}

bool GetSettingFlag(const char* name, bool defaultValue) {
  return ReadSettingFlag(name).value_or(defaultValue);
}

std::optional<bool> ReadSettingFlag(const char* name) {
  std::string text;
  if (!ReadString(name, kFlagCapacity, &text)) return std::nullopt;
  return _stricmp(text.c_str(), "true") == 0;
}

bool SetSettingFlag(const char* name, bool flag) {
  char word[kFlagCapacity] = {};
  std::strcpy(word, flag ? "True" : "False");
  return WriteValue(name, REG_SZ, word, sizeof word);
}

bool GetSettingBinary(const char* name, DWORD capacity, std::vector<uint8_t>* value) {
  RegKey key;
  if (!value || key.Open(HKEY_CURRENT_USER, kSettingsKeyPath, KEY_QUERY_VALUE) != ERROR_SUCCESS)
    return false;
  // The size first, so that a value larger than the capacity is never read.
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size > capacity)
    return false;
  std::vector<uint8_t> bytes(size ? size : 1);
  // The value may have changed since; a longer one now fails with ERROR_MORE_DATA.
  if (RegQueryValueExA(key.Get(), name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size > capacity)
    return false;
  bytes.resize(size);
  *value = std::move(bytes);
  return true;
}

bool SetSettingBinary(const char* name, const void* bytes, DWORD size) {
  return WriteValue(name, REG_BINARY, bytes, size);
}

bool DeleteSetting(const char* name) {
  RegKey key;
  const LONG opened = key.Open(HKEY_CURRENT_USER, kSettingsKeyPath, KEY_SET_VALUE);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  const LONG deleted = RegDeleteValueA(key.Get(), name);
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

}  // namespace marlin
