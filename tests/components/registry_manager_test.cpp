// VekRegistryManager through COM, against real keys of the test prefix: every test writes its own
// category below the product's tree (machine and user hives) and deletes it at the end.
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/com/ClassFactory.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using marlin::ComPtr;

// REG_NONE is 0 and therefore a real registry type, so the marker sits at the far end of the DWORD
// range instead. Raw reports it for a missing value, which keeps that case apart from an empty
// value of a known type.
constexpr DWORD kNoValue = 0xFFFFFFFF;  // "no value of this kind" in the tables below

// Test classes that this process registers itself.
constexpr CLSID kInitPlugin = {
    0x3f0e6a51, 0x9a7c, 0x4d0e, {0x8a, 0x11, 0x52, 0x6b, 0x0c, 0x7e, 0x91, 0x01}};
// Registered with hasInit false: the object can be created, but its QueryInterface refuses
// IVekPluginInit.
constexpr CLSID kNoInitPlugin = {
    0x3f0e6a51, 0x9a7c, 0x4d0e, {0x8a, 0x11, 0x52, 0x6b, 0x0c, 0x7e, 0x91, 0x02}};
// Registered with E_ACCESSDENIED as the answer of Initialize, a code distinctive enough to show
// that CreatePlugin hands the plug-in's own failure through.
constexpr CLSID kFailingPlugin = {
    0x3f0e6a51, 0x9a7c, 0x4d0e, {0x8a, 0x11, 0x52, 0x6b, 0x0c, 0x7e, 0x91, 0x03}};
// Listed in the registry only.
constexpr CLSID kListedA = {
    0x5b2d8c40, 0x1e6f, 0x4a93, {0xb7, 0x20, 0x9c, 0x4e, 0x33, 0x15, 0xa0, 0x0a}};
// SetUp registers no class object for the kListed identifiers, so they can be enumerated, while
// creating kListedA ends in REGDB_E_CLASSNOTREG.
constexpr CLSID kListedB = {
    0x5b2d8c40, 0x1e6f, 0x4a93, {0xb7, 0x20, 0x9c, 0x4e, 0x33, 0x15, 0xa0, 0x0b}};
constexpr CLSID kListedC = {
    0x5b2d8c40, 0x1e6f, 0x4a93, {0xb7, 0x20, 0x9c, 0x4e, 0x33, 0x15, 0xa0, 0x0c}};
constexpr CLSID kListedD = {
    0x5b2d8c40, 0x1e6f, 0x4a93, {0xb7, 0x20, 0x9c, 0x4e, 0x33, 0x15, 0xa0, 0x0d}};

// The registry form is 38 characters with braces and hyphens, 39 with the terminator, so the
// buffer of 40 holds it. The text is pure ASCII, which is why copying each wide character into a
// char loses nothing. The same text serves as subkey name and as map key in the expectations.
std::string ClsidText(const CLSID& clsid) {
  WCHAR wide[40];
  StringFromGUID2(clsid, wide, 40);
  return std::string(wide, wide + lstrlenW(wide));
}

// Adds no terminator and keeps embedded nulls, unlike Sz, so a test can store a string value whose
// last character is not a null.
std::vector<BYTE> Bytes(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

// The + 1 takes the terminator along, as REG_SZ data normally has it: "mine" becomes 5 bytes.
std::vector<BYTE> Sz(const char* text) {
  return std::vector<BYTE>(text, text + std::strlen(text) + 1);
}

// Lowest byte first, the layout of a REG_DWORD on Windows: 0x01020304 becomes 4, 3, 2, 1.
std::vector<BYTE> U32(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
          static_cast<BYTE>(v >> 24)};
}

// An "Assoc" name table: count, identifiers, then the names as given (terminators included by
// the caller, so a test can leave the last one out).
std::vector<BYTE> Assoc(DWORD count, const std::vector<DWORD>& ids, const std::string& names) {
  // The count is written as given and not taken from ids.size(), so a table can claim more than it
  // holds. A regular one, Assoc(1, {1}, "Text\0"), has 4 + 4 + 5 = 13 bytes.
  std::vector<BYTE> out = U32(count);
  for (DWORD id : ids) {
    const auto bytes = U32(id);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.insert(out.end(), names.begin(), names.end());
  return out;
}

// Owns one registry handle and closes it on scope exit, including the early return that a failed
// ASSERT makes. Copying is disabled because two owners would close the same handle twice.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // For one use per object: the address is handed out without closing a handle already held, so a
  // second open through the same Key would lose the first handle.
  HKEY* Receive() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Creates missing keys along the path and overwrites an existing value together with its type. The
// ASSERT macros need a void function and leave only this helper, so after a failed write the
// calling test goes on with a recorded failure.
void Put(HKEY root, const std::string& path, const char* name, DWORD type,
         const std::vector<BYTE>& data) {
  Key key;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.Receive(), nullptr),
            ERROR_SUCCESS)
      << path;
  // A null name means "just the key", which is how the tests make an empty category or an empty
  // user key.
  if (!name) return;
  // Empty data is passed as a null pointer with size 0, which stores a value of length zero; the
  // value still exists and has a type.
  ASSERT_EQ(RegSetValueExA(key.Get(), name, 0, type, data.empty() ? nullptr : data.data(),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS)
      << name;
}

// The raw value, or an empty vector with type kNoValue when it (or its key) is missing.
std::vector<BYTE> Raw(HKEY root, const std::string& path, const char* name, DWORD* type) {
  *type = kNoValue;
  Key key;
  // Opens and never creates, so looking at a key cannot bring into being what the test then
  // expects to be absent.
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return {};
  DWORD size = 0;
  // The first query fetches type and size, the second the bytes into a buffer of just that size.
  // An existing value of length zero also gives an empty vector, but with its real type, so
  // callers that care must look at the type.
  if (RegQueryValueExA(key.Get(), name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
    *type = kNoValue;
    return {};
  }
  std::vector<BYTE> data(size);
  RegQueryValueExA(key.Get(), name, nullptr, nullptr, data.data(), &size);
  return data;
}

// Any failure to open counts as "does not exist", access denied included.
bool KeyExists(HKEY root, const std::string& path) {
  Key key;
  return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

// Widens character by character, which is right for ASCII text such as the category names built in
// SetUp.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A null string becomes visible text, so a record with a missing name fails its comparison with a
// readable message instead of ending the process.
std::string Narrow(LPCWSTR text) {
  return text ? std::string(text, text + lstrlenW(text)) : std::string("(null)");
}

// The strings belong to the caller and come from the COM task allocator. CoTaskMemFree accepts
// null and the record is cleared afterwards, so calling this for a record that Next left unfilled,
// or a second time, does no harm.
void FreeInfo(VekPluginInfo* info) {
  CoTaskMemFree(info->Name);
  CoTaskMemFree(info->Maker);
  CoTaskMemFree(info->FullName);
  *info = VekPluginInfo{};
}

// --- plug-ins registered by this process

LONG g_livePlugins = 0;

// A plug-in that keeps its store; without `hasInit` it does not answer IVekPluginInit.
class TestPlugin final : public IVekPluginInit {
 public:
  // The live count goes up here and down in the destructor. Tests compare it with 0 to find a
  // plug-in that someone forgot to release.
  TestPlugin(bool hasInit, HRESULT initResult) : hasInit_(hasInit), initResult_(initResult) {
    InterlockedIncrement(&g_livePlugins);
  }
  ~TestPlugin() { InterlockedDecrement(&g_livePlugins); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered even without hasInit. Creation of such a plug-in therefore succeeds,
    // and the E_NOINTERFACE that a test sees comes from the later request for IVekPluginInit.
    if (iid == IID_IUnknown || (hasInit_ && iid == IID_IVekPluginInit)) {
      *out = static_cast<IVekPluginInit*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object, and refs_ with it, may be gone by the
    // time the return value is formed.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // The store is kept before the configured result is returned, so a plug-in whose initialisation
  // fails holds one as well and gives it up only in its destructor. The call counter lets a test
  // demand exactly one initialisation.
  HRESULT STDMETHODCALLTYPE Initialize(IVekPropertyStore* store) override {
    ++initializeCalls_;
    store_ = ComPtr<IVekPropertyStore>::Share(store);
    return initResult_;
  }

  IVekPropertyStore* Store() const { return store_.Get(); }
  int InitializeCalls() const { return initializeCalls_; }

 private:
  // Starts at 1, the reference of whoever called new; PluginCreator puts it straight into a
  // ComPtr.
  LONG refs_ = 1;
  bool hasInit_;
  HRESULT initResult_;
  int initializeCalls_ = 0;
  ComPtr<IVekPropertyStore> store_;
};

// Gives each test its own category, a manager created through COM and three registered plug-in
// classes. A test first fills the registry with Put or Describe, then opens an enumerator or a
// store, because both are bound to the keys as they find them on opening.
class RegistryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_FALSE, "already initialised on this thread", is accepted too; it also counts as a success
    // that CoUninitialize has to balance.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Static because the framework builds a new fixture object for each test; a member would start
    // again at 0. Together with the process identifier it keeps tests of one run, and runs side by
    // side, out of each other's keys.
    static int serial = 0;
    category_ =
        "TestRegistry-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    base_ = "Software\\Lumeda\\TOOLKIT\\" + category_;
    wideCategory_ = Wide(category_);
    // Goes through the registered in-process server, so the tests need the component to be
    // registered on the machine.
    ASSERT_EQ(CoCreateInstance(CLSID_VekRegistryManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekRegistryManager, manager_.ReceiveVoid()),
              S_OK);
    // Three parallel arrays, one column per class: identifier, whether IVekPluginInit is answered,
    // and what Initialize returns. A new plug-in class needs an entry in each, and the loop bound
    // has to follow.
    const CLSID* ids[3] = {&kInitPlugin, &kNoInitPlugin, &kFailingPlugin};
    const bool hasInit[3] = {true, false, true};
    const HRESULT initResult[3] = {S_OK, S_OK, E_ACCESSDENIED};
    for (int i = 0; i < 3; ++i) {
      classes_.emplace_back(*ids[i], PluginCreator(hasInit[i], initResult[i]),
                            CLSCTX_INPROC_SERVER);
      ASSERT_EQ(classes_.back().Result(), S_OK);
    }
  }

  void TearDown() override {
    // Registrations and manager go first, while COM is still initialised on this thread;
    // CoUninitialize has to stay last.
    classes_.clear();
    manager_.Reset();
    // The results of both deletions are ignored since many tests write to one hive only. The
    // checks that follow look at what matters, that neither key is left.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, base_.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, base_));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, base_));
    // The test body has returned by now, so its local pointers are gone and a count above 0 means
    // a reference was leaked.
    EXPECT_EQ(g_livePlugins, 0) << "every plug-in object was released";
    CoUninitialize();
  }

  std::string PluginPath(const CLSID& clsid) const { return base_ + "\\" + ClsidText(clsid); }

  // A plug-in subkey with its three describing strings, for every user or (HKEY_CURRENT_USER)
  // for this user alone.
  void Describe(const std::string& subkey, const char* name, HKEY hive = HKEY_LOCAL_MACHINE) {
    // Writes no version, so a plug-in described this way is reported as 1.0.0 unless the test adds
    // the version values itself.
    const std::string path = base_ + "\\" + subkey;
    Put(hive, path, "Name", REG_SZ, Sz(name));
    Put(hive, path, "Maker", REG_SZ, Sz("Maker of " + std::string(name)));
    Put(hive, path, "FullName", REG_SZ, Sz("Full " + std::string(name)));
  }
  // Hides the free function of the same name inside the fixture, hence the :: in the call.
  // Literals convert to std::string on the way, and text after an embedded null is dropped by
  // c_str().
  static std::vector<BYTE> Sz(const std::string& text) { return ::Sz(text.c_str()); }

  ComPtr<IVekEnumPlugins> Enumerator() {
    ComPtr<IVekEnumPlugins> plugins;
    // A failure here is recorded but does not stop the test, so callers check the returned pointer
    // before using it.
    EXPECT_EQ(manager_->GetCategoryEnum(wideCategory_.c_str(), plugins.Receive()), S_OK);
    return plugins;
  }

  // Every record left from the position, by CLSID text, as "name|maker|full|major.minor.patch".
  static std::map<std::string, std::string> Drain(IVekEnumPlugins* plugins, ULONG* total) {
    std::map<std::string, std::string> out;
    *total = 0;
    // A single call with room for 16 records, more than any category of these tests holds. The
    // result is not looked at, as a short read gives S_FALSE anyway; the count in `fetched`
    // decides.
    VekPluginInfo records[16] = {};
    ULONG fetched = 16;
    plugins->Next(16, records, &fetched);
    // The second condition keeps the loop inside the array even if the count comes back larger
    // than what was asked for.
    for (ULONG i = 0; i < fetched && i < 16; ++i) {
      // Two records with the same CLSID would fall together in the map, while `total` still counts
      // both. Tests that must rule out duplicates therefore compare the total as well.
      out[ClsidText(records[i].clsid)] = Narrow(records[i].Name) + "|" + Narrow(records[i].Maker) +
                                         "|" + Narrow(records[i].FullName) + "|" +
                                         std::to_string(records[i].VersionMajor) + "." +
                                         std::to_string(records[i].VersionMinor) + "." +
                                         std::to_string(records[i].VersionPatchLevel);
      FreeInfo(&records[i]);
    }
    *total = fetched;
    return out;
  }

  // Creates the test plug-in on the key of `clsid` (kInitPlugin) and hands out its store.
  ComPtr<IVekPropertyStore> OpenStore(HRESULT expected = S_OK) {
    // This reference ends with the function. The store outlives the plug-in through the pointer
    // that is returned.
    ComPtr<IVekPluginInit> plugin;
    EXPECT_EQ(manager_->CreatePlugin(wideCategory_.c_str(), kInitPlugin, IID_IVekPluginInit,
                                     plugin.ReceiveVoid()),
              expected);
    // Reached with an empty pointer when creation failed, whether or not the failure was expected;
    // the caller gets an empty store.
    if (!plugin) return {};
    // The downcast holds because the class is registered by this very process and used on the same
    // thread, so the interface pointer is the TestPlugin itself and not a proxy.
    return ComPtr<IVekPropertyStore>::Share(static_cast<TestPlugin*>(plugin.Get())->Store());
  }

  std::string category_, base_;
  std::wstring wideCategory_;
  ComPtr<IVekRegistryManager> manager_;
  // The lambda captures by value because it runs later, when COM asks for an object and the
  // parameters of this function no longer exist.
  static marlin::com::Creator PluginCreator(bool hasInit, HRESULT initResult) {
    return marlin::com::NonAggregated(
        [=] { return ComPtr<IUnknown>(new TestPlugin(hasInit, initResult)); });
  }
  std::vector<marlin::com::ClassObjectRegistration> classes_;
};

// --- enumeration

TEST_F(RegistryManagerTest, NextSkipsSubkeysThatAreNotPlugins) {
  Describe(ClsidText(kListedA), "Alpha");
  const std::string a = base_ + "\\" + ClsidText(kListedA);
  // The version values are mixed on purpose: two are REG_DWORD and one is REG_BINARY with four
  // bytes. All three are accepted, which gives 3.4.5.
  Put(HKEY_LOCAL_MACHINE, a, "VersionMajor", REG_DWORD, U32(3));
  Put(HKEY_LOCAL_MACHINE, a, "VersionMinor", REG_DWORD, U32(4));
  Put(HKEY_LOCAL_MACHINE, a, "VersionPatchLevel", REG_BINARY, U32(5));
  // Has its complete set of describing strings, so nothing but the subkey name keeps it out of the
  // result.
  Describe("NotAClsid", "Stray");
  Describe(ClsidText(kListedB), "Beta");  // no versions: 1.0.0
  // A version of the wrong size is missing too.
  Put(HKEY_LOCAL_MACHINE, base_ + "\\" + ClsidText(kListedB), "VersionMinor", REG_BINARY, {9, 0});

  ComPtr<IVekEnumPlugins> plugins = Enumerator();
  ASSERT_TRUE(plugins);
  VekPluginInfo records[3] = {};
  ULONG fetched = 3;
  // S_FALSE says that fewer records came than were asked for, here 2 of 3. The two are valid and
  // have to be freed all the same.
  ASSERT_EQ(plugins->Next(3, records, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  // Collected in a map because the order in which the registry lists subkeys is not part of what
  // is tested.
  std::map<std::string, std::string> got;
  for (ULONG i = 0; i < fetched; ++i) {
    got[ClsidText(records[i].clsid)] = Narrow(records[i].Name) + "|" + Narrow(records[i].Maker) +
                                       "|" + Narrow(records[i].FullName) + "|" +
                                       std::to_string(records[i].VersionMajor) + "." +
                                       std::to_string(records[i].VersionMinor) + "." +
                                       std::to_string(records[i].VersionPatchLevel);
    FreeInfo(&records[i]);
  }
  const std::map<std::string, std::string> want = {
      {ClsidText(kListedA), "Alpha|Maker of Alpha|Full Alpha|3.4.5"},
      {ClsidText(kListedB), "Beta|Maker of Beta|Full Beta|1.0.0"}};
  EXPECT_EQ(got, want);
  // A preset count must be at least the number asked for, so 7 is allowed for one record, and it
  // has to be overwritten with 0.
  fetched = 7;
  EXPECT_EQ(plugins->Next(1, records, &fetched), S_FALSE) << "all three subkeys were examined";
  EXPECT_EQ(fetched, 0u);
}

TEST_F(RegistryManagerTest, PluginsOfThisUserAloneFollowTheMachinesOnes) {
  Describe(ClsidText(kListedA), "Alpha");
  // The user's key of a machine's plug-in holds settings; it is no second plug-in, even when it
  // repeats the describing strings.
  Describe(ClsidText(kListedA), "Shadow", HKEY_CURRENT_USER);
  Describe(ClsidText(kListedB), "Beta", HKEY_CURRENT_USER);
  Describe("NotAClsid", "Stray", HKEY_CURRENT_USER);

  ComPtr<IVekEnumPlugins> plugins = Enumerator();
  ASSERT_TRUE(plugins);
  // Room for one record more than the three described CLSID subkeys of both hives, so a wrongly
  // reported "Shadow" would show up in the count.
  VekPluginInfo records[4] = {};
  ULONG fetched = 4;
  ASSERT_EQ(plugins->Next(4, records, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  // Position matters here, unlike in the test above: each hive contributes a single record, so
  // machine before user is a fixed order.
  EXPECT_EQ(Narrow(records[0].Name), "Alpha") << "the machine's first";
  EXPECT_EQ(Narrow(records[1].Name), "Beta");
  EXPECT_EQ(records[1].clsid, kListedB);
  for (ULONG i = 0; i < fetched; ++i) FreeInfo(&records[i]);
  EXPECT_EQ(plugins->Next(1, records, &fetched), S_FALSE) << "1 + 3 subkeys were examined";

  // Only the user's category: the user's plug-ins alone.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, base_.c_str());
  // A new enumerator is needed, since the old one belongs to the machine key that was just
  // deleted.
  plugins = Enumerator();
  ASSERT_TRUE(plugins);
  ULONG total = 0;
  const auto listed = Drain(plugins.Get(), &total);
  EXPECT_EQ(total, 2u);
  // With the machine's key gone, the entry that was passed over as a duplicate becomes a plug-in
  // of its own.
  EXPECT_EQ(listed.count(ClsidText(kListedA)), 1u) << "now the user's own registration";
  EXPECT_EQ(listed.count(ClsidText(kListedB)), 1u);

  // Neither hive: the machine key's failure, as before.
  RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
  ComPtr<IVekEnumPlugins> none;
  EXPECT_EQ(manager_->GetCategoryEnum(wideCategory_.c_str(), none.Receive()),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(none);
}

TEST_F(RegistryManagerTest, APluginOfThisUserAloneReadsItsNamesFromTheUserKey) {
  const std::string path = PluginPath(kInitPlugin);
  // The length is spelled out because a std::string made from a plain literal would end before the
  // null. The table sits in the user hive here, and no machine key exists at all.
  Put(HKEY_CURRENT_USER, path, "Assoc", REG_BINARY, Assoc(1, {1}, std::string("Text\0", 5)));
  Put(HKEY_CURRENT_USER, path, "Text", REG_SZ, Sz("mine"));
  ComPtr<IVekPropertyStore> store = OpenStore();
  ASSERT_TRUE(store);
  LPWSTR text = nullptr;
  ASSERT_EQ(store->GetString(1, &text), S_OK);
  EXPECT_EQ(Narrow(text), "mine");
  CoTaskMemFree(text);
  // Identifier 1 is resolved to "Text" through the user's table, and the write replaces the value
  // in the same key.
  ASSERT_EQ(store->SetString(1, L"changed"), S_OK);
  DWORD type = 0;
  EXPECT_EQ(Raw(HKEY_CURRENT_USER, path, "Text", &type), Sz("changed"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path)) << "nothing written for every user";
}

TEST_F(RegistryManagerTest, SubkeysWithoutTheirStringsOrNotInRegistryFormYieldNothing) {
  struct Case {
    std::string subkey;
    const char* dropped;  // describing value removed, or null
    DWORD nameType;       // type of "Name"
  };
  // 38 characters with braces, so substr(1, 36) is the bare identifier. The malformed names below
  // are made from it; the one ending in "G}" keeps the right length and fails on a single digit.
  const std::string c = ClsidText(kListedC);
  const Case cases[] = {
      {ClsidText(kListedA), "Name", REG_SZ},
      {ClsidText(kListedB), "Maker", REG_SZ},
      {c, "FullName", REG_SZ},
      {ClsidText(kListedD), nullptr, REG_BINARY},
      {c.substr(1, 36), nullptr, REG_SZ},               // no braces
      {"{" + c.substr(1, 35) + "G}", nullptr, REG_SZ},  // not hexadecimal
      {"Vekara.VekVecImage", nullptr, REG_SZ},          // a ProgID names a class, too
      {"{" + c.substr(1, 36) + "}x", nullptr, REG_SZ},  // trailing text
  };
  // Each subkey starts out complete and is then spoiled in one respect, so a record that appears
  // points to the one rule that was not applied.
  for (const Case& item : cases) {
    const std::string path = base_ + "\\" + item.subkey;
    Describe(item.subkey, "Broken");
    // Overwriting replaces the type as well: in the REG_BINARY row "Name" holds the right bytes
    // under the wrong type.
    Put(HKEY_LOCAL_MACHINE, path, "Name", item.nameType, Sz("Broken"));
    if (item.dropped) {
      Key key;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, key.Receive()),
                ERROR_SUCCESS);
      ASSERT_EQ(RegDeleteValueA(key.Get(), item.dropped), ERROR_SUCCESS);
    }
  }
  // One sound entry among the broken ones shows that the enumerator steps over them and goes on;
  // an empty result alone would not prove that.
  Describe(ClsidText(kInitPlugin), "Good");

  ComPtr<IVekEnumPlugins> plugins = Enumerator();
  ASSERT_TRUE(plugins);
  ULONG total = 0;
  const auto got = Drain(plugins.Get(), &total);
  const std::map<std::string, std::string> want = {
      {ClsidText(kInitPlugin), "Good|Maker of Good|Full Good|1.0.0"}};
  EXPECT_EQ(got, want);
}

TEST_F(RegistryManagerTest, NextArgumentRules) {
  Describe(ClsidText(kListedA), "Alpha");
  Describe(ClsidText(kListedB), "Beta");
  ComPtr<IVekEnumPlugins> plugins = Enumerator();
  ASSERT_TRUE(plugins);
  struct Case {
    ULONG n;
    bool records;
    bool withFetched;
    ULONG preset;
    HRESULT result;
    ULONG fetched;  // expected afterwards (when given)
  };
  // Without a counter only a request for one record is allowed. With a counter, its preset is the
  // room available: 1 for n = 2 is refused and left alone, while 10 for n = 2 still yields 2, as n
  // limits the result. Asking for 3 of 2 gives S_FALSE.
  const Case cases[] = {
      {1, false, true, 1, E_INVALIDARG, 1}, {2, true, false, 0, E_INVALIDARG, 0},
      {2, true, true, 1, E_INVALIDARG, 1},  {2, true, true, 2, S_OK, 2},
      {2, true, true, 10, S_OK, 2},         {1, true, false, 0, S_OK, 0},
      {3, true, true, 3, S_FALSE, 2},       {1, true, true, 1, S_OK, 1},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << item.n << " preset=" << item.preset);
    // The rows share one enumerator, so each has to begin at the first subkey whatever the row
    // before consumed.
    ASSERT_EQ(plugins->Reset(), S_OK);
    VekPluginInfo records[3] = {};
    ULONG fetched = item.preset;
    EXPECT_EQ(plugins->Next(item.n, item.records ? records : nullptr,
                            item.withFetched ? &fetched : nullptr),
              item.result);
    if (item.withFetched) {
      EXPECT_EQ(fetched, item.fetched);
    }
    // Without a counter a successful call must have filled all n records. The loop then also
    // checks that the records beyond were left untouched.
    const ULONG filled = item.result == E_INVALIDARG ? 0 : item.withFetched ? fetched : item.n;
    for (ULONG i = 0; i < 3; ++i) {
      EXPECT_EQ(records[i].Name != nullptr, i < filled) << "record " << i;
      FreeInfo(&records[i]);
    }
    if (item.result == E_INVALIDARG) {
      // No Reset before this: had the refused call consumed a record, fewer than 2 would be left.
      ULONG total = 0;
      Drain(plugins.Get(), &total);
      EXPECT_EQ(total, 2u) << "a refused call does not move the position";
    }
  }

  // An empty category: the end right away, and a preset count is cleared.
  Put(HKEY_LOCAL_MACHINE, base_ + "-empty", nullptr, 0, {});
  const std::wstring empty = wideCategory_ + L"-empty";
  ComPtr<IVekEnumPlugins> none;
  ASSERT_EQ(manager_->GetCategoryEnum(empty.c_str(), none.Receive()), S_OK);
  VekPluginInfo records[10] = {};
  ULONG fetched = 10;
  EXPECT_EQ(none->Next(10, records, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(records[0].Name, nullptr);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, (base_ + "-empty").c_str());
}

TEST_F(RegistryManagerTest, SkipResetCloneAndAFixedSubkeyCount) {
  Describe(ClsidText(kListedA), "Alpha");
  Describe(ClsidText(kListedB), "Beta");
  Describe(ClsidText(kListedC), "Gamma");
  ComPtr<IVekEnumPlugins> plugins = Enumerator();
  ASSERT_TRUE(plugins);
  // The registry's own order, as the enumerator walks it.
  std::vector<std::string> order;
  // Reads one record at a time without a counter, so the return value alone tells the end.
  for (;;) {
    VekPluginInfo record = {};
    if (plugins->Next(1, &record, nullptr) != S_OK) break;
    order.push_back(Narrow(record.Name));
    FreeInfo(&record);
  }
  ASSERT_EQ(order.size(), 3u);
  // The record starts out zeroed, so freeing it is harmless when nothing was delivered. "(end)"
  // cannot be confused with one of the three names.
  auto nextName = [](IVekEnumPlugins* e) {
    VekPluginInfo record = {};
    ULONG fetched = 1;
    const HRESULT hr = e->Next(1, &record, &fetched);
    const std::string name = hr == S_OK ? Narrow(record.Name) : "(end)";
    FreeInfo(&record);
    return name;
  };

  EXPECT_EQ(plugins->Reset(), S_OK);
  // Moves from 0 to 1, and reading the name moves on to 2. The next Skip(1) then lands on 3, equal
  // to the number of subkeys, and this already counts as S_FALSE; Skip(2) from the start stops at
  // 2 and is S_OK.
  EXPECT_EQ(plugins->Skip(1), S_OK);
  EXPECT_EQ(nextName(plugins.Get()), order[1]);
  EXPECT_EQ(plugins->Skip(1), S_FALSE) << "skipping onto the end";
  EXPECT_EQ(nextName(plugins.Get()), "(end)");
  EXPECT_EQ(plugins->Reset(), S_OK);
  EXPECT_EQ(plugins->Skip(2), S_OK);
  EXPECT_EQ(nextName(plugins.Get()), order[2]);
  EXPECT_EQ(plugins->Reset(), S_OK);
  // The largest possible step must stop at the end; a position that went past it or wrapped around
  // would deliver a name again.
  EXPECT_EQ(plugins->Skip(0xFFFFFFFFu), S_FALSE);
  EXPECT_EQ(nextName(plugins.Get()), "(end)");

  // Subkeys added after opening are not seen; a clone opens anew, at the first subkey.
  Describe(ClsidText(kListedD), "Delta");
  EXPECT_EQ(plugins->Reset(), S_OK);
  ULONG total = 0;
  Drain(plugins.Get(), &total);
  // Three although four subkeys exist by now: Reset goes back to the first one but does not count
  // them again.
  EXPECT_EQ(total, 3u);
  ComPtr<IVekEnumPlugins> clone;
  ASSERT_EQ(plugins->Clone(clone.Receive()), S_OK);
  // The original stands at its end at this moment, so the full count also shows that a clone does
  // not take over the position.
  Drain(clone.Get(), &total);
  EXPECT_EQ(total, 4u);
  EXPECT_EQ(plugins->Clone(nullptr), E_POINTER);

  ComPtr<IVekEnumPlugins> missing;
  const std::wstring absent = wideCategory_ + L"-absent";
  EXPECT_EQ(manager_->GetCategoryEnum(absent.c_str(), missing.Receive()),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(missing);
  EXPECT_EQ(manager_->GetCategoryEnum(nullptr, missing.Receive()), E_INVALIDARG);
  EXPECT_EQ(manager_->GetCategoryEnum(wideCategory_.c_str(), nullptr), E_INVALIDARG);
}

// Lives on the stack of the test, so AddRef and Release return constants and nothing is ever
// deleted. It must outlive the EnumPlugins call it is passed to.
class RecordingCallback final : public IVekPluginCallback {
 public:
  RecordingCallback(int stopAt, HRESULT stopWith) : stopAt_(stopAt), stopWith_(stopWith) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    // Refuses even IUnknown, so EnumPlugins has to manage with the pointer it was given.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnPlugin(LPCWSTR name, LONG major, LONG minor, LONG patch,
                                     LPCWSTR maker, LPCWSTR fullName, const CLSID* clsid,
                                     IVekRegistryManager* manager) override {
    // The texts are copied into one line, so nothing is read from the arguments after the call has
    // ended.
    calls.push_back(Narrow(name) + "|" + Narrow(maker) + "|" + Narrow(fullName) + "|" +
                    std::to_string(major) + "." + std::to_string(minor) + "." +
                    std::to_string(patch) + "|" + (clsid ? ClsidText(*clsid) : "(null)"));
    // Kept without a reference and used for comparison only.
    lastManager = manager;
    // The current call is already in the list, so the first one compares 1 with stopAt_. A stopAt_
    // of 0 never matches and lets the enumeration run to its end.
    return static_cast<int>(calls.size()) == stopAt_ ? stopWith_ : S_OK;
  }
  std::vector<std::string> calls;
  IVekRegistryManager* lastManager = nullptr;

 private:
  int stopAt_;
  HRESULT stopWith_;
};

TEST_F(RegistryManagerTest, EnumPluginsReportsPluginsUntilTheCallbackStops) {
  Describe(ClsidText(kListedA), "Alpha");
  Describe("NotAClsid", "Stray");
  Describe(ClsidText(kListedB), "Beta");
  Put(HKEY_LOCAL_MACHINE, base_ + "\\" + ClsidText(kListedB), "VersionMajor", REG_DWORD, U32(2));
  struct Case {
    int stopAt;  // call that stops (0: none)
    HRESULT stopWith;
    HRESULT result;
    size_t calls;
  };
  // Whatever differs from S_OK stops the enumeration and is returned unchanged, even a success
  // code such as 2. An undisturbed run ends in S_FALSE, so the last row, which stops at the second
  // plug-in with S_FALSE, gives the same result as the first.
  const Case cases[] = {
      {0, S_OK, S_FALSE, 2},
      {1, E_ABORT, E_ABORT, 1},
      {1, static_cast<HRESULT>(2), static_cast<HRESULT>(2), 1},
      {2, S_FALSE, S_FALSE, 2},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(testing::Message() << "stop at " << item.stopAt);
    RecordingCallback callback(item.stopAt, item.stopWith);
    EXPECT_EQ(manager_->EnumPlugins(wideCategory_.c_str(), &callback), item.result);
    ASSERT_EQ(callback.calls.size(), item.calls);
    EXPECT_EQ(callback.lastManager, manager_.Get());
    // Either text is accepted for each call because the order of the subkeys is the registry's
    // own.
    for (const std::string& call : callback.calls)
      EXPECT_TRUE(call == "Alpha|Maker of Alpha|Full Alpha|1.0.0|" + ClsidText(kListedA) ||
                  call == "Beta|Maker of Beta|Full Beta|2.0.0|" + ClsidText(kListedB))
          << call;
  }
  // The callback stays empty in both failing cases: a missing category and a null one are refused
  // before anything is reported.
  RecordingCallback callback(0, S_OK);
  const std::wstring absent = wideCategory_ + L"-absent";
  EXPECT_EQ(manager_->EnumPlugins(absent.c_str(), &callback),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(manager_->EnumPlugins(nullptr, &callback), E_INVALIDARG);
  EXPECT_TRUE(callback.calls.empty());
}

// --- the property store

TEST_F(RegistryManagerTest, ReadsPreferTheUserAndMatchTypeAndSize) {
  // Plain bytes in the table (string literals with their terminators spelled out).
  struct Value {
    DWORD type;  // kNoValue: none
    std::string_view data;
  };
  enum Getter { kString, kDword, kBinary };
  struct Case {
    const char* what;
    Value machine;
    Value user;
    Getter getter;
    ULONG binarySize;
    HRESULT result;
    std::string_view expected;  // string without terminator, or the raw bytes
  };
  using namespace std::string_view_literals;
  constexpr Value none = {kNoValue, {}};
  // A user value wins only if its type fits the getter; otherwise the machine's is used, as with
  // the user's REG_BINARY under a string. A user DWORD of 0 still beats the machine's 1, since
  // zero is a value and not an absence. Sizes must match exactly, so binary data of 3 bytes is
  // found neither with 2 nor with 4.
  const Case cases[] = {
      {"string in both hives",
       {REG_SZ, "machine\0"sv},
       {REG_SZ, "user\0"sv},
       kString,
       0,
       S_OK,
       "user"sv},
      {"string in the machine's", {REG_SZ, "machine\0"sv}, none, kString, 0, S_OK, "machine"sv},
      {"user's of another type",
       {REG_SZ, "machine\0"sv},
       {REG_BINARY, "\1"sv},
       kString,
       0,
       S_OK,
       "machine"sv},
      {"string stored unterminated", {REG_SZ, "abc"sv}, none, kString, 0, S_OK, "abc"sv},
      {"expandable string", {REG_EXPAND_SZ, "x\0"sv}, none, kString, 0, VEK_E_NOTFOUND, {}},
      {"no value", none, none, kString, 0, VEK_E_NOTFOUND, {}},
      {"dword", {REG_DWORD, "\4\3\2\1"sv}, none, kDword, 0, S_OK, "\4\3\2\1"sv},
      {"user dword",
       {REG_DWORD, "\1\0\0\0"sv},
       {REG_DWORD, "\0\0\0\0"sv},
       kDword,
       0,
       S_OK,
       "\0\0\0\0"sv},
      {"dword of 8 bytes", {REG_DWORD, "\1\0\0\0\0\0\0\0"sv}, none, kDword, 0, VEK_E_NOTFOUND, {}},
      {"dword of 2 bytes", {REG_DWORD, "\1\0"sv}, none, kDword, 0, VEK_E_NOTFOUND, {}},
      {"binary as dword", {REG_BINARY, "\7\0\0\0"sv}, none, kDword, 0, VEK_E_NOTFOUND, {}},
      {"binary", {REG_BINARY, "\11\10\7"sv}, none, kBinary, 3, S_OK, "\11\10\7"sv},
      {"binary, larger ask", {REG_BINARY, "\11\10\7"sv}, none, kBinary, 4, VEK_E_NOTFOUND, {}},
      {"binary, smaller ask", {REG_BINARY, "\11\10\7"sv}, none, kBinary, 2, VEK_E_NOTFOUND, {}},
      {"empty binary, size 0", {REG_BINARY, ""sv}, none, kBinary, 0, S_OK, {}},
      {"size 0, no empty value", {REG_BINARY, "\1"sv}, none, kBinary, 0, VEK_E_NOTFOUND, {}},
      {"dword as binary", {REG_DWORD, "\7\0\0\0"sv}, none, kBinary, 4, VEK_E_NOTFOUND, {}},
  };
  const std::string path = PluginPath(kInitPlugin);
  std::vector<DWORD> ids;
  std::string names;
  const size_t caseCount = sizeof cases / sizeof cases[0];
  // Each row gets a value of its own: row 0 is "Value0" with identifier 100, row 1 is "Value1"
  // with 99, and so on. One store thus serves the whole table, and the read loop below must use
  // the same formula.
  for (size_t i = 0; i < caseCount; ++i) {
    const std::string name = "Value" + std::to_string(i);
    ids.push_back(static_cast<DWORD>(100 - i));  // stored in descending order on purpose
    // Adding the character '\0' puts a real null behind the name, which separates it from the next
    // one in the table.
    names += name + '\0';
    if (cases[i].machine.type != kNoValue)
      Put(HKEY_LOCAL_MACHINE, path, name.c_str(), cases[i].machine.type,
          Bytes(std::string(cases[i].machine.data)));
    if (cases[i].user.type != kNoValue)
      Put(HKEY_CURRENT_USER, path, name.c_str(), cases[i].user.type,
          Bytes(std::string(cases[i].user.data)));
  }
  Put(HKEY_LOCAL_MACHINE, path, "Assoc", REG_BINARY,
      Assoc(static_cast<DWORD>(ids.size()), ids, names));
  Put(HKEY_CURRENT_USER, path, nullptr, 0, {});

  ComPtr<IVekPropertyStore> store = OpenStore();
  ASSERT_TRUE(store);
  for (size_t i = 0; i < caseCount; ++i) {
    const Case& item = cases[i];
    SCOPED_TRACE(item.what);
    const LONG id = static_cast<LONG>(100 - i);
    std::vector<BYTE> got;
    HRESULT hr;
    if (item.getter == kString) {
      // A non-null start value shows that a failing GetString sets the pointer to null and does
      // not just leave it.
      LPWSTR text = reinterpret_cast<LPWSTR>(1);
      hr = store->GetString(id, &text);
      if (hr == S_OK) {
        got = Bytes(Narrow(text));
        CoTaskMemFree(text);
      } else {
        EXPECT_EQ(text, nullptr);
      }
    } else if (item.getter == kDword) {
      DWORD value = 0xDEADBEEF;
      hr = store->GetDword(id, &value);
      // Turned back into bytes so that the three getters can share one comparison: "\4\3\2\1" is
      // read as 0x01020304 and becomes the same four bytes again.
      if (hr == S_OK) got = U32(value);
    } else {
      // One guard byte follows the requested size. It also gives the size 0 rows a valid address,
      // so they test the size rule and not the null check.
      std::vector<BYTE> buffer(item.binarySize + 1, 0xEE);
      hr = store->GetBinary(id, buffer.data(), item.binarySize);
      EXPECT_EQ(buffer.back(), 0xEE) << "nothing written past the size asked for";
      if (hr == S_OK) got.assign(buffer.begin(), buffer.end() - 1);
    }
    EXPECT_EQ(hr, item.result);
    // On failure nothing was assigned to `got`, and it matches the empty expectation of those
    // rows.
    EXPECT_EQ(got, Bytes(std::string(item.expected)));
  }

  LPWSTR text = nullptr;
  DWORD value = 0;
  BYTE byte = 0;
  // The rows use identifiers from 100 downwards, far above 5, so this one is not in the table.
  EXPECT_EQ(store->GetString(5, &text), VEK_E_NOTFOUND) << "an identifier with no name";
  EXPECT_EQ(store->GetDword(5, &value), VEK_E_NOTFOUND);
  EXPECT_EQ(store->GetBinary(5, &byte, 1), VEK_E_NOTFOUND);
  EXPECT_EQ(store->GetString(100, nullptr), E_POINTER);
  // Identifier 100 names a string, yet the answer is E_POINTER and not VEK_E_NOTFOUND: the null
  // pointer is noticed before the value's type matters.
  EXPECT_EQ(store->GetDword(100, nullptr), E_POINTER);
  EXPECT_EQ(store->GetBinary(100, nullptr, 1), E_POINTER);
}

TEST_F(RegistryManagerTest, WritesGoToTheUserKeyOnly) {
  const std::string path = PluginPath(kInitPlugin);
  // 5 + 6 + 5 = 16 bytes: the three names with their terminators, without the extra null that the
  // compiler puts after the literal.
  Put(HKEY_LOCAL_MACHINE, path, "Assoc", REG_BINARY,
      Assoc(3, {1, 2, 3}, std::string("Text\0Count\0Blob\0", 16)));
  Put(HKEY_LOCAL_MACHINE, path, "Text", REG_SZ, Sz("machine"));
  Put(HKEY_LOCAL_MACHINE, path, "Count", REG_DWORD, U32(42));
  // Has to exist before the store is opened; a store that finds no user key refuses each write
  // with E_UNEXPECTED.
  Put(HKEY_CURRENT_USER, path, nullptr, 0, {});
  ComPtr<IVekRegistryStore> store;
  {
    // The first pointer goes out of scope at the brace, so from here on the store is held through
    // IVekRegistryStore alone.
    ComPtr<IVekPropertyStore> base = OpenStore();
    ASSERT_TRUE(base);
    ASSERT_EQ(base->QueryInterface(IID_IVekRegistryStore, store.ReceiveVoid()), S_OK);
  }
  const BYTE blob[3] = {0, 1, 2};
  struct Case {
    const char* what;
    std::function<HRESULT()> write;
    const char* name;
    DWORD type;
    std::vector<BYTE> stored;
  };
  // Each write is checked in the raw registry, type included, and not through the store's own
  // getters. Writing a DWORD of 0 must leave a real value, not remove it.
  const std::vector<Case> cases = {
      {"string", [&] { return store->SetString(1, L"user text"); }, "Text", REG_SZ,
       Sz("user text")},
      {"dword 0", [&] { return store->SetDword(2, 0); }, "Count", REG_DWORD, U32(0)},
      {"binary", [&] { return store->SetBinary(3, blob, 3); }, "Blob", REG_BINARY, {0, 1, 2}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    ASSERT_EQ(item.write(), S_OK);
    DWORD type = 0;
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, path, item.name, &type), item.stored);
    EXPECT_EQ(type, item.type);
  }
  DWORD type = 0;
  EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, path, "Count", &type), U32(42)) << "machine untouched";
  // Starts at 99 so that the 0 below must have been read; it is the user's value hiding the
  // machine's 42.
  DWORD count = 99;
  EXPECT_EQ(store->GetDword(2, &count), S_OK);
  EXPECT_EQ(count, 0u);

  // Deleting the user's value uncovers the machine's.
  EXPECT_EQ(store->DeleteValue(1), S_OK);
  LPWSTR text = nullptr;
  ASSERT_EQ(store->GetString(1, &text), S_OK);
  EXPECT_EQ(Narrow(text), "machine");
  CoTaskMemFree(text);
  // The machine still has a "Text", but deleting looks at the user key alone, so the second
  // attempt finds nothing.
  EXPECT_EQ(store->DeleteValue(1), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(store->SetString(9, L"x"), VEK_E_NOTFOUND);
  EXPECT_EQ(store->SetDword(9, 1), VEK_E_NOTFOUND);
  EXPECT_EQ(store->DeleteValue(9), VEK_E_NOTFOUND);
  EXPECT_EQ(store->SetString(1, nullptr), E_POINTER);
  EXPECT_EQ(store->SetBinary(3, nullptr, 1), E_POINTER);
  EXPECT_EQ(store->SetObject(3, nullptr), E_POINTER);
  const VekValueName names[1] = {{L"Other", 9}};
  // The names of a store opened by the manager come from "Assoc" and cannot be redefined.
  // Identifier 9 is the one tried above, so the check after this shows whether the refused call
  // left a trace.
  EXPECT_EQ(store->DefineNames(names, 1), E_UNEXPECTED);
  EXPECT_EQ(store->SetDword(9, 1), VEK_E_NOTFOUND) << "the name table did not change";
}

TEST_F(RegistryManagerTest, WithoutAUserKeyTheStoreOnlyReads) {
  const std::string path = PluginPath(kInitPlugin);
  Put(HKEY_LOCAL_MACHINE, path, "Assoc", REG_BINARY,
      Assoc(2, {1, 2}, std::string("Text\0Count\0", 11)));
  Put(HKEY_LOCAL_MACHINE, path, "Text", REG_SZ, Sz("machine"));
  // Opened without a user key: the machine's name table is enough for reading.
  ComPtr<IVekPropertyStore> store = OpenStore();
  ASSERT_TRUE(store);
  LPWSTR text = nullptr;
  ASSERT_EQ(store->GetString(1, &text), S_OK);
  EXPECT_EQ(Narrow(text), "machine");
  CoTaskMemFree(text);

  // SetObject gets a real object, as a null one is answered with E_POINTER in a writable store.
  ComPtr<IVekVecImage> image;
  ASSERT_EQ(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                             image.ReceiveVoid()),
            S_OK);
  const BYTE blob[1] = {1};
  // Both identifiers used are in the name table, so an unknown name cannot be the reason for the
  // refusal.
  const std::vector<std::function<HRESULT()>> writes = {
      [&] { return store->SetString(1, L"x"); },
      [&] { return store->SetDword(2, 1); },
      [&] { return store->SetBinary(2, blob, 1); },
      [&] { return store->SetObject(2, image.Get()); },
      [&] { return store->DeleteValue(1); },
  };
  for (size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i](), E_UNEXPECTED) << "write " << i;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path)) << "the user key is never created";
}

TEST_F(RegistryManagerTest, ObjectsRoundTripThroughTheirPersistedForm) {
  const std::string path = PluginPath(kInitPlugin);
  Put(HKEY_LOCAL_MACHINE, path, "Assoc", REG_BINARY,
      Assoc(3, {1, 2, 3}, std::string("Image\0Short\0Unknown\0", 20)));
  // One byte less than the 16 of a CLSID, the longest value that cannot name a class.
  Put(HKEY_LOCAL_MACHINE, path, "Short", REG_BINARY, std::vector<BYTE>(15, 0));
  std::vector<BYTE> unknown(40, 0);
  // A full CLSID followed by 24 zero bytes: long enough to be read, but no class is registered
  // under it, so GetObject passes on REGDB_E_CLASSNOTREG.
  std::memcpy(unknown.data(), &kListedA, sizeof(CLSID));
  Put(HKEY_LOCAL_MACHINE, path, "Unknown", REG_BINARY, unknown);
  Put(HKEY_CURRENT_USER, path, nullptr, 0, {});
  ComPtr<IVekPropertyStore> store = OpenStore();
  ASSERT_TRUE(store);

  ComPtr<IVekVecImage> image;
  ASSERT_EQ(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                             image.ReceiveVoid()),
            S_OK);
  // A new image has no extent yet and cannot be saved. The failure must come before the registry
  // is touched, otherwise half a value would remain.
  EXPECT_EQ(store->SetObject(1, image.Get()), E_UNEXPECTED) << "an image without extent";
  DWORD type = 0;
  EXPECT_TRUE(Raw(HKEY_CURRENT_USER, path, "Image", &type).empty()) << "nothing written";
  const LONG pen[2] = {0x00FF00, 30}, extent[2] = {400, 150}, resolution[2] = {4, 4};
  ASSERT_EQ(image->SetProperties(pen, extent, resolution), S_OK);
  const VekPenPoint points[4] = {{5, 5, 0}, {15, 25, 1}, {60, 30, 1}, {80, 100, 0}};
  ULONG count = 4;
  ASSERT_EQ(image->AddPoints(points, &count), S_OK);
  ASSERT_EQ(store->SetObject(1, image.Get()), S_OK);

  const std::vector<BYTE> raw = Raw(HKEY_CURRENT_USER, path, "Image", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Stops the test if there is no more than the CLSID, which also keeps the comparison below
  // inside the buffer. The stored form is the class identifier first, then the object's own data.
  ASSERT_GT(raw.size(), sizeof(CLSID));
  EXPECT_EQ(std::memcmp(raw.data(), &CLSID_VekVecImage, sizeof(CLSID)), 0);

  ComPtr<IVekVecImage> back;
  // Creates a new image from the stored bytes, so the checks that follow compare a copy with what
  // was put in and not the same object with itself.
  ASSERT_EQ(store->GetObject(1, IID_IVekVecImage, back.ReceiveVoid()), S_OK);
  ULONG backCount = 0;
  ASSERT_EQ(back->GetPointCount(&backCount), S_OK);
  EXPECT_EQ(backCount, 4u);
  LONG backExtent[2] = {};
  ASSERT_EQ(back->GetExtent(backExtent), S_OK);
  EXPECT_EQ(backExtent[0], 400);
  EXPECT_EQ(backExtent[1], 150);
  ComPtr<IVekEnumPoints> walk;
  ASSERT_EQ(back->EnumPoints(walk.Receive()), S_OK);
  VekPenPoint got[4] = {};
  ULONG fetched = 4;
  ASSERT_EQ(walk->Next(4, got, &fetched), S_OK);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].x, points[i].x) << i;
    EXPECT_EQ(got[i].y, points[i].y) << i;
    // Compared as true or false, because any non-zero value means the same here.
    EXPECT_EQ(got[i].down != 0, points[i].down != 0) << i;
  }

  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(store->GetObject(2, IID_IUnknown, &object), VEK_E_NOTFOUND) << "shorter than a CLSID";
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(store->GetObject(3, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  // The stored class can be created but does not offer this interface; the pointer has to be null
  // afterwards, like for the value that is too short.
  EXPECT_EQ(store->GetObject(1, IID_IVekRegistryManager, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(store->GetObject(1, IID_IUnknown, nullptr), E_POINTER);
  // The manager is a working COM object, so what is refused is the lack of a way to save it.
  EXPECT_EQ(store->SetObject(1, manager_.Get()), E_INVALIDARG) << "no persisted form";
}

// --- creating plug-ins

TEST_F(RegistryManagerTest, CreatePluginInitialisesThePluginOrReturnsNothing) {
  const std::string names("Text\0", 5);
  // kListedB is left out to have a class without a machine key. No describing strings are written
  // either: creating a plug-in does not need them, only the enumeration does.
  for (const CLSID* clsid : {&kInitPlugin, &kNoInitPlugin, &kFailingPlugin, &kListedA}) {
    Put(HKEY_LOCAL_MACHINE, PluginPath(*clsid), "Assoc", REG_BINARY, Assoc(1, {1}, names));
    Put(HKEY_LOCAL_MACHINE, PluginPath(*clsid), "Text", REG_SZ, Sz("configured"));
  }
  struct Case {
    const char* what;
    const CLSID* clsid;
    IID iid;
    HRESULT result;
  };
  const Case cases[] = {
      {"initialised", &kInitPlugin, IID_IUnknown, S_OK},
      {"no init interface", &kNoInitPlugin, IID_IUnknown, E_NOINTERFACE},
      {"init fails", &kFailingPlugin, IID_IUnknown, E_ACCESSDENIED},
      {"interface not answered", &kInitPlugin, IID_IVekRegistryManager, E_NOINTERFACE},
      {"class not registered", &kListedA, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"no machine key", &kListedB, IID_IUnknown, E_UNEXPECTED},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    // Starts non-null, so the failing rows prove that the output is cleared.
    void* plugin = reinterpret_cast<void*>(1);
    EXPECT_EQ(manager_->CreatePlugin(wideCategory_.c_str(), *item.clsid, item.iid, &plugin),
              item.result);
    if (FAILED(item.result)) {
      EXPECT_EQ(plugin, nullptr);
      // Holds for the rows after a successful one too, because `object` releases its plug-in at
      // the end of each pass.
      EXPECT_EQ(g_livePlugins, 0) << "the failed plug-in was released";
      continue;
    }
    ASSERT_NE(plugin, nullptr);
    // Takes over the reference that CreatePlugin handed out, without adding another one.
    ComPtr<IUnknown> object(static_cast<IUnknown*>(plugin));
    // Goes by way of IVekPluginInit because that is the base TestPlugin derives from; the pointer
    // returned for IUnknown is the same one.
    auto* test = static_cast<TestPlugin*>(static_cast<IVekPluginInit*>(object.Get()));
    EXPECT_EQ(test->InitializeCalls(), 1);
    ASSERT_NE(test->Store(), nullptr);
    LPWSTR text = nullptr;
    ASSERT_EQ(test->Store()->GetString(1, &text), S_OK);
    EXPECT_EQ(Narrow(text), "configured");
    CoTaskMemFree(text);
    // The plug-in holds the only reference to its store.
    test->Store()->AddRef();
    // Release returns what is left. A 1 means that the manager kept no reference of its own, so
    // the store goes away together with the plug-in.
    EXPECT_EQ(test->Store()->Release(), 1u);
  }
  void* plugin = nullptr;
  // A null category gives E_POINTER here, whereas GetCategoryEnum and EnumPlugins answer it with
  // E_INVALIDARG.
  EXPECT_EQ(manager_->CreatePlugin(nullptr, kInitPlugin, IID_IUnknown, &plugin), E_POINTER);
  EXPECT_EQ(manager_->CreatePlugin(wideCategory_.c_str(), kInitPlugin, IID_IUnknown, nullptr),
            E_POINTER);
}

TEST_F(RegistryManagerTest, NameTablesAreReadOnlyWithinTheirValue) {
  const std::string path = PluginPath(kInitPlugin);
  // Each name used in the tables below has a value, so "not found" can only come from how the
  // table was read.
  for (const char* name : {"First", "Last", "LastX", "A", "B"})
    Put(HKEY_LOCAL_MACHINE, path, name, REG_SZ, Sz(std::string("value of ") + name));
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> table;
    bool userKey;
    HRESULT open;
    std::map<LONG, std::string> found;  // identifier -> value read; others are not found
  };
  // Identifiers and names pair up by position, and one without a name is not found. A count that
  // does not fit makes the whole table void: 1000 needs 4000 bytes where 16 exist. 0x40000001 * 4
  // is 0x100000004, which cut to 32 bits is 4 and would pass for a single identifier, so the size
  // has to be checked without wrapping.
  const std::vector<Case> cases = {
      {"last name unterminated",
       REG_BINARY,
       Assoc(2, {7, 3}, std::string("First\0Last", 10)),
       true,
       S_OK,
       {{7, "value of First"}, {3, "value of Last"}}},
      {"more identifiers than names",
       REG_BINARY,
       Assoc(3, {1, 2, 3}, std::string("A\0B\0", 4)),
       true,
       S_OK,
       {{1, "value of A"}, {2, "value of B"}}},
      {"count beyond the value",
       REG_BINARY,
       Assoc(1000, {1, 2}, std::string("A\0B\0", 4)),
       true,
       S_OK,
       {}},
      {"count wrapping 32 bits",
       REG_BINARY,
       Assoc(0x40000001, {1, 2}, std::string("A\0B\0", 4)),
       true,
       S_OK,
       {}},
      {"shorter than a count", REG_BINARY, {1, 0}, true, S_OK, {}},
      {"not binary", REG_SZ, Assoc(1, {1}, std::string("A\0", 2)), true, S_OK, {}},
      {"no names, no user key",
       REG_BINARY,
       Assoc(1, {1}, ""),
       false,
       HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
       {}},
      {"names, no user key",
       REG_BINARY,
       Assoc(1, {1}, std::string("A\0", 2)),
       false,
       S_OK,
       {{1, "value of A"}}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    // Replaces the table of the row before, and a new store is opened for each row, since the
    // names are taken when the store is opened.
    Put(HKEY_LOCAL_MACHINE, path, "Assoc", item.type, item.table);
    if (item.userKey)
      Put(HKEY_CURRENT_USER, path, nullptr, 0, {});
    else
      RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    ComPtr<IVekPropertyStore> store = OpenStore(item.open);
    // Without names and without a user key the store has nothing to offer, so creation itself
    // fails and there is nothing to read.
    if (FAILED(item.open)) continue;
    ASSERT_TRUE(store);
    // The identifiers of all tables together, plus 1000, which is a count in one row but never an
    // identifier. Asking for each of them in each row also catches names that leak in from another
    // place.
    for (LONG id : {1, 2, 3, 7, 1000}) {
      LPWSTR text = nullptr;
      const HRESULT hr = store->GetString(id, &text);
      const auto it = item.found.find(id);
      if (it == item.found.end()) {
        EXPECT_EQ(hr, VEK_E_NOTFOUND) << id << ": " << Narrow(text);
      } else {
        EXPECT_EQ(hr, S_OK) << id;
        EXPECT_EQ(Narrow(text), it->second) << id;
      }
      // Runs on both paths; after a failed read the pointer is null, which CoTaskMemFree accepts.
      CoTaskMemFree(text);
    }
  }
}

}  // namespace
