/*
 * Writes and removes the registry entries that let COM find a class, its categories and its type
 * library, for the machine or for the current user. Class keys go through ClassesRoot, which
 * carries on after a failed write and reports the first failure. RegisterInScope runs a callback
 * while UserClassesRoot redirects HKEY_CLASSES_ROOT to the user's own classes, so the class keys
 * need no scope argument. Categories and type libraries do take the scope, because they use
 * different calls for a single user.
 */
#include <marlin/com/Registration.h>

#include "FirstFailure.h"

#include <marlin/ComPtr.h>
#include <marlin/HResult.h>

#include <comcat.h>
#include <oleauto.h>

// Declared by the Windows SDK's oleauto.h, not yet by mingw-w64's; oleaut32 exports them.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* help);
extern "C" HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid,
                                                   SYSKIND kind);

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace marlin::com {
namespace {

// The only place that names HKEY_CLASSES_ROOT: what a per-user install redirects.
class ClassesRoot {
 public:
  // Creates `key` (with what is missing above it) and sets its value `name`, the default value
  // when null. A failure is kept when it is the first.
  void Set(const std::wstring& key, const std::wstring& value, const wchar_t* name = nullptr) {
    // REG_SZ data is counted in bytes with its terminator: L"abc" gives (3 + 1) * 2 = 8.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    Keep(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(), bytes));
  }

  // Creates `key` (with what is missing above it) without a value.
  void CreateKey(const std::wstring& key) {
    RegKey created;
    Keep(created.Create(HKEY_CLASSES_ROOT, key.c_str(), KEY_WRITE));
  }

  // Deletes `key` with everything below it; a key that is not there is gone already.
  void DeleteTree(const std::wstring& key) {
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    Keep(status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status);
  }

  // The first failure, or S_OK.
  HRESULT Result() const { return result_.Result(); }

 private:
  void Keep(LONG status) { result_.Keep(HRESULT_FROM_WIN32(status)); }

  FirstFailure result_;
};

std::wstring GuidText(const GUID& guid) {
  wchar_t text[39] = {};
  StringFromGUID2(guid, text, 39);
  return text;
}

// A type library is registered per platform, so removal must name the bitness of this build.
constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

// The category manager opens HKEY_CLASSES_ROOT itself, and Wine's ignores an overridden one; for
// the user alone the keys it would write under the class are written here.
std::vector<HRESULT> WriteImplementedCategoryKeys(const ClassRegistration& registration) {
  std::vector<HRESULT> results;
  const std::wstring key =
      L"CLSID\\" + GuidText(*registration.clsid) + L"\\Implemented Categories\\";
  for (size_t i = 0; i < registration.categoryCount; ++i) {
    // A fresh root per category keeps one failure from showing up in the results of those after
    // it.
    ClassesRoot root;
    root.CreateKey(key + GuidText(*registration.categories[i].id));
    results.push_back(root.Result());
  }
  return results;
}

}  // namespace

RegistrationScope ScopeOf(const wchar_t* commandLine) {
  // The whole text must be "user", in upper or lower case; null, empty or longer text means the
  // machine.
  return commandLine && _wcsicmp(commandLine, L"user") == 0 ? RegistrationScope::kUser
                                                            : RegistrationScope::kMachine;
}

// The initialiser of result_ uses classes_, so classes_ must be declared first in the class. The
// override holds for the whole process: other threads that open HKEY_CLASSES_ROOT meanwhile reach
// the user's classes too.
UserClassesRoot::UserClassesRoot()
    : result_(HRESULT_FROM_WIN32(
          classes_.Create(HKEY_CURRENT_USER, L"Software\\Classes", KEY_ALL_ACCESS))) {
  if (SUCCEEDED(result_))
    result_ = HRESULT_FROM_WIN32(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_.Get()));
}

UserClassesRoot::~UserClassesRoot() {
  // A null key restores the normal mapping, needed only if the override took effect.
  if (SUCCEEDED(result_)) RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
}

// A failed write does not stop the later ones, so the class may be partly registered when this
// returns the first failure.
HRESULT RegisterClassKeys(const ClassRegistration& registration, const std::wstring& serverPath) {
  const ClassRegistration& r = registration;
  const std::wstring clsid = GuidText(*r.clsid);
  const std::wstring key = L"CLSID\\" + clsid;
  ClassesRoot root;
  root.Set(key, r.description);
  if (r.server == ServerKind::kLocal) {
    // Quoted: an unquoted path with spaces would let COM start another program.
    root.Set(key + L"\\LocalServer32", L"\"" + serverPath + L"\"");
  } else {
    root.Set(key + L"\\InprocServer32", serverPath);
    if (r.threadingModel) root.Set(key + L"\\InprocServer32", r.threadingModel, L"ThreadingModel");
  }
  if (r.progId) root.Set(key + L"\\ProgID", r.progId);
  if (r.versionIndependentProgId)
    root.Set(key + L"\\VersionIndependentProgID", r.versionIndependentProgId);
  if (r.control) root.Set(key + L"\\Control", L"");
  // Tests for presence, not for zero: a status of 0 is written as "0".
  if (r.miscStatus) root.Set(key + L"\\MiscStatus", std::to_wstring(*r.miscStatus));
  if (r.insertable) root.Set(key + L"\\Insertable", L"");
  if (r.typeLib) {
    root.Set(key + L"\\TypeLib", GuidText(*r.typeLib));
    root.Set(key + L"\\Version", r.typeLibVersion);
  }
  // Resource id 0 means no bitmap; id 5 in C:\a.dll gives "C:\a.dll, 5".
  if (r.toolboxBitmap)
    root.Set(key + L"\\ToolboxBitmap32", serverPath + L", " + std::to_wstring(r.toolboxBitmap));
  // Clients may look the class up by either ProgID, so each gets its own CLSID key; CurVer links
  // the unversioned name to the versioned one.
  if (r.versionIndependentProgId) {
    const std::wstring independent = r.versionIndependentProgId;
    root.Set(independent, r.description);
    root.Set(independent + L"\\CLSID", clsid);
    if (r.progId) root.Set(independent + L"\\CurVer", r.progId);
  }
  if (r.progId) {
    const std::wstring versioned = r.progId;
    root.Set(versioned, r.description);
    root.Set(versioned + L"\\CLSID", clsid);
    if (r.insertable) root.Set(versioned + L"\\Insertable", L"");
  }
  return root.Result();
}

HRESULT UnregisterClassKeys(const ClassRegistration& registration) {
  ClassesRoot root;
  // This also takes the Implemented Categories keys, which lie below the CLSID key.
  root.DeleteTree(L"CLSID\\" + GuidText(*registration.clsid));
  if (registration.versionIndependentProgId) root.DeleteTree(registration.versionIndependentProgId);
  if (registration.progId) root.DeleteTree(registration.progId);
  return root.Result();
}

HRESULT RegisterInScope(RegistrationScope scope, const std::function<HRESULT()>& registration) {
  if (scope == RegistrationScope::kMachine) return registration();
  // The guard lives until the callback has returned, and undoes the redirection even when it
  // throws.
  const UserClassesRoot userClasses;
  // Without the redirection the callback's writes would not be confined to the user's classes, so
  // a failure ends here.
  MARLIN_RETURN_IF_FAILED(userClasses.Result());
  return registration();
}

std::vector<HRESULT> RegisterImplementedCategories(const ClassRegistration& registration,
                                                   RegistrationScope scope) {
  if (scope == RegistrationScope::kUser) return WriteImplementedCategoryKeys(registration);
  std::vector<HRESULT> results;
  if (registration.categoryCount == 0) return results;
  ComPtr<ICatRegister> manager;
  // A failure here is repeated for each category below, so the results still line up with
  // registration.categories.
  const HRESULT created =
      CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                       IID_ICatRegister, manager.ReceiveVoid());
  for (size_t i = 0; i < registration.categoryCount; ++i) {
    const Category& category = registration.categories[i];
    CATEGORYINFO info = {};
    info.catid = *category.id;
    info.lcid = 1033;
    // The description field holds 127 characters and the terminator.
    const size_t length = std::min(wcslen(category.description), std::size(info.szDescription) - 1);
    // copy_n writes no terminator; the zeroed struct supplies it. Of 200 characters 127 are copied
    // and the last element stays 0.
    std::copy_n(category.description, length, info.szDescription);
    HRESULT hr = created;
    if (SUCCEEDED(hr)) hr = manager->RegisterCategories(1, &info);
    if (SUCCEEDED(hr))
      hr = manager->RegisterClassImplCategories(*registration.clsid, 1, &info.catid);
    results.push_back(hr);
  }
  return results;
}

HRESULT RegisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
  ComPtr<ITypeLib> library;
  // For the machine one call loads and registers; for the user the library is first loaded without
  // registering it.
  if (scope == RegistrationScope::kMachine)
    return LoadTypeLibEx(modulePath.c_str(), REGKIND_REGISTER, library.Receive());
  MARLIN_RETURN_IF_FAILED(LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, library.Receive()));
  std::wstring path = modulePath;  // the function takes a writable string
  return RegisterTypeLibForUser(library.Get(), &path[0], nullptr);
}

HRESULT UnregisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope) {
  ComPtr<ITypeLib> library;
  // The module must still be loadable, because the identity to remove is read from its type
  // library.
  MARLIN_RETURN_IF_FAILED(LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, library.Receive()));
  TLIBATTR* attributes = nullptr;
  MARLIN_RETURN_IF_FAILED(library->GetLibAttr(&attributes));
  // Copied because the attributes belong to the library and may not be read after ReleaseTLibAttr.
  const TLIBATTR identity = *attributes;
  library->ReleaseTLibAttr(attributes);
  if (scope == RegistrationScope::kUser)
    return UnRegisterTypeLibForUser(identity.guid, identity.wMajorVerNum, identity.wMinorVerNum,
                                    identity.lcid, kSysKind);
  return UnRegisterTypeLib(identity.guid, identity.wMajorVerNum, identity.wMinorVerNum,
                           identity.lcid, kSysKind);
}

}  // namespace marlin::com
