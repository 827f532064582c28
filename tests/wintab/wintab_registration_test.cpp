// MarlinWintab.dll's registration: the class and the plug-in entry the plug-in manager lists, for
// every user and for the installing user alone, and both removed again.
#include "PluginDll.h"

#include <VekComponents.h>
#include <WintabPlugin.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <string>

namespace {

using marlin::ComPtr;

struct Listed {
  bool found = false;
  std::wstring name, maker, fullName;
  LONG version[3] = {};
};

// The manager's record of the plug-in in the category "Input", when it lists one.
Listed ListedPlugin() {
  Listed listed;
  ComPtr<IVekRegistryManager> manager;
  ComPtr<IVekEnumPlugins> plugins;
  if (FAILED(CoCreateInstance(CLSID_VekRegistryManager, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IVekRegistryManager, manager.ReceiveVoid())) ||
      manager->GetCategoryEnum(L"Input", plugins.Receive()) != S_OK)
    return listed;
  VekPluginInfo info = {};
  while (plugins->Next(1, &info, nullptr) == S_OK) {
    if (info.clsid == CLSID_WintabInputDevice) {
      listed = {true,
                info.Name,
                info.Maker,
                info.FullName,
                {info.VersionMajor, info.VersionMinor, info.VersionPatchLevel}};
    }
    CoTaskMemFree(info.Name);
    CoTaskMemFree(info.Maker);
    CoTaskMemFree(info.FullName);
    info = {};
  }
  return listed;
}

bool ClassKeyIn(HKEY root) {
  wchar_t clsid[39] = {};
  StringFromGUID2(CLSID_WintabInputDevice, clsid, 39);
  std::string path = "Software\\Classes\\CLSID\\";
  for (const wchar_t* c = clsid; *c; ++c) path.push_back(static_cast<char>(*c));
  path += "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class WintabRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(dll_.Loaded());
  }
  void TearDown() override {
    dll_.Register(false);
    dll_.InstallForUser(false);
    CoUninitialize();
  }

  wintab_tests::PluginDll dll_;
};

TEST_F(WintabRegistration, WritesThePluginEntryTheManagerListsAndRemovesIt) {
  const struct {
    const char* name;
    std::function<HRESULT(bool)> registration;
    HKEY classesRoot;  // whose Software\Classes gets the class
  } cases[] = {
      {"every user", [this](bool on) { return dll_.Register(on); }, HKEY_LOCAL_MACHINE},
      {"the installing user", [this](bool on) { return dll_.InstallForUser(on); },
       HKEY_CURRENT_USER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.registration(true), S_OK);
    const Listed listed = ListedPlugin();
    ASSERT_TRUE(listed.found);
    EXPECT_EQ(listed.name, L"Wintab Tablet");
    EXPECT_EQ(listed.maker, L"Lumeda");
    EXPECT_EQ(listed.fullName, L"Lumeda input device for tablets with a Wintab driver");
    EXPECT_EQ(listed.version[0], 1);
    EXPECT_EQ(listed.version[1], 0);
    EXPECT_EQ(listed.version[2], 0);
    EXPECT_TRUE(ClassKeyIn(c.classesRoot));

    ASSERT_EQ(c.registration(false), S_OK);
    EXPECT_FALSE(ListedPlugin().found);
    EXPECT_FALSE(ClassKeyIn(c.classesRoot));
    EXPECT_EQ(c.registration(false), S_OK) << "unregistering twice";
  }
}

}  // namespace
