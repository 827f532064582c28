// A COM class's entries in the registry, and the functions that write and remove them. Every key
// lives below HKEY_CLASSES_ROOT; the writing is in one place, so that a per-user install can send
// it to HKEY_CURRENT_USER\Software\Classes with RegOverridePredefKey.
//
// A class table describes each class once, adding what it needs to the plain entries:
//
//   constexpr ClassRegistration kControl =
//       ClassRegistration{&CLSID_Ctrl, L"My Control", L"My.Ctrl.1", L"My.Ctrl"}
//           .WithThreadingModel(L"Apartment")
//           .AsControl(0x20191)
//           .WithTypeLib(LIBID_MyLib, L"1.0");
#pragma once

#include <marlin/RegKey.h>

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace marlin::com {

enum class ServerKind { kInproc, kLocal };

// Whose classes a server's registration changes: every user's (HKEY_LOCAL_MACHINE\Software\Classes,
// what regsvr32 does; administrators only), or the installing user's alone
// (HKEY_CURRENT_USER\Software\Classes; no administrator rights needed).
enum class RegistrationScope { kMachine, kUser };

// The scope a DllInstall command line asks for: "user" (any case) the user's, otherwise every
// user's.
RegistrationScope ScopeOf(const wchar_t* commandLine);

// For its lifetime, HKEY_CLASSES_ROOT of this process is the user's own classes key, so that
// every key the functions below write or delete lands there. One at a time, on one thread: the
// override holds for the whole process.
class UserClassesRoot {
 public:
  UserClassesRoot();
  ~UserClassesRoot();
  UserClassesRoot(const UserClassesRoot&) = delete;
  UserClassesRoot& operator=(const UserClassesRoot&) = delete;

  // S_OK once the override holds; the reason otherwise.
  HRESULT Result() const { return result_; }

 private:
  RegKey classes_;
  HRESULT result_;
};

// Runs `registration` (which registers or unregisters) with HKEY_CLASSES_ROOT sent to the user's
// classes when `scope` is the user's; its result, or why the keys could not be sent there.
HRESULT RegisterInScope(RegistrationScope scope, const std::function<HRESULT()>& registration);

// A component category a class implements, created with this description when it is registered.
struct Category {
  const GUID* id;
  const wchar_t* description;
};

struct ClassRegistration {
  const CLSID* clsid;
  const wchar_t* description;
  const wchar_t* progId;                    // "Vendor.Class.1", or null for none
  const wchar_t* versionIndependentProgId;  // "Vendor.Class", or null for none
  ServerKind server = ServerKind::kInproc;
  const wchar_t* threadingModel = nullptr;  // none written when null
  bool control = false;
  std::optional<DWORD> miscStatus = std::nullopt;
  bool insertable = false;
  const GUID* typeLib = nullptr;
  const wchar_t* typeLibVersion = nullptr;
  WORD toolboxBitmap = 0;  // resource id of the module's bitmap, 0 for none
  const Category* categories = nullptr;
  size_t categoryCount = 0;

  // LocalServer32 with the program's path quoted, instead of InprocServer32.
  constexpr ClassRegistration AsLocalServer() const {
    ClassRegistration copy = *this;
    copy.server = ServerKind::kLocal;
    return copy;
  }
  constexpr ClassRegistration WithThreadingModel(const wchar_t* model) const {
    ClassRegistration copy = *this;
    copy.threadingModel = model;
    return copy;
  }
  // The "Control" key and the OLEMISC flags a container reads before it creates the control.
  constexpr ClassRegistration AsControl(DWORD status) const {
    ClassRegistration copy = *this;
    copy.control = true;
    copy.miscStatus = status;
    return copy;
  }
  constexpr ClassRegistration AsInsertable() const {
    ClassRegistration copy = *this;
    copy.insertable = true;
    return copy;
  }
  constexpr ClassRegistration WithTypeLib(const GUID& libid, const wchar_t* version) const {
    ClassRegistration copy = *this;
    copy.typeLib = &libid;
    copy.typeLibVersion = version;
    return copy;
  }
  constexpr ClassRegistration WithToolboxBitmap(WORD resource) const {
    ClassRegistration copy = *this;
    copy.toolboxBitmap = resource;
    return copy;
  }
  template <size_t count>
  constexpr ClassRegistration WithCategories(const Category (&list)[count]) const {
    ClassRegistration copy = *this;
    copy.categories = list;
    copy.categoryCount = count;
    return copy;
  }
};

// Writes the class's keys, its server being the file `serverPath`:
//   CLSID\{clsid} = description, with InprocServer32 (or LocalServer32) = path
//     [ThreadingModel], ProgID, VersionIndependentProgID, [Control], [MiscStatus],
//     [Insertable], [TypeLib, Version], [ToolboxBitmap32 = "path, id"];
//   <version-independent ProgID> = description, with CLSID and CurVer;
//   <ProgID> = description, with CLSID [and Insertable].
// Every key is tried; the result is the first failure, or S_OK.
HRESULT RegisterClassKeys(const ClassRegistration& registration, const std::wstring& serverPath);

// Removes CLSID\{clsid} and the trees of both ProgIDs, with whatever others added below them. Keys
// that are not there count as removed; the result is the first failure, or S_OK.
HRESULT UnregisterClassKeys(const ClassRegistration& registration);

// For every user: creates each of the class's categories with the system's component category
// manager (locale 1033, the description cut to 127 characters) and registers the class as
// implementing each one created. For the user alone: writes the class's "Implemented Categories"
// keys, which go with the class's key; the categories themselves are the system's. One result per
// category, in order.
std::vector<HRESULT> RegisterImplementedCategories(
    const ClassRegistration& registration, RegistrationScope scope = RegistrationScope::kMachine);

// Registers the type library embedded in the module at `modulePath` (its TYPELIB resource).
HRESULT RegisterTypeLibrary(const std::wstring& modulePath,
                            RegistrationScope scope = RegistrationScope::kMachine);

// Unregisters the type library embedded in the module at `modulePath`, for this build's bitness.
HRESULT UnregisterTypeLibrary(const std::wstring& modulePath,
                              RegistrationScope scope = RegistrationScope::kMachine);

}  // namespace marlin::com
