/*
 * Supplies a COM object to serve and a private registry tree to register it in. PrivateClassesRoot
 * creates a key under HKEY_CURRENT_USER, points this process's HKEY_CLASSES_ROOT at it, and undoes
 * both on destruction; the redirection is process-wide and the path depends on the process id
 * alone, so two roots must not be alive together. Contents walks the tree through two helpers that
 * call one another, while Has and Value look up single entries. Probe keeps its instance count in
 * one shared counter.
 */
#include "kit_test_support.h"

#include <cstring>

namespace kit_test {
namespace {

LONG g_liveProbes = 0;

// Declared ahead because AddSubkeys and AddKey recurse through one another.
void AddKey(HKEY key, const std::string& path, Entries* entries);

// The keys below `key`, whose own path is `path` (empty for the root).
void AddSubkeys(HKEY key, const std::string& path, Entries* entries) {
  for (DWORD i = 0;; ++i) {
    char name[256];
    // The call overwrites this with the length it found, so it is set again on each turn;
    // otherwise a short name would shrink the room for the next.
    DWORD nameLength = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    marlin::RegKey child;
    if (child.Open(key, name, KEY_READ) == ERROR_SUCCESS)
      AddKey(child.Get(), path.empty() ? name : path + "\\" + name, entries);
  }
}

void AddKey(HKEY key, const std::string& path, Entries* entries) {
  bool hasDefault = false;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    char data[2048];
    DWORD size = sizeof data;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &size) != ERROR_SUCCESS)
      break;
    // The first zero byte must also be the last byte. "abc" stored in 4 bytes passes; "ab" with
    // two terminators finds its zero at offset 2, not 3, and becomes "(type 1)".
    const bool terminatedText =
        type == REG_SZ && size > 0 && std::memchr(data, 0, size) == data + size - 1;
    const std::string text =
        terminatedText ? std::string(data, size - 1) : "(type " + std::to_string(type) + ")";
    hasDefault = hasDefault || nameLength == 0;
    (*entries)[nameLength == 0 ? path : path + "|" + name] = text;
  }
  if (!hasDefault) (*entries)[path] = "(no value)";
  AddSubkeys(key, path, entries);
}

}  // namespace

Probe::Probe(IUnknown* outer) : ComObject(outer) { InterlockedIncrement(&g_liveProbes); }
Probe::~Probe() { InterlockedDecrement(&g_liveProbes); }
LONG Probe::Live() { return g_liveProbes; }

HRESULT STDMETHODCALLTYPE Probe::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kProbeClsid;
  return S_OK;
}

IUnknown* Probe::FindInterface(REFIID iid) {
  return iid == IID_IPersist ? static_cast<IPersist*>(this) : nullptr;
}

HRESULT STDMETHODCALLTYPE Outer::QueryInterface(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

std::string Text(const GUID& guid) {
  // A GUID in braces takes 38 characters, and the terminator makes 39.
  wchar_t wide[39] = {};
  StringFromGUID2(guid, wide, 39);
  return std::string(wide, wide + 38);
}

PrivateClassesRoot::PrivateClassesRoot(State state)
    : path_("Software\\MarlinTests\\KitClasses" + std::to_string(GetCurrentProcessId())) {
  // Clears what an earlier process with the same id may have left behind.
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  root_.Create(HKEY_CURRENT_USER, path_.c_str(), KEY_ALL_ACCESS);
  // The open handle stays, but the key it names is gone.
  if (state == State::kDeleted) RegDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
  RegOverridePredefKey(HKEY_CLASSES_ROOT, root_.Get());
}

PrivateClassesRoot::~PrivateClassesRoot() {
  // The redirection ends before its target key is closed and deleted.
  RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  root_.Close();
  RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
}

Entries PrivateClassesRoot::Contents() const {
  Entries entries;
  AddSubkeys(root_.Get(), "", &entries);
  return entries;
}

bool PrivateClassesRoot::Has(const std::string& path) const {
  marlin::RegKey key;
  return key.Open(root_.Get(), path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

std::string PrivateClassesRoot::Value(const std::string& path, const char* name) const {
  char value[1024] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(root_.Get(), path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "<missing>";
  return value;
}

}  // namespace kit_test
