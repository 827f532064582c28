// One run of the wizard inside this test program, so that its data can be looked at afterwards.
#include "GuiDriver.h"
#include "Resource.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "WizardDriver.h"
#include "WizardProgram.h"

#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using marlin_testing::WizardSheet;

bool AllZero(const char (&text)[wizard::kTextSize]) {
  for (char c : text)
    if (c != '\0') return false;
  return true;
}

TEST(WizardProgram, TextsAreWipedWhenTheSheetCloses) {
  marlin_testing::ScopedTempDir install;
  marlin_testing::ScopedUserKey settings(marlin::kSettingsKeyPath);
  ASSERT_TRUE(settings.Set("InstallPath", install.Path()));

  wizard::WizardProgram program;
  wizard::WizardStartServices services;
  marlin_testing::ModalCall run([&] { return program.Run("", services); });
  const WizardSheet sheet(marlin_testing::WaitForWindow("Lumeda Signature Wizard"));
  ASSERT_NE(sheet.Get(), nullptr);
  ASSERT_NE(sheet.WaitForPage(IDC_TITLE), nullptr);
  sheet.Press(WizardSheet::kNext);
  HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
  ASSERT_NE(devices, nullptr);
  marlin_testing::Click(GetDlgItem(devices, IDC_DEVICE_LIST));
  marlin_testing::PressKey(VK_END);
  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_CAPTURE_FRAME), nullptr);
  sheet.DrawStroke({{10, 10}, {40, 30}, {80, 12}});
  sheet.TypeInto(IDC_USER_NAME, "Jane Doe");
  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_FILE_NAME), nullptr);
  sheet.TypeInto(IDC_PASSWORD, "hunter2");
  sheet.TypeInto(IDC_CONFIRMATION, "hunter3");
  {
    marlin_testing::MessageBoxDismisser mismatch("Lumeda Signature Wizard Warning");
    sheet.Press(WizardSheet::kNext);
    marlin_testing::PumpMessages(800);
    EXPECT_EQ(mismatch.Dismissed(), 1);
  }
  // The page read the password into the shared data before it compared.
  EXPECT_STREQ(program.Data().password, "hunter2");
  EXPECT_STREQ(program.Data().userName, "Jane Doe");

  sheet.Press(WizardSheet::kCancel);
  HWND ask = marlin_testing::WaitForWindow("Lumeda Signature Wizard Info");
  ASSERT_NE(ask, nullptr);
  marlin_testing::Click(GetDlgItem(ask, IDYES));
  EXPECT_EQ(run.Result(), 0);

  const wizard::WizardData& data = program.Data();
  EXPECT_TRUE(AllZero(data.password));
  EXPECT_TRUE(AllZero(data.userName));
  EXPECT_TRUE(AllZero(data.signatureFilePath));
  EXPECT_TRUE(AllZero(data.signatureFolder));
  EXPECT_FALSE(data.image) << "the image is released";
  EXPECT_FALSE(data.inputSource);
}

}  // namespace
