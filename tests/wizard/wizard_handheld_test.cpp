// The handheld routes walked as a user walks them: the Palm desktop's libraries are the stand-ins
// of testing/handheld, which log every call; the Windows CE installer is a program that records
// its start. The installation folder's name has a space.
#include "wizard_walk.h"

#include <marlin/RegKey.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace wizard_walk;

constexpr char kPalmKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kCePartners[] = "Software\\Microsoft\\Windows CE Services\\Partners";
constexpr char kCeSignatureObject[] =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\LumedaSig";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The calls' names, in order.
std::string CallNames(const std::vector<std::string>& lines) {
  std::string names;
  for (const std::string& line : lines) names += line.substr(0, line.find(' ')) + " ";
  return names;
}

// The current page once its title starts with `title`.
HWND WaitForTitle(const WizardSheet& sheet, const std::string& title) {
  const DWORD start = GetTickCount();
  do {
    HWND page = sheet.WaitForPage(IDC_TITLE, 500);
    if (page && marlin_testing::ItemText(page, IDC_TITLE).rfind(title, 0) == 0) return page;
    Sleep(50);
  } while (GetTickCount() - start < 10000);
  return nullptr;
}

constexpr char kPalmInstallTitle[] = "Lumeda will install the signature application on your Palm";
constexpr char kHotSyncTitle[] = "Press the HotSync button";
constexpr char kPalmSigningTitle[] = "Please pick up your Palm device";
constexpr char kCeInstallTitle[] = "Lumeda will install the signature application on your Windows";
constexpr char kNoSignature[] =
    "There is no signature to process.  Make sure that your device\nhas been synchronized with "
    "your PC.";

// A Palm desktop folder with the stand-in libraries and an installation folder with the Palm
// files, the Windows CE installer and the GLYi folder, both named in the registry.
class HandheldWalk : public SignatureFromFile {
 protected:
  void SetUp() override {
    SignatureFromFile::SetUp();
    for (const std::string& folder : {palm_, palm_ + "\\Add-on", spaced_, spaced_ + "\\Palm",
                                      spaced_ + "\\GLYi", spaced_ + "\\Gly"})
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    const struct {
      const char* from;
      std::string to;
    } copies[] = {{MARLIN_STANDIN_CONDMGR, palm_ + "\\condmgr.dll"},
                  {MARLIN_STANDIN_INSTAIDE, palm_ + "\\instaide.dll"},
                  {MARLIN_STANDIN_HSAPI, spaced_ + "\\Palm\\hsapi.dll"},
                  {MARLIN_STANDIN_RECORDER, spaced_ + "\\CEsetup.exe"}};
    for (const auto& copy : copies)
      ASSERT_TRUE(CopyFileA(copy.from, copy.to.c_str(), TRUE)) << copy.from;
    for (const char* file : {"signcond.dll", "signature.prc"}) {
      const std::string text = std::string("the product's ") + file;
      ASSERT_TRUE(
          marlin_testing::WriteFileBytes(spaced_ + "\\Palm\\" + file, {text.begin(), text.end()}));
    }
    ASSERT_TRUE(settings_.Set("InstallPath", spaced_));
    ASSERT_TRUE(SetEnvironmentVariableA("MARLIN_HANDHELD_LOG", log_.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableA("MARLIN_HOTSYNC_USERS", "Jane Doe"));
  }
  void TearDown() override {
    for (const char* name : {"MARLIN_HANDHELD_LOG", "MARLIN_HOTSYNC_USERS", "MARLIN_HANDHELD_FAIL"})
      SetEnvironmentVariableA(name, nullptr);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCeSignatureObject);
    marlin_testing::RemoveTree(palm_);
    marlin_testing::RemoveTree(spaced_);
    DeleteFileA(log_.c_str());
  }

  // A point file a handheld left in the GLYi folder.
  std::string Deliver(const std::string& name) const {
    const std::string path = spaced_ + "\\GLYi\\" + name;
    const std::vector<VekPenPoint> points = {
        {1200, 900, 0}, {1200, 900, 1}, {1500, 650, 1}, {1900, 800, 1}};
    return marlin_testing::WriteFileBytes(path, PointFile(points)) ? path : std::string();
  }

  const std::string palm_ = install_.File("Palm Desktop");
  const std::string spaced_ = install_.File("Lumeda Install");
  const std::string log_ = install_.File("calls.log");
  marlin_testing::ScopedUserKey palmKey_{kPalmKey};
};

TEST_F(HandheldWalk, APalmIsInstalledThenItsDeliveredSignatureIsSavedAndDeleted) {
  ASSERT_TRUE(palmKey_.Set("Path", palm_));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  // "Palm Computing Device" heads the list when the Palm desktop is installed.
  ASSERT_NE(ToDevicePage(sheet, {VK_HOME}, IDC_TITLE), nullptr);
  ASSERT_NE(WaitForTitle(sheet, kPalmInstallTitle), nullptr) << "not installed yet";

  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kInfo),
            "The installation of the Palm signature application  \ncompleted successfully.");
  ASSERT_NE(WaitForTitle(sheet, kHotSyncTitle), nullptr);
  // The device page's check, then the installation with HotSync stopped around it.
  EXPECT_EQ(CallNames(Lines(log_)),
            "CmGetConduitByCreator HsSetAppStatus CmGetConduitByCreator CmInstallConduit "
            "PltGetUserCount PltGetUser PltInstallFile HsSetAppStatus ");
  EXPECT_TRUE(Exists(palm_ + "\\signcond.dll"));
  EXPECT_TRUE(Exists(palm_ + "\\Add-on\\signature.prc"));

  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(WaitForTitle(sheet, kPalmSigningTitle), nullptr);
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kInfo), kNoSignature) << "no point file waits yet";
  ASSERT_NE(WaitForTitle(sheet, kPalmSigningTitle), nullptr) << "the page stays";

  const std::string delivered = Deliver("signed on palm.pps");
  ASSERT_FALSE(delivered.empty());
  sheet.Press(WizardSheet::kNext);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr) << wizard.Describe();
  ExpectShownNotDrawn(input);
  sheet.TypeInto(IDC_USER_NAME, "Jane Doe");
  SaveAs(wizard, sheet, "palm", "pw");
  EXPECT_FALSE(Exists(delivered)) << "the delivered point file goes once it is saved";
  EXPECT_TRUE(Exists(spaced_ + "\\Gly\\palm.gly"));
}

TEST_F(HandheldWalk, AnInstalledPalmGoesStraightToItsSigningPage) {
  ASSERT_TRUE(palmKey_.Set("Path", palm_));
  // What an earlier installation left: the conduit registered, the application waiting.
  std::ofstream(palm_ + "\\conduits.txt") << "sti1 00\n";
  const std::string application = palm_ + "\\Add-on\\signature.prc";
  ASSERT_TRUE(marlin_testing::WriteFileBytes(application, {'p', 'r', 'c'}));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToDevicePage(sheet, {VK_HOME}, IDC_TITLE), nullptr);
  ASSERT_NE(WaitForTitle(sheet, kPalmSigningTitle), nullptr);
  sheet.Press(WizardSheet::kBack);
  EXPECT_NE(sheet.WaitForPage(IDC_DEVICE_LIST), nullptr) << "Back goes to the device page";
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDYES);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(HandheldWalk, AFailingConduitRegistrationIsReportedAndLeavesNoCopy) {
  ASSERT_TRUE(palmKey_.Set("Path", palm_));
  ASSERT_TRUE(SetEnvironmentVariableA("MARLIN_HANDHELD_FAIL", "CmInstallConduit"));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToDevicePage(sheet, {VK_HOME}, IDC_TITLE), nullptr);
  ASSERT_NE(WaitForTitle(sheet, kPalmInstallTitle), nullptr);
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "Fail to install the Palm application.");
  EXPECT_NE(WaitForTitle(sheet, kPalmInstallTitle), nullptr) << "the page stays";
  EXPECT_FALSE(Exists(palm_ + "\\signcond.dll"));
  EXPECT_FALSE(Exists(palm_ + "\\Add-on\\signature.prc"));
  const std::vector<std::string> calls = Lines(log_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "HsSetAppStatus status=2 flags=0") << "HotSync runs again";
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDYES);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(HandheldWalk, WindowsCeStartsItsInstallerFromTheInstallationFolder) {
  marlin_testing::ScopedUserKey partners(kCePartners);
  ASSERT_TRUE(partners.Set("Device", "Jane's handheld"));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  // "Windows CE Device" heads the list when the Windows CE services know a partner.
  ASSERT_NE(ToDevicePage(sheet, {VK_HOME}, IDC_TITLE), nullptr);
  ASSERT_NE(WaitForTitle(sheet, kCeInstallTitle), nullptr);
  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_VISIT_US), nullptr) << "the Windows CE finish page";
  ASSERT_TRUE(Eventually([&] { return !Lines(log_).empty(); })) << "the installer was started";
  const std::string started = Lines(log_).front();
  EXPECT_NE(started.find("program=" + spaced_ + "\\CEsetup.exe"), std::string::npos) << started;
  EXPECT_NE(started.find("dir=" + spaced_), std::string::npos) << started;
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(HandheldWalk, AnInstalledWindowsCeWithADeliveredSignatureGoesToTheInputPage) {
  marlin_testing::ScopedUserKey partners(kCePartners);
  ASSERT_TRUE(partners.Set("Device", "Jane's handheld"));
  marlin::RegKey object;
  ASSERT_EQ(object.Create(HKEY_LOCAL_MACHINE, kCeSignatureObject, KEY_WRITE), ERROR_SUCCESS);
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToDevicePage(sheet, {VK_HOME}, IDC_DEVICE_LIST), nullptr);
  EXPECT_EQ(Answer(wizard, kWarning), kNoSignature) << "no point file waits yet";

  const std::string delivered = Deliver("from ce.pps");
  ASSERT_FALSE(delivered.empty());
  sheet.Press(WizardSheet::kNext);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr) << wizard.Describe();
  ExpectShownNotDrawn(input);
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDYES);
  EXPECT_EQ(wizard.WaitForExit(), 0);
  EXPECT_TRUE(Exists(delivered)) << "kept when nothing was saved";
}

TEST_F(HandheldWalk, TheWindowsCeSwitchStartsFromTheDeliveredSignature) {
  marlin::RegKey object;
  ASSERT_EQ(object.Create(HKEY_LOCAL_MACHINE, kCeSignatureObject, KEY_WRITE), ERROR_SUCCESS);
  {
    // Nothing delivered yet: the user is told, and the wizard ends.
    ChildProcess wizard("SigWizard.exe", "-d \"WinCE\"");
    EXPECT_EQ(Answer(wizard, kWarning), kNoSignature);
    EXPECT_EQ(wizard.WaitForExit(), -1);
  }
  const std::string delivered = Deliver("synchronised.pps");
  ASSERT_FALSE(delivered.empty());
  ChildProcess wizard("SigWizard.exe", "-d \"WinCE\"");
  const WizardSheet sheet = Sheet(wizard);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr) << wizard.Describe();
  ExpectShownNotDrawn(input);
  sheet.TypeInto(IDC_USER_NAME, "Jane Doe");
  SaveAs(wizard, sheet, "from ce", "pw");
  EXPECT_FALSE(Exists(delivered)) << "the delivered point file goes once it is saved";
  EXPECT_TRUE(Exists(spaced_ + "\\Gly\\from ce.gly"));
}

}  // namespace
