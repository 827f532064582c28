// The remembered signature-file password: protected for the current user in the settings, and
// every value that does not open as one of ours taken as none.
#include "RememberedPassword.h"

#include "ScopedUserKey.h"

#include <marlin/Settings.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using marlin::control::RememberedPassword;
using Bytes = std::vector<uint8_t>;

constexpr char kValue[] = "GLYPassword";

Bytes Stored() {
  Bytes bytes;
  return marlin::GetSettingBinary(kValue, 1024 * 1024, &bytes) ? bytes : Bytes{};
}

// The password protected by the data protection API with other entropy, as another program of
// the same user (or another user) would have it.
Bytes ProtectedElsewhere(const std::string& password, const char* entropyText) {
  DATA_BLOB in = {static_cast<DWORD>(password.size()),
                  reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
  DATA_BLOB entropy = {entropyText ? static_cast<DWORD>(std::strlen(entropyText)) : 0,
                       reinterpret_cast<BYTE*>(const_cast<char*>(entropyText))};
  DATA_BLOB out = {};
  if (!CryptProtectData(&in, nullptr, entropyText ? &entropy : nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out))
    return {};
  Bytes bytes(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

class RememberedPasswordTest : public ::testing::Test {
 protected:
  // What Recall gives, or "<none>" with the buffer left as it was.
  static std::string Recalled() {
    char buffer[260];
    std::memset(buffer, 'Q', sizeof buffer);
    if (RememberedPassword::Recall(buffer, sizeof buffer)) return buffer;
    EXPECT_TRUE(std::all_of(buffer, buffer + sizeof buffer, [](char c) { return c == 'Q'; }));
    return "<none>";
  }

  marlin_testing::PrivateUserHive hive_;
};

TEST_F(RememberedPasswordTest, RoundTripKeepsThePasswordOutOfTheRegistryInTheClear) {
  const std::string password = "correct horse battery";
  ASSERT_TRUE(RememberedPassword::Remember(password.c_str()));
  const Bytes stored = Stored();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(std::search(stored.begin(), stored.end(), password.begin(), password.end()),
            stored.end());
  EXPECT_EQ(Recalled(), password);
}

TEST_F(RememberedPasswordTest, ValuesThatDoNotOpenAsOursAreNone) {
  // Ours, cut short (a byte flipped in the middle is caught on Windows by the blob's MAC, not by
  // every Wine version).
  Bytes damaged = ProtectedElsewhere("x", "MARLIN.MarlinCtrl remembered signature file password");
  ASSERT_FALSE(damaged.empty());
  damaged.resize(damaged.size() * 2 / 3);
  Bytes random(180);
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 37 + 11);
  const struct {
    const char* name;
    Bytes value;
  } cases[] = {
      {"random bytes", random},
      {"protected with other entropy", ProtectedElsewhere("secret", "another program")},
      {"protected without entropy", ProtectedElsewhere("secret", nullptr)},
      {"a blob cut short", damaged},
      {"an empty value", Bytes{}},
      {"a value far too long", Bytes(70 * 1024, 0x42)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        marlin::SetSettingBinary(kValue, c.value.data(), static_cast<DWORD>(c.value.size())));
    EXPECT_EQ(Recalled(), "<none>");
  }
}

TEST_F(RememberedPasswordTest, TextValueIsNone) {
  ASSERT_TRUE(marlin::SetSettingString(kValue, "secret"));
  EXPECT_EQ(Recalled(), "<none>");
}

TEST_F(RememberedPasswordTest, UpTo199CharactersAreRememberedLongerOnesForgetTheOldOne) {
  const std::string longest(199, 'p');
  ASSERT_TRUE(RememberedPassword::Remember(longest.c_str()));
  EXPECT_EQ(Recalled(), longest);

  const std::string tooLong(200, 'q');
  EXPECT_FALSE(RememberedPassword::Remember(tooLong.c_str()));
  EXPECT_TRUE(Stored().empty()) << "the 199-character password must not stay on offer";
  EXPECT_EQ(Recalled(), "<none>");
}

TEST_F(RememberedPasswordTest, ABufferTooSmallRecallsNothing) {
  ASSERT_TRUE(RememberedPassword::Remember("twelve chars"));
  char buffer[12] = "untouched";
  EXPECT_FALSE(RememberedPassword::Recall(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "untouched");
  char fits[13];
  EXPECT_TRUE(RememberedPassword::Recall(fits, sizeof fits));
  EXPECT_STREQ(fits, "twelve chars");
}

TEST_F(RememberedPasswordTest, ForgetDeletesTheValue) {
  ASSERT_TRUE(RememberedPassword::Remember("secret"));
  RememberedPassword::Forget();
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Recalled(), "<none>");
  RememberedPassword::Forget();  // nothing to delete is no failure
  EXPECT_TRUE(marlin::DeleteSetting(kValue));
}

}  // namespace
