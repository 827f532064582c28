// The settings every deliverable shares: string values and flags in the settings key below
// HKEY_CURRENT_USER (SettingsKey.h). Texts are ANSI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marlin {

// Reads the string value `name` (at most 255 bytes) into *value. False, with *value unchanged,
// when the key or the value cannot be read.
bool GetSettingString(const char* name, std::string* value);

// Creates the key when it is missing and writes `value` as a string value holding its characters
// without a terminating zero. False when it cannot be written.
bool SetSettingString(const char* name, const std::string& value);

// True exactly when the value `name` reads "true" in any case; `defaultValue` when the key or the
// value cannot be read, including a value of more than 8 bytes.
bool GetSettingFlag(const char* name, bool defaultValue);

// The same reading without a default: nothing when the key or the value cannot be read, so that
// a caller can tell a missing value from a false one.
std::optional<bool> ReadSettingFlag(const char* name);

// Creates the key when it is missing and writes "True" or "False" as a string value of 8 bytes
// (the word followed by zero bytes). False when it cannot be written.
bool SetSettingFlag(const char* name, bool flag);

// Reads the binary value `name` of at most `capacity` bytes into *value. False, with *value
// unchanged, when the key or the value cannot be read, the value is of another type or longer.
bool GetSettingBinary(const char* name, DWORD capacity, std::vector<uint8_t>* value);

// Creates the key when it is missing and writes `size` bytes as a binary value. False when it
// cannot be written.
bool SetSettingBinary(const char* name, const void* bytes, DWORD size);

// Deletes the value `name`; true when it is gone afterwards (also when it was never there).
bool DeleteSetting(const char* name);

}  // namespace marlin
