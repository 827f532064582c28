// The patcher's steps that need no Word: the standing answer in the settings key, the temporary
// macro file and the template's backup path.
#include "AutoPreference.h"
#include "MacroFile.h"
#include "TemplateBackup.h"

#include "ScopedUserKey.h"
#include "TempDir.h"

#include <marlin/RegKey.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using normpatch::AutoPreference;

// Stores `size` bytes of `bytes` as the "WAuto" value of type `type`.
void StoreWAuto(DWORD type, const char* bytes, DWORD size) {
  // A failed assertion here only leaves this helper, so the caller's loop still reads and
  // compares. The size goes to the registry unchanged, which lets a row store text with no
  // terminator.
  marlin::RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_SET_VALUE), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key.Get(), "WAuto", 0, type, reinterpret_cast<const BYTE*>(bytes), size),
            ERROR_SUCCESS);
}

TEST(NormpatchPreference, WAutoIsReadAsAStringOfAtMostEightBytes) {
  // The size, not the literal's length, decides what is stored: "tRUE" with 5 includes the
  // literal's own terminator, "true" with 4 leaves it out. Padding counts too, so the same word is
  // accepted at 8 bytes and unreadable at 9.
  const struct {
    const char* label;
    DWORD type;
    const char* bytes;
    DWORD size;
    AutoPreference expected;
  } cases[] = {
      {"as the control writes it", REG_SZ, "True\0\0\0\0", 8, AutoPreference::kInstall},
      {"any case", REG_SZ, "tRUE", 5, AutoPreference::kInstall},
      {"without terminator", REG_SZ, "true", 4, AutoPreference::kInstall},
      {"false", REG_SZ, "False\0\0\0", 8, AutoPreference::kSkip},
      {"another word", REG_SZ, "no", 3, AutoPreference::kSkip},
      {"empty", REG_SZ, "", 1, AutoPreference::kSkip},
      {"true with more after it", REG_SZ, "true x", 7, AutoPreference::kSkip},
      {"nine bytes cannot be read", REG_SZ, "True\0\0\0\0\0", 9, AutoPreference::kAsk},
      {"a number cannot be read", REG_DWORD, "\1\0\0\0", 4, AutoPreference::kAsk},
  };
  for (const auto& c : cases) {
    marlin_testing::ScopedUserKey settings(marlin::kSettingsKeyPath);
    StoreWAuto(c.type, c.bytes, c.size);
    EXPECT_EQ(normpatch::ReadAutoPreference(), c.expected) << c.label;
  }
  // Nothing is stored this time. A missing key must ask, as an unreadable value does, while a
  // readable empty string counts as a refusal.
  marlin_testing::ScopedUserKey noKey(marlin::kSettingsKeyPath);
  EXPECT_EQ(normpatch::ReadAutoPreference(), AutoPreference::kAsk) << "no settings key";
}

TEST(NormpatchBackup, TheLastThreeCharactersBecomeOld) {
  // Three characters are cut and "old" is added whatever the extension: "Normal.dotm" loses "otm"
  // and becomes "Normal.dold". A path shorter than three characters gives an empty result.
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {{L"C:\\Templates\\Normal.dot", L"C:\\Templates\\Normal.old"},
               {L"C:\\T\\NORMAL.DOT", L"C:\\T\\NORMAL.old"},
               {L"C:\\T\\Normal.dotm", L"C:\\T\\Normal.dold"},
               {L"abc", L"old"},
               {L"ab", L""},
               {L"", L""}};
  for (const auto& c : cases) EXPECT_EQ(normpatch::BackupPathOf(c.in), c.out) << c.in;
}

TEST(NormpatchBackup, CopiesTheTemplateOverAnOlderCopyAndSkipsAMissingOne) {
  marlin_testing::ScopedTempDir folder;
  const std::string dot = folder.File("Normal.dot"), old = folder.File("Normal.old");
  const std::wstring wideDot(dot.begin(), dot.end());
  // S_FALSE is also a success code, so the exact value is compared; SUCCEEDED could not tell a
  // skipped copy from a made one.
  EXPECT_EQ(normpatch::BackUpTemplate(wideDot), S_FALSE);
  EXPECT_TRUE(folder.Files().empty());
  // A profile whose templates folder Word has not made yet.
  const std::string unmade = folder.File("Templates\\Normal.dot");
  // Windows reports a missing folder with a different error than a missing file, and both must
  // count as nothing to back up.
  EXPECT_EQ(normpatch::BackUpTemplate(std::wstring(unmade.begin(), unmade.end())), S_FALSE);
  EXPECT_TRUE(folder.Files().empty());

  ASSERT_TRUE(marlin_testing::WriteFileBytes(dot, {'n', 'e', 'w'}));
  // The older copy is longer than the new one, so bytes left over from it would show in the
  // comparison below.
  ASSERT_TRUE(marlin_testing::WriteFileBytes(old, {'o', 'l', 'd', 'e', 'r'}));
  EXPECT_EQ(normpatch::BackUpTemplate(wideDot), S_OK);
  EXPECT_EQ(marlin_testing::ReadFileBytes(old), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(marlin_testing::ReadFileBytes(dot), (std::vector<uint8_t>{'n', 'e', 'w'}));
}

TEST(NormpatchMacroFile, HoldsTheTwelveLinesInTheTemporaryFolderUntilItGoes) {
  marlin_testing::ScopedTempDir temp;
  char saved[MAX_PATH] = {};
  const DWORD savedLength = GetEnvironmentVariableA("TMP", saved, MAX_PATH);
  ASSERT_TRUE(SetEnvironmentVariableA("TMP", temp.Path().c_str()));
  std::string path;
  std::vector<uint8_t> bytes;
  {
    // The block ends the owner's life before the folder is checked, so path and bytes are copied
    // out first. Checks inside it are EXPECT, since an ASSERT would return before TMP is restored.
    normpatch::MacroFile file;
    const bool created = file.Create();
    path = std::string(file.Path().begin(), file.Path().end());
    bytes = marlin_testing::ReadFileBytes(path);
    EXPECT_TRUE(created);
    EXPECT_FALSE(file.Create()) << "one file per owner";
  }
  // A length of 0 means there was no value to keep, and MAX_PATH or more means the buffer was too
  // small; in both cases null removes the variable.
  SetEnvironmentVariableA("TMP", savedLength > 0 && savedLength < MAX_PATH ? saved : nullptr);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(path.rfind(temp.Path() + "\\", 0), 0u) << path;
  const std::string expected =
      "Sub AutoOpen()\nDim tmp$\nOn Error Resume Next\nFor Each s In ActiveDocument.InlineShapes\n"
      "If s.Type = wdInlineShapeEmbeddedOLEObject Then\n"
      "If Mid(s.OLEFormat.ProgID, 1, 17) = \"MARLIN.MarlinCtrl\" Then\ns.Activate\nEnd If\n"
      "End If\nNext\nOn Error GoTo 0\nEnd Sub\n";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_TRUE(temp.Files().empty()) << "deleted when its owner goes";
}

}  // namespace
