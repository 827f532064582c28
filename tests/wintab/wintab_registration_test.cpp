// MarlinWintab.dll's registration: the class and the plug-in entry the plug-in manager lists, for
// every user and for the installing user alone, and both removed again.
#include "PluginDll.h"

#include <VekComponents.h>
#include <WintabPlugin.h>
#include <marlin/ComPtr.h>
#include <marlin/RegKey.h>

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
      manager->GetCategoryEnum(kVekInputCategory, plugins.Receive()) != S_OK)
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

std::string ClsidText() {
  wchar_t clsid[39] = {};
  StringFromGUID2(CLSID_WintabInputDevice, clsid, 39);
  std::string text;
  for (const wchar_t* c = clsid; *c; ++c) text.push_back(static_cast<char>(*c));
  return text;
}

bool KeyIn(HKEY root, const std::string& path) {
  marlin::RegKey key;
  return key.Open(root, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

bool ClassKeyIn(HKEY root) {
  return KeyIn(root, "Software\\Classes\\CLSID\\" + ClsidText() + "\\InprocServer32");
}

bool PluginEntryIn(HKEY root) {
  return KeyIn(root, std::string(kVekPluginTree) + "Input\\" + ClsidText());
}

// Wine's COM reads classes from HKEY_LOCAL_MACHINE\Software\Classes alone, where Windows merges
// in the user's own: for its lifetime, the user's class key of the plug-in is mirrored there, so
// that a plug-in registered for one user can be created here as it is on Windows.
class MachineCopyOfUserClass {
 public:
  MachineCopyOfUserClass() : path_("Software\\Classes\\CLSID\\" + ClsidText()) {
    marlin::RegKey from, to;
    copied_ = from.Open(HKEY_CURRENT_USER, path_.c_str(), KEY_READ) == ERROR_SUCCESS &&
              to.Create(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_ALL_ACCESS) == ERROR_SUCCESS &&
              RegCopyTreeA(from.Get(), nullptr, to.Get()) == ERROR_SUCCESS;
  }
  ~MachineCopyOfUserClass() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str()); }
  MachineCopyOfUserClass(const MachineCopyOfUserClass&) = delete;
  MachineCopyOfUserClass& operator=(const MachineCopyOfUserClass&) = delete;

  bool Copied() const { return copied_; }

 private:
  std::string path_;
  bool copied_ = false;
};

// The manager creates the listed plug-in as the wizard does.
HRESULT CreateListedPlugin() {
  ComPtr<IVekRegistryManager> manager;
  HRESULT hr = CoCreateInstance(CLSID_VekRegistryManager, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IVekRegistryManager, manager.ReceiveVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IVekInputDevice> device;
  return manager->CreatePlugin(kVekInputCategory, CLSID_WintabInputDevice, IID_IVekInputDevice,
                               device.ReceiveVoid());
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
    HKEY root;   // whose Software\Classes gets the class, and whose tree the entry
    HKEY other;  // the hive left alone
  } cases[] = {
      {"every user", [this](bool on) { return dll_.Register(on); }, HKEY_LOCAL_MACHINE,
       HKEY_CURRENT_USER},
      {"the installing user", [this](bool on) { return dll_.InstallForUser(on); },
       HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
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
    EXPECT_TRUE(ClassKeyIn(c.root));
    EXPECT_TRUE(PluginEntryIn(c.root));
    EXPECT_FALSE(PluginEntryIn(c.other));
    if (c.root == HKEY_CURRENT_USER) {
      const MachineCopyOfUserClass mirror;
      ASSERT_TRUE(mirror.Copied());
      EXPECT_EQ(CreateListedPlugin(), S_OK);
    } else {
      EXPECT_EQ(CreateListedPlugin(), S_OK);
    }

    ASSERT_EQ(c.registration(false), S_OK);
    EXPECT_FALSE(ListedPlugin().found);
    EXPECT_FALSE(ClassKeyIn(c.root));
    EXPECT_FALSE(PluginEntryIn(c.root));
    EXPECT_EQ(c.registration(false), S_OK) << "unregistering twice";
  }
}

}  // namespace
