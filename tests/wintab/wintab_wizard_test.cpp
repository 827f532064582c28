// The signature wizard with a graphics tablet: the Wintab plug-in registered, the stand-in
// wintab32.dll as the machine's driver. The device page lists the tablet, the strokes the driver
// replays appear on the input page, and the saved signature file holds them point for point.
#include "GuiDriver.h"
#include "PluginDll.h"
#include "Resource.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "VectorImage.h"
#include "WizardDriver.h"

#include <MarlinTk.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

namespace {

using marlin_testing::ChildProcess;
using marlin_testing::WizardSheet;

// The wizard runs from this program's folder, where the stand-in driver lies: Wine then loads the
// stand-in for it as it does for this program.
bool CopyBesideTests(const char* source) {
  const std::string from(source);
  const std::string to = marlin_testing::BuildFolder() + from.substr(from.find_last_of("\\/"));
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

// Two strokes and a tap on a tablet of 20000 x 15000 lines at 2540 lines per inch (100 per mm).
constexpr char kScript[] =
    "device 20000 15000 inches 2540\n"
    "1000 14000 1\n"
    "3000 12000 1\n"
    "5000 13000 1\n"
    "5000 13000 0\n"
    "6000 14500 1\n"
    "9000 11000 1\n"
    "9000 11000 0\n"
    "12000 12000 1\n"
    "12000 12000 0\n";

// What the image keeps of the script: y turned to point down (14999 - y), the corner moved to
// (0, 0), a stroke starting with a pen-up point where the pen went down.
std::vector<VekPenPoint> ExpectedPoints() {
  const std::vector<VekPenPoint> tablet = {
      {1000, 999, 0},       {1000, 999, 0x8000}, {3000, 2999, 0x8000},
      {5000, 1999, 0x8000}, {6000, 499, 0},      {6000, 499, 0x8000},
      {9000, 3999, 0x8000}, {12000, 2999, 0},    {12000, 2999, 0x8000}};
  std::vector<VekPenPoint> moved;
  for (const VekPenPoint& p : tablet) moved.push_back({p.x - 1000, p.y - 499, p.down});
  return moved;
}

std::string Text(const std::vector<VekPenPoint>& points) {
  std::string text;
  for (const VekPenPoint& p : points)
    text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.down ? ",down) " : ") ");
  return text;
}

TEST(WintabWizard, TheTabletIsListedAndItsStrokesAreSavedPointForPoint) {
  ASSERT_TRUE(CopyBesideTests(MARLIN_WIZARD_PROGRAM));
  ASSERT_TRUE(CopyBesideTests(MARLIN_TOOLKIT_DLL));
  const wintab_tests::ScopedPluginRegistration registration;
  ASSERT_EQ(registration.Result(), S_OK);
  marlin_testing::ScopedTempDir install;
  marlin_testing::ScopedUserKey settings(marlin::kSettingsKeyPath);
  marlin_testing::ScopedUserKey office("Software\\Microsoft\\MS Setup (ACME)\\User Info");
  ASSERT_TRUE(settings.Set("InstallPath", install.Path()));
  ASSERT_TRUE(office.Set("DefName", "Jane Doe"));
  const std::string script = install.File("tablet.txt");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(script, {kScript, kScript + sizeof kScript - 1}));
  // The wizard inherits the driver's script.
  ASSERT_TRUE(SetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", script.c_str()));

  ChildProcess wizard("SigWizard.exe", "");
  HWND window = wizard.WaitForWindow("Lumeda Signature Wizard", "#32770", 30000);
  ASSERT_NE(window, nullptr) << wizard.Describe();
  const WizardSheet sheet(window);
  ASSERT_NE(sheet.WaitForPage(IDC_TITLE), nullptr);
  sheet.Press(WizardSheet::kNext);
  HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
  ASSERT_NE(devices, nullptr);
  // Plug-ins end the list: "Fax", "Scanned Image", "Mouse", "Wintab Tablet".
  HWND list = GetDlgItem(devices, IDC_DEVICE_LIST);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
  wchar_t last[64] = {};
  SendMessageW(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(last));
  EXPECT_STREQ(last, L"Wintab Tablet");
  marlin_testing::Click(list);
  marlin_testing::PressKey(VK_END);
  sheet.Press(WizardSheet::kNext);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(input, IDC_CLEAR))) << "a pen's signature can be cleared";
  EXPECT_EQ(marlin_testing::ItemText(input, IDC_SIGNATURE_LABEL), "Enter your signature:");
  marlin_testing::PumpMessages(500);

  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_FILE_NAME), nullptr);
  sheet.TypeInto(IDC_FILE_NAME, "tablet");
  sheet.TypeInto(IDC_PASSWORD, "pen");
  sheet.TypeInto(IDC_CONFIRMATION, "pen");
  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_VISIT_US, 30000), nullptr);
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
  SetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", nullptr);

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile saved;
    ASSERT_EQ(saved.Open((install.Path() + "\\Gly\\tablet.gly").c_str(), "pen", ""), MTK_OK);
    marlin::ComPtr<IVekVecImage> image;
    ASSERT_EQ(saved.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
    EXPECT_EQ(Text(marlin_testing::ImagePoints(image.Get())), Text(ExpectedPoints()));
  }
  CoUninitialize();
}

}  // namespace
