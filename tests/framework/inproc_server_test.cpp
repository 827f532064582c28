// The in-process server over a class table: class objects, unloading, and registering the
// module's classes and type library.
#include "kit_test_support.h"

#include <marlin/ComPtr.h>
#include <marlin/RegKey.h>
#include <marlin/com/InprocServer.h>
#include <marlin/com/Module.h>

#include <gtest/gtest.h>

#include "KitTest_h.h"

namespace {

using kit_test::kProbeClsid;
using kit_test::PrivateClassesRoot;
using kit_test::Probe;
using kit_test::Text;
using marlin::ComPtr;
using marlin::com::ClassRegistration;
using marlin::com::CreateObject;
using marlin::com::InprocServer;
using marlin::com::Module;
using marlin::com::ServerClass;
using marlin::com::TypeLibrary;

// {C0F3A1D2-7E55-4B0C-8F3A-6A1B2C3D4E02}
constexpr CLSID kControlClsid = {
    0xc0f3a1d2, 0x7e55, 0x4b0c, {0x8f, 0x3a, 0x6a, 0x1b, 0x2c, 0x3d, 0x4e, 0x02}};

// Both rows build a Probe, so an object made through kControlClsid would still answer kProbeClsid
// from GetClassID. The second row alone asks for a threading model and a type library, and the
// registration test looks for those under the second class key.
constexpr ServerClass kClasses[] = {
    {{&kProbeClsid, L"Kit probe", L"Marlin.KitProbe.1", L"Marlin.KitProbe"}, &CreateObject<Probe>},
    {ClassRegistration{&kControlClsid, L"Kit control", L"Marlin.KitControl.1", L"Marlin.KitControl"}
         .WithThreadingModel(L"Apartment")
         .WithTypeLib(LIBID_MarlinKitTestLib, L"1.0"),
     &CreateObject<Probe>},
};

// With kEmbedded this server also registers the type library in the module; the one below handles
// its classes alone. The failure test needs the pair to tell a library error from a class key
// error.
constexpr InprocServer kServer(kClasses, TypeLibrary::kEmbedded);
constexpr InprocServer kServerWithoutLibrary(kClasses);

class InprocServerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without COM. TearDown
  // still runs after it.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // The test program is the module, with its own type library.
    Module::SetInstance(GetModuleHandleW(nullptr));
  }
  void TearDown() override {
    // The locals of the test body are gone by now, so S_FALSE here means that the test left a
    // factory, an object or a server lock behind.
    EXPECT_EQ(kServer.CanUnloadNow(), S_OK);
    CoUninitialize();
  }
};

TEST_F(InprocServerTest, GivesANewClassFactoryForEveryClassOfItsTable) {
  struct Case {
    const char* name;
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  };
  // The last row passes IID_IPersist as a class identifier because any GUID absent from the table
  // will do. The third row names a known class and fails later, at the interface.
  const Case cases[] = {
      {"a class's factory", &kControlClsid, &IID_IClassFactory, S_OK},
      {"its IUnknown", &kProbeClsid, &IID_IUnknown, S_OK},
      {"an interface factories lack", &kProbeClsid, &IID_IPersist, E_NOINTERFACE},
      {"a class not in the table", &IID_IPersist, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object;
    EXPECT_EQ(kServer.GetClassObject(*c.clsid, *c.iid, object.ReceiveVoid()), c.expected);
    // A refused request must leave no object: the first two rows expect a pointer, the last two
    // expect null.
    EXPECT_EQ(object.Get() != nullptr, c.expected == S_OK);
  }
  // The class and the interface are both valid here, so E_POINTER can come from the null out
  // pointer alone.
  EXPECT_EQ(kServer.GetClassObject(kProbeClsid, IID_IClassFactory, nullptr), E_POINTER);

  ComPtr<IClassFactory> first, second;
  ASSERT_EQ(kServer.GetClassObject(kProbeClsid, IID_IClassFactory, first.ReceiveVoid()), S_OK);
  ASSERT_EQ(kServer.GetClassObject(kProbeClsid, IID_IClassFactory, second.ReceiveVoid()), S_OK);
  // Both factories are still alive, so unequal addresses prove two objects. Had the first been
  // released earlier, the second could have reused its address.
  EXPECT_NE(first.Get(), second.Get());
  ComPtr<IPersist> probe;
  // IPersist is the interface that Probe adds itself, so getting it and reading kProbeClsid back
  // shows that the factory ran the creator from the table's row.
  ASSERT_EQ(first->CreateInstance(nullptr, IID_IPersist, probe.ReceiveVoid()), S_OK);
  CLSID clsid = {};
  EXPECT_EQ(probe->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kProbeClsid);
}

TEST_F(InprocServerTest, CanUnloadOnlyWhenNoFactoryObjectOrServerLockHoldsTheModule) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(kServer.GetClassObject(kProbeClsid, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  EXPECT_EQ(kServer.CanUnloadNow(), S_FALSE) << "a live factory";
  ComPtr<IUnknown> object;
  // From here three things hold the module: the factory, the object and the server lock. They are
  // dropped in that order, and the answer has to stay S_FALSE until the last one is gone.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.ReceiveVoid()), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(kServer.CanUnloadNow(), S_FALSE) << "a live object";
  object.Reset();
  EXPECT_EQ(kServer.CanUnloadNow(), S_FALSE) << "a server lock";
  // The factory that took the lock is already released, so a second one gives it back. This works
  // because the lock counts for the module, not for the factory it was taken through.
  ASSERT_EQ(kServer.GetClassObject(kProbeClsid, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  // The new factory holds the module as well, so it has to go before S_OK can be expected.
  factory.Reset();
  EXPECT_EQ(kServer.CanUnloadNow(), S_OK);
}

TEST_F(InprocServerTest, RegistersTheLibraryAndEveryClassWithTheModuleAsServerAndRemovesThem) {
  // Must exist before RegisterServer, since it redirects HKEY_CLASSES_ROOT; without it the test
  // would write to the real classes.
  const PrivateClassesRoot root;
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::string library = "TypeLib\\" + Text(LIBID_MarlinKitTestLib);
  const std::string classKeys[] = {"CLSID\\" + Text(kProbeClsid), "CLSID\\" + Text(kControlClsid)};
  const std::string progIds[] = {"Marlin.KitProbe", "Marlin.KitProbe.1", "Marlin.KitControl",
                                 "Marlin.KitControl.1"};

  ASSERT_EQ(kServer.RegisterServer(), S_OK);
  EXPECT_TRUE(root.Has(library));
  // The default value of InprocServer32 is the module's path. SetUp made the test program the
  // module, so that is the path of the running executable.
  for (const std::string& key : classKeys) EXPECT_EQ(root.Value(key + "\\InprocServer32"), program);
  EXPECT_EQ(root.Value(classKeys[1] + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(root.Value(classKeys[1] + "\\TypeLib"), Text(LIBID_MarlinKitTestLib));
  for (const std::string& progId : progIds) EXPECT_TRUE(root.Has(progId)) << progId;

  // The root outlives this call, so the checks below see what unregistering removed rather than
  // the cleanup of the root.
  ASSERT_EQ(kServer.UnregisterServer(), S_OK);
  EXPECT_FALSE(root.Has(library));
  for (const std::string& key : classKeys) EXPECT_FALSE(root.Has(key)) << key;
  for (const std::string& progId : progIds) EXPECT_FALSE(root.Has(progId)) << progId;
}

TEST_F(InprocServerTest, RegistrationReportsTheFirstFailure) {
  const PrivateClassesRoot root(PrivateClassesRoot::State::kDeleted);
  EXPECT_EQ(kServerWithoutLibrary.RegisterServer(), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
  EXPECT_EQ(kServerWithoutLibrary.UnregisterServer(), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
  // The code for a failed library registration is not fixed here; it is taken from a direct call
  // under the same deleted root. The server must then return that same code, which shows that it
  // stopped at the library.
  const HRESULT library = marlin::com::RegisterTypeLibrary(Module::Path());
  ASSERT_TRUE(FAILED(library));
  EXPECT_EQ(kServer.RegisterServer(), library) << "the library comes first";
}

// {C0F3A1D2-7E55-4B0C-8F3A-6A1B2C3D4E03}
constexpr GUID kKitCategory = {
    0xc0f3a1d2, 0x7e55, 0x4b0c, {0x8f, 0x3a, 0x6a, 0x1b, 0x2c, 0x3d, 0x4e, 0x03}};
constexpr marlin::com::Category kKitCategories[] = {{&kKitCategory, L"Kit test category"}};
// The control's identity again, with a category in place of the threading model, so that the
// install test can look below "Implemented Categories".
constexpr ServerClass kCategorisedClasses[] = {
    {ClassRegistration{&kControlClsid, L"Kit control", L"Marlin.KitControl.1", L"Marlin.KitControl"}
         .WithTypeLib(LIBID_MarlinKitTestLib, L"1.0")
         .WithCategories(kKitCategories),
     &CreateObject<Probe>},
};
constexpr InprocServer kCategorisedServer(kCategorisedClasses, TypeLibrary::kEmbedded);

// Whether `path` is a key below `root`.
bool HasKey(HKEY root, const std::string& path) {
  marlin::RegKey key;
  // Any failure to open, a missing key or a denied one, reads as absent.
  return key.Open(root, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// Installed for one user (DllInstall with "user"), without administrator rights: every key lands
// in the user's classes and none in the machine's, and uninstalling takes them all out again.
// Any other command line registers for every user, as DllRegisterServer does.
TEST_F(InprocServerTest, InstallingForTheUserWritesOnlyTheUsersClassesAndUninstallingRemovesThem) {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::string classKey = "CLSID\\" + Text(kControlClsid);
  const std::string keys[] = {classKey, "Marlin.KitControl", "Marlin.KitControl.1",
                              "TypeLib\\" + Text(LIBID_MarlinKitTestLib)};
  const std::string user = "Software\\Classes\\";

  // No PrivateClassesRoot is alive here, so this writes to the real classes of the current user
  // and the uninstall below has to take them out. "User" here and "user" there show that case does
  // not matter.
  ASSERT_EQ(kCategorisedServer.Install(true, L"User"), S_OK);
  for (const std::string& key : keys) {
    EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, user + key)) << key;
    EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, user + key)) << key;
  }
  marlin::RegKey server;
  ASSERT_EQ(
      server.Open(HKEY_CURRENT_USER, (user + classKey + "\\InprocServer32").c_str(), KEY_READ),
      ERROR_SUCCESS);
  char written[MAX_PATH] = {};
  EXPECT_TRUE(server.ReadText(nullptr, written, sizeof written));
  EXPECT_STREQ(written, program);
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER,
                     user + classKey + "\\Implemented Categories\\" + Text(kKitCategory)));

  ASSERT_EQ(kCategorisedServer.Install(false, L"user"), S_OK);
  for (const std::string& key : keys) EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, user + key)) << key;

  // Without "user", the classes of every user.
  {
    // Installing for every user goes through HKEY_CLASSES_ROOT, which this root redirects. The
    // checks on HKEY_CURRENT_USER name the real path and are not affected.
    const PrivateClassesRoot root;
    ASSERT_EQ(kCategorisedServer.Install(true, nullptr), S_OK);
    EXPECT_TRUE(root.Has(classKey));
    EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, user + classKey));
    // An empty command line counts as no "user", just as the null one did for installing.
    ASSERT_EQ(kCategorisedServer.Install(false, L""), S_OK);
    EXPECT_FALSE(root.Has(classKey));
  }
}

}  // namespace
