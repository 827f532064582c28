// Registration: exactly the keys a class description asks for below HKEY_CLASSES_ROOT, their
// removal with what others added below them, the registry's own failures, the type library
// embedded in a module, and component categories.
#include "kit_test_support.h"

#include <marlin/ComPtr.h>
#include <marlin/com/Module.h>
#include <marlin/com/Registration.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <comcat.h>

#include <string>
#include <thread>
#include <vector>

#include "KitTest_h.h"

namespace {

using kit_test::Entries;
using kit_test::PrivateClassesRoot;
using kit_test::Text;
using marlin::ComPtr;
using marlin::com::Category;
using marlin::com::ClassRegistration;
using marlin::com::RegisterClassKeys;
using marlin::com::RegisterImplementedCategories;
using marlin::com::RegisterTypeLibrary;
using marlin::com::UnregisterClassKeys;
using marlin::com::UnregisterTypeLibrary;

// {6D1E0C3A-1F2B-4C5D-9E8F-706152433425}
constexpr CLSID kClass = {
    0x6d1e0c3a, 0x1f2b, 0x4c5d, {0x9e, 0x8f, 0x70, 0x61, 0x52, 0x43, 0x34, 0x25}};
// {6D1E0C3A-1F2B-4C5D-9E8F-706152433426}
constexpr GUID kLibrary = {
    0x6d1e0c3a, 0x1f2b, 0x4c5d, {0x9e, 0x8f, 0x70, 0x61, 0x52, 0x43, 0x34, 0x26}};
// {6D1E0C3A-1F2B-4C5D-9E8F-706152433427}, {...28}
constexpr GUID kCategoryA = {
    0x6d1e0c3a, 0x1f2b, 0x4c5d, {0x9e, 0x8f, 0x70, 0x61, 0x52, 0x43, 0x34, 0x27}};
constexpr GUID kCategoryB = {
    0x6d1e0c3a, 0x1f2b, 0x4c5d, {0x9e, 0x8f, 0x70, 0x61, 0x52, 0x43, 0x34, 0x28}};

// A path with spaces, as servers below "Program Files" have.
constexpr wchar_t kServer[] = L"C:\\Program Files\\Marlin\\kit.dll";
const std::string kServerText = "C:\\Program Files\\Marlin\\kit.dll";
const std::string kKey = "CLSID\\{6D1E0C3A-1F2B-4C5D-9E8F-706152433425}";
const std::string kClassText = "{6D1E0C3A-1F2B-4C5D-9E8F-706152433425}";

constexpr ClassRegistration kPlain{&kClass, L"Kit test class", L"Marlin.KitTest.1",
                                   L"Marlin.KitTest"};

// What every class with both ProgIDs writes, and `serverKeys`.
Entries WithProgIds(const Entries& serverKeys) {
  Entries entries = {
      {"CLSID", "(no value)"},
      {kKey, "Kit test class"},
      {kKey + "\\ProgID", "Marlin.KitTest.1"},
      {kKey + "\\VersionIndependentProgID", "Marlin.KitTest"},
      {"Marlin.KitTest", "Kit test class"},
      {"Marlin.KitTest\\CLSID", kClassText},
      {"Marlin.KitTest\\CurVer", "Marlin.KitTest.1"},
      {"Marlin.KitTest.1", "Kit test class"},
      {"Marlin.KitTest.1\\CLSID", kClassText},
  };
  entries.insert(serverKeys.begin(), serverKeys.end());
  return entries;
}

struct KeysCase {
  const char* name;
  ClassRegistration registration;
  Entries expected;
};

const KeysCase kKeysCases[] = {
    {"in-process class", kPlain, WithProgIds({{kKey + "\\InprocServer32", kServerText}})},
    {"control", kPlain.WithThreadingModel(L"Apartment").AsControl(131473),
     WithProgIds({{kKey + "\\InprocServer32", kServerText},
                  {kKey + "\\InprocServer32|ThreadingModel", "Apartment"},
                  {kKey + "\\Control", ""},
                  {kKey + "\\MiscStatus", "131473"}})},
    {"local server", kPlain.AsLocalServer(),
     WithProgIds({{kKey + "\\LocalServer32", "\"" + kServerText + "\""}})},
    {"insertable, with type library and toolbox bitmap",
     kPlain.AsInsertable().WithTypeLib(kLibrary, L"1.0").WithToolboxBitmap(7),
     WithProgIds({{kKey + "\\InprocServer32", kServerText},
                  {kKey + "\\Insertable", ""},
                  {"Marlin.KitTest.1\\Insertable", ""},
                  {kKey + "\\TypeLib", Text(kLibrary)},
                  {kKey + "\\Version", "1.0"},
                  {kKey + "\\ToolboxBitmap32", kServerText + ", 7"}})},
    {"without ProgIDs",
     ClassRegistration{&kClass, L"Kit test class", nullptr, nullptr}.WithThreadingModel(L"Both"),
     {{"CLSID", "(no value)"},
      {kKey, "Kit test class"},
      {kKey + "\\InprocServer32", kServerText},
      {kKey + "\\InprocServer32|ThreadingModel", "Both"}}},
};

TEST(ClassKeys, AreExactlyTheOnesTheRegistrationDescribesAndStayTheSameWhenWrittenAgain) {
  for (const KeysCase& c : kKeysCases) {
    SCOPED_TRACE(c.name);
    const PrivateClassesRoot root;
    EXPECT_EQ(RegisterClassKeys(c.registration, kServer), S_OK);
    EXPECT_EQ(root.Contents(), c.expected);
    EXPECT_EQ(RegisterClassKeys(c.registration, kServer), S_OK);
    EXPECT_EQ(root.Contents(), c.expected);
  }
}

TEST(ClassKeys, UnregisteringRemovesTheClassTreesWithWhatOthersAddedAndNothingElse) {
  const PrivateClassesRoot root;
  const ClassRegistration full = kKeysCases[3].registration;
  ASSERT_EQ(RegisterClassKeys(full, kServer), S_OK);
  for (const std::string& key :
       {kKey + "\\Implemented Categories\\" + Text(kCategoryA),
        std::string("Marlin.KitTest\\Shell"), std::string("CLSID\\") + Text(kCategoryB),
        std::string("Marlin.Other")})
    ASSERT_EQ(RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, "other", 6),
              ERROR_SUCCESS);

  EXPECT_EQ(UnregisterClassKeys(full), S_OK);
  const Entries others = {
      {"CLSID", "(no value)"}, {"CLSID\\" + Text(kCategoryB), "other"}, {"Marlin.Other", "other"}};
  EXPECT_EQ(root.Contents(), others);
  EXPECT_EQ(UnregisterClassKeys(full), S_OK) << "what is not there is removed already";
}

TEST(ClassKeys, EveryKeyIsTriedAndTheFirstFailureIsTheResult) {
  const PrivateClassesRoot root;
  // Key names are at most 255 characters.
  const std::wstring tooLong(300, L'x');
  const ClassRegistration registration{&kClass, L"Kit test class", L"Marlin.KitTest.1",
                                       tooLong.c_str()};
  EXPECT_EQ(RegisterClassKeys(registration, kServer), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(root.Value(kKey), "Kit test class");
  EXPECT_EQ(root.Value("Marlin.KitTest.1\\CLSID"), kClassText) << "written after the failure";
}

TEST(ClassKeys, AClassesRootThatTakesNoKeysGivesTheRegistryError) {
  const PrivateClassesRoot root(PrivateClassesRoot::State::kDeleted);
  EXPECT_EQ(RegisterClassKeys(kPlain, kServer), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
  EXPECT_EQ(UnregisterClassKeys(kPlain), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
}

std::string Narrow(const std::wstring& text) {
  char narrow[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

TEST(TypeLibrary, TheLibraryEmbeddedInAModuleIsRegisteredAndUnregistered) {
  const PrivateClassesRoot root;
  marlin::com::Module::SetInstance(GetModuleHandleW(nullptr));
  const std::wstring program = marlin::com::Module::Path();
  const std::string library = "TypeLib\\" + Text(LIBID_MarlinKitTestLib);
  const std::string itsInterface = "Interface\\" + Text(IID_IKitTest);
  const char* platform = sizeof(void*) == 8 ? "win64" : "win32";

  ASSERT_EQ(RegisterTypeLibrary(program), S_OK);
  // Wine writes the path the module was loaded from, "\\?\" and all.
  EXPECT_THAT(root.Value(library + "\\1.0\\0\\" + platform), testing::EndsWith(Narrow(program)));
  EXPECT_TRUE(root.Has(itsInterface));
  ASSERT_EQ(UnregisterTypeLibrary(program), S_OK);
  EXPECT_FALSE(root.Has(library));
  EXPECT_FALSE(root.Has(itsInterface));
}

TEST(TypeLibrary, AModuleWithoutOneCannotRegisterOrUnregisterIt) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring modules[] = {L"C:\\nowhere\\missing.dll",
                                  std::wstring(system) + L"\\kernel32.dll"};
  const PrivateClassesRoot root;
  for (const std::wstring& module : modules) {
    SCOPED_TRACE(Narrow(module));
    EXPECT_EQ(RegisterTypeLibrary(module), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(UnregisterTypeLibrary(module), TYPE_E_CANTLOADLIBRARY);
  }
  EXPECT_EQ(root.Contents(), Entries());
}

// The system's category manager writes where it keeps categories, whatever this process's
// HKEY_CLASSES_ROOT is; the tests remove what it wrote.
class Categories : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    for (const std::string& key :
         {"CLSID\\" + kClassText, "Component Categories\\" + Text(kCategoryA),
          "Component Categories\\" + Text(kCategoryB)})
      RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    CoUninitialize();
  }

  // The second description is longer than a category description may be.
  const std::wstring longDescription_ = std::wstring(127, L'k') + std::wstring(73, L'x');
  const Category categories_[2] = {{&kCategoryA, L"Kit test category"},
                                   {&kCategoryB, longDescription_.c_str()}};
  const ClassRegistration registration_ = kPlain.WithCategories(categories_);
};

TEST_F(Categories, EachIsCreatedAndTheClassRegisteredAsImplementingIt) {
  EXPECT_EQ(RegisterImplementedCategories(registration_), std::vector<HRESULT>({S_OK, S_OK}));

  // Descriptions are kept by locale, 1033 written "409".
  const std::string expected[] = {"Kit test category", std::string(127, 'k')};
  for (int i = 0; i < 2; ++i) {
    char description[512] = {};
    DWORD size = sizeof description;
    const std::string key = "Component Categories\\" + Text(*categories_[i].id);
    EXPECT_EQ(RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), "409", RRF_RT_REG_SZ, nullptr,
                           description, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(description, expected[i]);
  }
  ComPtr<ICatInformation> information;
  ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ICatInformation, information.ReceiveVoid()),
            S_OK);
  CATID implemented[] = {kCategoryA, kCategoryB};
  EXPECT_EQ(information->IsClassOfCategories(kClass, 2, implemented, 0, nullptr), S_OK);
}

TEST_F(Categories, EveryCategoryReportsItsFailure) {
  // A thread without COM cannot reach the category manager.
  std::vector<HRESULT> results;
  std::thread([&] { results = RegisterImplementedCategories(registration_); }).join();
  EXPECT_EQ(results, std::vector<HRESULT>({CO_E_NOTINITIALIZED, CO_E_NOTINITIALIZED}));
  EXPECT_EQ(RegisterImplementedCategories(kPlain), std::vector<HRESULT>()) << "none asked for";
}

}  // namespace
