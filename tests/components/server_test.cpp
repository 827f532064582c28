// The capture components' server: classes registered into the test prefix and created by ProgID,
// class factories, aggregation, unloading, and self-registration.
#include <marlin/ProgId.h>

#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

namespace {

using marlin::ComPtr;

// One row of expectations per class, shared by the parameterized tests and the registration test,
// so a class added to the table is covered by all of them. The ids are held as pointers to the
// global GUID constants and must not be null, since the tests dereference them.
struct ServerClass {
  const char* progId;
  const char* versionIndependentProgId;
  const CLSID* clsid;
  // An interface the class must answer besides IUnknown. It is requested directly at creation, and
  // again through the inner unknown when the object is aggregated.
  const IID* anInterface;
  // Must match the server's registered text exactly: it is compared with the default value of the
  // CLSID key and of both ProgID keys.
  const char* description;
};

// Every class the server offers.
const ServerClass kClasses[] = {
    {"Vekara.VekDefaultWinSettings.1", "Vekara.VekDefaultWinSettings", &CLSID_VekDefaultWinSettings,
     &IID_IVekWinSettingsEdit, "Vekara default signature window settings"},
    {"Vekara.VekDefaultWinFileSettings.1", "Vekara.VekDefaultWinFileSettings",
     &CLSID_VekDefaultWinFileSettings, &IID_IVekFileSettingsEdit,
     "Vekara default signature window file settings"},
    {"Vekara.VekVecImage.1", "Vekara.VekVecImage", &CLSID_VekVecImage, &IID_IVekVecImage,
     "Vekara vectorial image object"},
    {"Vekara.VekStaticImage.1", "Vekara.VekStaticImage", &CLSID_VekStaticImage,
     &IID_IVekStaticImage, "Vekara static image object"},
    {"Vekara.VekRegistryManager.2", "Vekara.VekRegistryManager", &CLSID_VekRegistryManager,
     &IID_IVekRegistryManager, "Vekara Plugin Manager for Registry"},
    {"Vekara.VekFileWindow.1", "Vekara.VekFileWindow", &CLSID_VekFileWindow, &IID_IVekSigWindow,
     "Vekara signature window for file images"},
    {"Vekara.VekMouseWindow.1", "Vekara.VekMouseWindow", &CLSID_VekMouseWindow,
     &IID_IVekCaptureWindow, "Vekara signature window for mice"},
    {"Vekara.VekStaticWindow.1", "Vekara.VekStaticWindow", &CLSID_VekStaticWindow,
     &IID_IVekSigWindow, "Vekara signature window for in-memory images"},
    {"Vekara.VekTabletWindow.1", "Vekara.VekTabletWindow", &CLSID_VekTabletWindow,
     &IID_IVekCaptureWindow, "Vekara signature window for tablet devices"},
};

// Only the recording windows can be cleared.
TEST(SignatureWindows, OnlyRecordingWindowsAnswerIVekCaptureWindow) {
  // SUCCEEDED also accepts S_FALSE, which COM returns when the thread is already initialized. That
  // result needs a matching CoUninitialize too, so the call at the end is right in both cases.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  struct Case {
    const CLSID* clsid;
    HRESULT expected;
  };
  for (const Case& c :
       {Case{&CLSID_VekMouseWindow, S_OK}, Case{&CLSID_VekTabletWindow, S_OK},
        Case{&CLSID_VekFileWindow, E_NOINTERFACE}, Case{&CLSID_VekStaticWindow, E_NOINTERFACE}}) {
    // Declared inside the loop so that both pointers release their objects at the end of each
    // pass, before CoUninitialize closes the apartment they live in.
    ComPtr<IVekSigWindow> window;
    ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVekSigWindow,
                               window.ReceiveVoid()),
              S_OK);
    // All four classes answer IVekSigWindow above. Only this second query tells recorders from
    // viewers: S_OK for the mouse and tablet windows, E_NOINTERFACE for the file and static ones.
    ComPtr<IVekCaptureWindow> capture;
    EXPECT_EQ(window->QueryInterface(IID_IVekCaptureWindow, capture.ReceiveVoid()), c.expected);
  }
  CoUninitialize();
}

// Gives each test its own single-threaded apartment. Smart pointers local to a test body are gone
// before TearDown runs, so no interface is released after CoUninitialize. A derived fixture that
// keeps interface pointers as members would have to reset them before calling this TearDown.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
};

class EveryClass : public ComTest, public ::testing::WithParamInterface<ServerClass> {};

TEST_P(EveryClass, IsCreatedByItsProgIds) {
  const ServerClass& c = GetParam();
  // Both spellings must lead to the same class, for example "Vekara.VekVecImage.1" and
  // "Vekara.VekVecImage". The name is streamed into the assertion because the test parameter alone
  // does not say which of the two failed.
  for (const char* progId : {c.progId, c.versionIndependentProgId}) {
    // An IUnknown pointer can hold whichever interface the row names, because every COM interface
    // begins with the three IUnknown methods.
    ComPtr<IUnknown> object;
    ASSERT_EQ(marlin::CreateFromProgIdA(progId, nullptr, CLSCTX_INPROC_SERVER, *c.anInterface,
                                     object.ReceiveVoid()),
              S_OK)
        << progId;
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, unknown.ReceiveVoid()), S_OK);
    // A class object and its instances are separate things, so an instance must refuse
    // IClassFactory. The refusal must also leave the out pointer null, as COM requires, or a
    // caller could release garbage.
    ComPtr<IUnknown> none;
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, none.ReceiveVoid()), E_NOINTERFACE);
    EXPECT_EQ(none.Get(), nullptr);
  }
}

// An outer object that counts the references its aggregated inner object sends it.
class Outer final : public IUnknown {
 public:
  // Refuses every interface, so a reference counted here can only come from the inner object's
  // AddRef calls and not from a query on the outer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts and never deletes, because the object lives on the test's stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Starts at 1 for the test's own reference. The aggregation checks measure their changes from
  // that value.
  ULONG refs = 1;
};

TEST_P(EveryClass, CanBeAggregatedOnlyThroughIUnknown) {
  const ServerClass& c = GetParam();
  Outer outer;
  ComPtr<IUnknown> wrong;
  // An aggregating caller must ask for IUnknown, since that is the one interface through which it
  // can control the inner object's lifetime. Asking for the row's own interface together with an
  // outer object has to fail.
  EXPECT_EQ(
      CoCreateInstance(*c.clsid, &outer, CLSCTX_INPROC_SERVER, *c.anInterface, wrong.ReceiveVoid()),
      CLASS_E_NOAGGREGATION);

  // Raw pointers are used from here on so that each AddRef and Release is written out and the
  // counts can be checked after each step.
  IUnknown* inner = nullptr;
  ASSERT_EQ(CoCreateInstance(*c.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&inner)),
            S_OK);
  ASSERT_NE(inner, nullptr);
  // The inner unknown hands out interfaces whose references count on the outer object.
  IUnknown* itf = nullptr;
  // The query goes to the inner unknown but the reference lands on the outer: its count goes from
  // 1 to 2, then to 3 with the AddRef, and back to 1 after two releases. Those two releases give
  // back the query's reference and the explicit one.
  ASSERT_EQ(inner->QueryInterface(*c.anInterface, reinterpret_cast<void**>(&itf)), S_OK);
  EXPECT_EQ(outer.refs, 2u);
  itf->AddRef();
  EXPECT_EQ(outer.refs, 3u);
  itf->Release();
  itf->Release();
  EXPECT_EQ(outer.refs, 1u);
  IUnknown* again = nullptr;
  // Unlike the other interfaces, the inner unknown keeps a count of its own. This query raises
  // that count from 1 to 2 and leaves the outer at 1. Releasing again and then inner brings it to
  // 0, which destroys the inner object.
  ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, inner) << "IUnknown of the inner object is its own";
  EXPECT_EQ(outer.refs, 1u);
  again->Release();
  EXPECT_EQ(inner->Release(), 0u);
}

// Test names may hold only letters, digits and underscores, so the part up to and including the
// dot is dropped: "Vekara.VekMouseWindow" becomes "VekMouseWindow". The version-independent ProgID
// is used because the other one has a second dot.
INSTANTIATE_TEST_SUITE_P(Server, EveryClass, ::testing::ValuesIn(kClasses), [](const auto& info) {
  std::string name = info.param.versionIndependentProgId;
  return name.substr(name.find('.') + 1);
});

// Any failure code will do, as the point is only that an unregistered name does not produce an
// object.
TEST_F(ComTest, UnknownProgIdAndClass) {
  ComPtr<IUnknown> object;
  EXPECT_TRUE(FAILED(marlin::CreateFromProgIdA("Vekara.NoSuchThing.1", nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IUnknown, object.ReceiveVoid())));
}

// The entry points, through the library itself.
class ServerModule : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    module_ = LoadLibraryA("marlincom.dll");
    ASSERT_NE(module_, nullptr);
    // The detour through void (*)() keeps compilers from warning about a cast between unrelated
    // function types. decltype takes the target type from the member, so the signature is written
    // in one place only.
    getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<decltype(canUnloadNow_)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllCanUnloadNow")));
    registerServer_ = reinterpret_cast<decltype(registerServer_)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllRegisterServer")));
    unregisterServer_ = reinterpret_cast<decltype(unregisterServer_)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "DllUnregisterServer")));
    // A fatal failure in SetUp keeps the test body from running, so the tests can call all four
    // pointers without checking them.
    ASSERT_TRUE(getClassObject_ && canUnloadNow_ && registerServer_ && unregisterServer_);
  }
  void TearDown() override {
    FreeLibrary(module_);
    ComTest::TearDown();
  }

  HMODULE module_ = nullptr;
  HRESULT(STDAPICALLTYPE* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow_)() = nullptr;
  HRESULT(STDAPICALLTYPE* registerServer_)() = nullptr;
  HRESULT(STDAPICALLTYPE* unregisterServer_)() = nullptr;
};

// Follows the module's unload state through factories, objects and locks. The first check needs a
// module with nothing alive, so a reference leaked into it earlier in the same process would show
// up here.
TEST_F(ServerModule, ClassFactoriesAndUnloading) {
  EXPECT_EQ(canUnloadNow_(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject_(CLSID_VekDefaultWinSettings, IID_IClassFactory, factory.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "a live factory";
  ComPtr<IClassFactory> second;
  ASSERT_EQ(getClassObject_(CLSID_VekDefaultWinSettings, IID_IClassFactory, second.ReceiveVoid()),
            S_OK);
  EXPECT_NE(second.Get(), factory.Get()) << "a new factory on every call";
  // Dropped now so that later only the lock can keep the module busy.
  second.Reset();

  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_INVALIDARG);
  ComPtr<IUnknown> object;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, object.ReceiveVoid()),
            E_NOINTERFACE);
  EXPECT_EQ(object.Get(), nullptr);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVekWinSettings, object.ReceiveVoid()), S_OK);

  // With the lock held, the factory and the object are both released, which leaves the lock as the
  // one reason for S_FALSE.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  object.Reset();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "an unbalanced LockServer";
  // The unlock comes from a different factory than the lock did, which shows that the lock count
  // belongs to the module and outlives the factory that raised it. This factory must go as well
  // before S_OK can be expected.
  ASSERT_EQ(getClassObject_(CLSID_VekDefaultWinSettings, IID_IClassFactory, factory.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  EXPECT_EQ(canUnloadNow_(), S_OK);

  // An interface id serves as a class id that the server does not know. The next call reverses the
  // case: the class is known, but its factory does not offer the requested interface.
  EXPECT_EQ(getClassObject_(IID_IUnknown, IID_IClassFactory, factory.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(
      getClassObject_(CLSID_VekDefaultWinSettings, IID_IVekWinSettings, factory.ReceiveVoid()),
      E_NOINTERFACE);
}

// Registration runs against a private copy of HKEY_CLASSES_ROOT, so it cannot disturb the classes
// the other tests use.
class Registration : public ServerModule {
 protected:
  // The base class loads the library first, then HKEY_CLASSES_ROOT is redirected to the private
  // key. The redirection applies to the whole process, so it must not outlast the test.
  void SetUp() override {
    ServerModule::SetUp();
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\MarlinTests\\Classes", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &root_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, root_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The redirection is undone before its target key is closed and deleted. Deleting the parent
    // key removes the registered entries too, so the next test starts from an empty tree.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(root_);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\MarlinTests");
    ServerModule::TearDown();
  }

  // Reads the default value of a key below the private root. Any failure gives "<missing>", which
  // no expected value equals, so an absent key shows up as a readable mismatch.
  std::string Value(const std::string& path) {
    char value[600] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(root_, path.c_str(), value, &size) != ERROR_SUCCESS) return "<missing>";
    return value;
  }

  bool Exists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // Gives the braced form used in registry paths. It takes 38 characters and a terminator, so 40
  // is enough, and it is plain ASCII, so the narrowing loses nothing.
  static std::string Text(const CLSID& clsid) {
    wchar_t wide[40];
    StringFromGUID2(clsid, wide, 40);
    char text[40];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
  }

  HKEY root_ = nullptr;
};

TEST_F(Registration, WritesTheKeysOfEveryClassAndRemovesThemWithWhatOthersAdded) {
  char path[MAX_PATH];
  // The server has to register its own full path, so the expected value is asked from the loaded
  // module and not written down.
  GetModuleFileNameA(module_, path, sizeof path);
  ASSERT_EQ(registerServer_(), S_OK);
  ASSERT_EQ(registerServer_(), S_OK) << "twice leaves the same keys";
  for (const ServerClass& c : kClasses) {
    const std::string clsid = Text(*c.clsid);
    const std::string key = "CLSID\\" + clsid;
    EXPECT_EQ(Value(key), c.description);
    EXPECT_EQ(Value(key + "\\InprocServer32"), path);
    EXPECT_EQ(Value(key + "\\ProgID"), c.progId);
    EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), c.versionIndependentProgId);
    EXPECT_EQ(Value(c.versionIndependentProgId), c.description);
    EXPECT_EQ(Value(std::string(c.versionIndependentProgId) + "\\CLSID"), clsid);
    EXPECT_EQ(Value(std::string(c.versionIndependentProgId) + "\\CurVer"), c.progId);
    EXPECT_EQ(Value(c.progId), c.description);
    EXPECT_EQ(Value(std::string(c.progId) + "\\CLSID"), clsid);
    // Somebody else adds keys below them.
    HKEY extra = nullptr;
    // RegCreateKeyEx creates the missing levels in between as well. A key with subkeys cannot be
    // removed by a plain RegDeleteKey, so unregistering passes only if it deletes whole trees,
    // including keys it did not write.
    ASSERT_EQ(RegCreateKeyExA(root_, (key + "\\Implemented Categories\\{0}").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &extra, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(extra);
  }

  ASSERT_EQ(unregisterServer_(), S_OK);
  for (const ServerClass& c : kClasses) {
    EXPECT_FALSE(Exists("CLSID\\" + Text(*c.clsid))) << c.progId;
    EXPECT_FALSE(Exists(c.versionIndependentProgId));
    EXPECT_FALSE(Exists(c.progId));
  }
  EXPECT_TRUE(Exists("CLSID")) << "only the classes' own trees are removed";
}

}  // namespace
