// MARLIN.ocx registered the way an installer registers it, with regsvr32: its classes, type
// library and component categories, and the normal template patcher it starts; for every user, or
// for one user alone.
#include "TempDir.h"

#include <MarlinCtrl_h.h>

#include <marlin/RegKey.h>
#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char kScriptable[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr char kInitializable[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
constexpr char kPropertyPage[] = "{87BC73E4-DF3E-4D45-B864-761613607A46}";

std::string Text(REFGUID guid) {
  wchar_t wide[40] = {};
  StringFromGUID2(guid, wide, 40);
  char text[40] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  return folder;
}

// Runs a program of the system folder with `arguments` and returns its exit code.
DWORD RunSystemProgram(const std::string& program, const std::string& arguments) {
  std::string line = "\"" + SystemFolder() + "\\" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 0xFFFFFFFF;
  marlin::ScopedHandle processHandle(process.hProcess);
  marlin::ScopedHandle threadHandle(process.hThread);
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  return code;
}

// The default value of HKEY_CLASSES_ROOT\<path> (or its value `name`); "<missing>" when absent.
std::string ClassesValue(const std::string& path, const char* name = nullptr) {
  marlin::RegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ) != ERROR_SUCCESS) return "<missing>";
  char value[MAX_PATH] = {};
  return key.ReadText(name ? name : "", value, sizeof value) ? value : "<missing>";
}

bool ClassesKeyExists(const std::string& path) {
  marlin::RegKey key;
  return key.Open(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TypeLibraryRegistered() {
  ITypeLib* library = nullptr;
  // The library is registered for its own locale, US English.
  const HRESULT hr = LoadRegTypeLib(LIBID_MARLINLib, 1, 0, 0x409, &library);
  if (FAILED(hr)) return false;
  TLIBATTR* attributes = nullptr;
  bool same = false;
  if (SUCCEEDED(library->GetLibAttr(&attributes))) {
    // The library the registry names carries the identifier the interfaces were built with.
    same = IsEqualGUID(attributes->guid, LIBID_MARLINLib) != FALSE;
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
  return same;
}

TEST(ControlRegistration, Regsvr32RegistersStartsThePatcherAndUnregisters) {
  const std::string ocx = marlin_testing::BuildFolder() + "\\MARLIN.ocx";
  const std::string patcher = SystemFolder() + "\\normpatch.exe";
  marlin_testing::ScopedTempDir folder;
  const std::string log = folder.File("started.txt");
  ASSERT_TRUE(CopyFileA((marlin_testing::BuildFolder() + "\\command_line_recorder.exe").c_str(),
                        patcher.c_str(), FALSE));
  SetEnvironmentVariableA("MARLIN_RECORDER_LOG", log.c_str());

  EXPECT_EQ(RunSystemProgram("regsvr32.exe", "/s \"" + ocx + "\""), 0u);
  const std::string clsid = "CLSID\\" + Text(CLSID_Marlin);
  EXPECT_EQ(ClassesValue(clsid), "Lumeda Control");
  EXPECT_EQ(ClassesValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ClassesValue(clsid + "\\ProgID"), "MARLIN.MarlinCtrl.1");
  EXPECT_TRUE(ClassesKeyExists(clsid + "\\Control"));
  EXPECT_EQ(ClassesValue(clsid + "\\MiscStatus"), "131473");
  EXPECT_FALSE(ClassesKeyExists(clsid + "\\Insertable"));
  EXPECT_EQ(ClassesValue(clsid + "\\TypeLib"), Text(LIBID_MARLINLib));
  EXPECT_EQ(ClassesValue(clsid + "\\Version"), "1.0");
  EXPECT_EQ(ClassesValue("MARLIN.MarlinCtrl.1\\CLSID"), Text(CLSID_Marlin));
  EXPECT_EQ(ClassesValue("MARLIN.MarlinPropPage.1\\CLSID"), kPropertyPage);
  EXPECT_EQ(ClassesValue(std::string("CLSID\\") + kPropertyPage), "Lumeda Property Page");
  for (const char* category : {kScriptable, kInitializable}) {
    EXPECT_TRUE(ClassesKeyExists(clsid + "\\Implemented Categories\\" + category)) << category;
    EXPECT_TRUE(ClassesKeyExists(std::string("Component Categories\\") + category)) << category;
  }
  EXPECT_TRUE(TypeLibraryRegistered());

  // The patcher is started from the system folder, by its full path, quoted.
  std::string started;
  for (int i = 0; i < 100 && started.empty(); ++i) {
    started = FileText(log);
    if (started.empty()) Sleep(100);
  }
  EXPECT_EQ(started, "\"" + patcher + "\"\n");

  EXPECT_EQ(RunSystemProgram("regsvr32.exe", "/u /s \"" + ocx + "\""), 0u);
  EXPECT_FALSE(ClassesKeyExists(clsid));
  EXPECT_FALSE(ClassesKeyExists("MARLIN.MarlinCtrl.1"));
  EXPECT_FALSE(ClassesKeyExists("MARLIN.MarlinCtrl"));
  EXPECT_FALSE(ClassesKeyExists(std::string("CLSID\\") + kPropertyPage));
  EXPECT_FALSE(TypeLibraryRegistered());

  // Registered again for the other tests, without the stand-in patcher.
  DeleteFileA(patcher.c_str());
  EXPECT_EQ(RunSystemProgram("regsvr32.exe", "/s \"" + ocx + "\""), 0u);
  EXPECT_TRUE(TypeLibraryRegistered());
  SetEnvironmentVariableA("MARLIN_RECORDER_LOG", nullptr);
}

// Whether HKEY_CURRENT_USER\Software\Classes\<path> (the user's own classes) is a key.
bool UserClassesKeyExists(const std::string& path) {
  marlin::RegKey key;
  return key.Open(HKEY_CURRENT_USER, ("Software\\Classes\\" + path).c_str(), KEY_READ) ==
         ERROR_SUCCESS;
}

// An installer without administrator rights registers the control for its user alone
// ("regsvr32 /n /i:user"): its keys go to the user's classes, and unregistering them there leaves
// the registration for every user as it was.
TEST(ControlRegistration, Regsvr32ForOneUserWritesAndRemovesOnlyThatUsersClasses) {
  const std::string ocx = marlin_testing::BuildFolder() + "\\MARLIN.ocx";
  const std::string clsid = "CLSID\\" + Text(CLSID_Marlin);
  const std::string userKeys[] = {clsid, "MARLIN.MarlinCtrl.1", "MARLIN.MarlinCtrl",
                                  std::string("CLSID\\") + kPropertyPage,
                                  "TypeLib\\" + Text(LIBID_MARLINLib)};
  ASSERT_TRUE(ClassesKeyExists(clsid)) << "registered for every user by the test set-up";
  for (const std::string& key : userKeys) ASSERT_FALSE(UserClassesKeyExists(key)) << key;

  EXPECT_EQ(RunSystemProgram("regsvr32.exe", "/s /n /i:user \"" + ocx + "\""), 0u);
  for (const std::string& key : userKeys) EXPECT_TRUE(UserClassesKeyExists(key)) << key;
  for (const char* category : {kScriptable, kInitializable})
    EXPECT_TRUE(UserClassesKeyExists(clsid + "\\Implemented Categories\\" + category));
  marlin::RegKey server;
  char path[MAX_PATH] = {};
  ASSERT_EQ(server.Open(HKEY_CURRENT_USER,
                        ("Software\\Classes\\" + clsid + "\\InprocServer32").c_str(), KEY_READ),
            ERROR_SUCCESS);
  EXPECT_TRUE(server.ReadText("", path, sizeof path));
  EXPECT_STREQ(path, ocx.c_str());

  EXPECT_EQ(RunSystemProgram("regsvr32.exe", "/s /u /n /i:user \"" + ocx + "\""), 0u);
  for (const std::string& key : userKeys) EXPECT_FALSE(UserClassesKeyExists(key)) << key;
  EXPECT_TRUE(ClassesKeyExists(clsid)) << "every user's registration stays";
  EXPECT_TRUE(TypeLibraryRegistered());
}

}  // namespace
