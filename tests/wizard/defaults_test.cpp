// What the wizard proposes at start-up and remembers after a save, read from and written to the
// current user's registry (a private copy of it for this test program).
#include "Defaults.h"
#include "ScopedUserKey.h"
#include "WizardData.h"

#include <marlin/RegKey.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using marlin_testing::ScopedUserKey;

constexpr char kOfficeUser[] = "Software\\Microsoft\\MS Setup (ACME)\\User Info";

class Defaults : public ::testing::Test {
 protected:
  marlin_testing::PrivateUserHive hive_;
  ScopedUserKey settings_{marlin::kSettingsKeyPath};
  ScopedUserKey office_{kOfficeUser};
  wizard::WizardData data_;
};

std::string AccountName() {
  char name[256] = {};
  DWORD size = sizeof name;
  GetUserNameA(name, &size);
  return name;
}

TEST_F(Defaults, UserNameFromOfficeSetupElseTheAccount) {
  wizard::FillDefaultUserName(data_);
  EXPECT_EQ(std::string(data_.userName), AccountName());
  ASSERT_FALSE(AccountName().empty());

  ASSERT_TRUE(office_.Set("DefName", "Jane Doe"));
  wizard::CopyText(data_.userName, "");
  wizard::FillDefaultUserName(data_);
  EXPECT_STREQ(data_.userName, "Jane Doe");

  ASSERT_TRUE(office_.Set("DefName", ""));
  wizard::CopyText(data_.userName, "");
  wizard::FillDefaultUserName(data_);
  EXPECT_EQ(std::string(data_.userName), AccountName()) << "an empty name is no name";

  // A name already known (from an intermediate signature file) stays.
  wizard::CopyText(data_.userName, "From File");
  wizard::FillDefaultUserName(data_);
  EXPECT_STREQ(data_.userName, "From File");
}

TEST_F(Defaults, SignatureFileFromTheSettingsKeyElseNamedAfterTheUser) {
  wizard::CopyText(data_.userName, "Jane Doe");
  wizard::FillDefaultSignatureFile(data_);
  EXPECT_STREQ(data_.signatureFilePath, "\\Jane Doe.gly") << "no key: no folder known";
  EXPECT_STREQ(data_.signatureFolder, "");

  wizard::CopyText(data_.signatureFilePath, "");
  ASSERT_TRUE(settings_.Set("GLYPath", "C:\\Sigs"));
  wizard::FillDefaultSignatureFile(data_);
  EXPECT_STREQ(data_.signatureFilePath, "C:\\Sigs\\Jane Doe.gly");
  EXPECT_STREQ(data_.signatureFolder, "C:\\Sigs");

  wizard::CopyText(data_.signatureFilePath, "");
  ASSERT_TRUE(settings_.Set("DefaultGLYFile", "D:\\last.gly"));
  wizard::FillDefaultSignatureFile(data_);
  EXPECT_STREQ(data_.signatureFilePath, "D:\\last.gly");

  // A path preset from an input file stays.
  wizard::CopyText(data_.signatureFilePath, "E:\\input.gly");
  wizard::FillDefaultSignatureFile(data_);
  EXPECT_STREQ(data_.signatureFilePath, "E:\\input.gly");
}

TEST_F(Defaults, OverlongValuesAreNotTaken) {
  ASSERT_TRUE(office_.Set("DefName", std::string(300, 'n')));
  wizard::FillDefaultUserName(data_);
  EXPECT_EQ(std::string(data_.userName), AccountName());

  ASSERT_TRUE(settings_.Set("GLYPath", std::string(250, 'p')));  // 251 bytes with its zero
  ASSERT_TRUE(settings_.Set("DefaultGLYFile", std::string(249, 'f')));
  wizard::FillDefaultSignatureFile(data_);
  EXPECT_STREQ(data_.signatureFolder, "");
  EXPECT_EQ(std::string(data_.signatureFilePath), std::string(249, 'f'));
}

TEST_F(Defaults, RememberingWritesOnlyIntoAnExistingKey) {
  wizard::CopyText(data_.signatureFolder, "");
  wizard::CopyText(data_.signatureFilePath, "C:\\L\\Gly\\jane.gly");
  wizard::RememberSignatureFile(data_);
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), "<missing>") << "the key is never created";

  ASSERT_TRUE(settings_.Set("InstallPath", "C:\\L"));
  wizard::RememberSignatureFile(data_);
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), "C:\\L\\Gly\\jane.gly");
  EXPECT_EQ(settings_.Get("GLYPath"), "");

  char install[wizard::kInstallPathSize];
  ASSERT_TRUE(wizard::ReadInstallPath(install));
  EXPECT_STREQ(install, "C:\\L");
}

TEST(RegKeyText, BoundsAndTypes) {
  marlin_testing::PrivateUserHive hive;
  ScopedUserKey values("Software\\MarlinTests\\Values");
  ASSERT_TRUE(values.Set("fits", std::string(9, 'a')));  // 10 bytes with its zero
  ASSERT_TRUE(values.Set("long", std::string(10, 'b')));
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\MarlinTests\\Values", 0,
                          KEY_READ | KEY_SET_VALUE, &raw),
            ERROR_SUCCESS);
  const BYTE unterminated[4] = {'a', 'b', 'c', 'd'};
  RegSetValueExA(raw, "bare", 0, REG_SZ, unterminated, 4);
  const DWORD number = 7;
  RegSetValueExA(raw, "number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegCloseKey(raw);

  marlin::RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\MarlinTests\\Values", KEY_READ), ERROR_SUCCESS);
  char buffer[10];
  EXPECT_TRUE(key.ReadText("fits", buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), std::string(9, 'a'));

  std::memcpy(buffer, "untouched", 10);
  EXPECT_FALSE(key.ReadText("long", buffer, sizeof buffer));
  EXPECT_FALSE(key.ReadText("number", buffer, sizeof buffer));
  EXPECT_FALSE(key.ReadText("absent", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "untouched");

  EXPECT_TRUE(key.ReadText("bare", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abcd") << "a value without its zero gets one";
  char four[4];
  EXPECT_TRUE(key.ReadText("bare", four, sizeof four));
  EXPECT_STREQ(four, "abc") << "the last byte is kept for the zero";
}

TEST(WizardText, CopiesAtMost249Characters) {
  wizard::WizardData data;
  const std::string typed(260, 'x');
  wizard::CopyText(data.userName, typed.c_str());
  EXPECT_EQ(std::string(data.userName), std::string(249, 'x'));
  wizard::CopyText(data.password, "secret");
  data.ZeroTexts();
  for (char c : data.password) ASSERT_EQ(c, '\0');
  for (char c : data.userName) ASSERT_EQ(c, '\0');
}

}  // namespace
