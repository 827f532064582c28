// The shared settings: string values and flags in the settings key, in the forms every
// deliverable reads and writes.
#include <marlin/Settings.h>
#include <marlin/SettingsKey.h>

#include "ScopedUserKey.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

class Settings : public ::testing::Test {
 protected:
  // The raw bytes and type of a value as the registry holds them (RegGetValue would add a
  // terminator to a string that has none).
  static Bytes Stored(const char* name, DWORD* type) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
      return {};
    Bytes bytes(512);
    DWORD size = static_cast<DWORD>(bytes.size());
    const LONG status = RegQueryValueExA(key, name, nullptr, type, bytes.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return {};
    bytes.resize(size);
    return bytes;
  }

  static bool StoreRaw(const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
      return false;
    const LONG status =
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }

  marlin_testing::PrivateUserHive hive_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
};

TEST_F(Settings, WithoutTheKeyNothingIsReadAndDefaultsHold) {
  std::string value = "unchanged";
  EXPECT_FALSE(marlin::GetSettingString("InstallPath", &value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_TRUE(marlin::GetSettingFlag("FirstTime", true));
  EXPECT_FALSE(marlin::GetSettingFlag("FirstTime", false));
}

// The text goes in without a terminating zero; the registry of the test prefix (Wine) hands any
// string back terminated, so only what reads back is checked.
TEST_F(Settings, StringsAreWrittenAndReadBack) {
  ASSERT_TRUE(marlin::SetSettingString("DefaultGLYFile", "C:\\Lumeda\\Gly\\jane.gly"));
  const std::string expected = "C:\\Lumeda\\Gly\\jane.gly";
  DWORD type = 0;
  Stored("DefaultGLYFile", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << "the key is created";
  std::string value;
  ASSERT_TRUE(marlin::GetSettingString("DefaultGLYFile", &value));
  EXPECT_EQ(value, expected);

  // Values written by others, with their terminator, read the same.
  ASSERT_TRUE(settings_.Set("InstallPath", "C:\\Lumeda"));
  ASSERT_TRUE(marlin::GetSettingString("InstallPath", &value));
  EXPECT_EQ(value, "C:\\Lumeda");
}

TEST_F(Settings, StringsLongerThan255BytesOrOfAnotherTypeAreNotRead) {
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
    bool read;
  } cases[] = {
      {"255 bytes", REG_SZ, std::string(254, 'a') + '\0', true},
      {"256 bytes", REG_SZ, std::string(255, 'a') + '\0', false},
      {"binary", REG_BINARY, "abc", false},
      {"number", REG_DWORD, std::string(4, '\1'), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(StoreRaw("GLYPath", c.type, c.bytes)) << c.name;
    std::string value = "unchanged";
    EXPECT_EQ(marlin::GetSettingString("GLYPath", &value), c.read) << c.name;
    EXPECT_EQ(value, c.read ? std::string(254, 'a') : "unchanged") << c.name;
  }
}

TEST_F(Settings, FlagsAreTrueOnlyForTrueInAnyCase) {
  const struct {
    std::string stored;
    bool expected;
  } cases[] = {
      {std::string("TRUE\0", 5), true},       {std::string("true\0", 5), true},
      {std::string("True\0\0\0\0", 8), true}, {"tRuE", true},
      {std::string("False\0\0\0", 8), false}, {std::string("yes\0", 4), false},
      {std::string("1\0", 2), false},         {std::string("true \0", 6), false},
      {std::string("\0", 1), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(StoreRaw("FirstTime", REG_SZ, c.stored));
    EXPECT_EQ(marlin::GetSettingFlag("FirstTime", !c.expected), c.expected) << c.stored;
  }
  // More than 8 bytes cannot be a flag: the default answers.
  ASSERT_TRUE(StoreRaw("FirstTime", REG_SZ, std::string("true\0\0\0\0\0", 9)));
  EXPECT_TRUE(marlin::GetSettingFlag("FirstTime", true));
  EXPECT_FALSE(marlin::GetSettingFlag("FirstTime", false));
}

TEST_F(Settings, FlagsAreWrittenAsEightBytes) {
  for (const bool flag : {true, false}) {
    ASSERT_TRUE(marlin::SetSettingFlag("Welcome", flag));
    DWORD type = 0;
    const std::string word = flag ? std::string("True\0\0\0\0", 8) : std::string("False\0\0\0", 8);
    EXPECT_EQ(Stored("Welcome", &type), Bytes(word.begin(), word.end()));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(marlin::GetSettingFlag("Welcome", !flag), flag);
  }
}

}  // namespace
