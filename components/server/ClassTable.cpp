#include "ClassTable.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vek {
namespace {

struct Table {
  std::vector<ClassEntry> entries;
  bool sorted = false;
};

Table& TheTable() {
  static Table table;
  return table;
}

// Byte-wise order of the 16 CLSID bytes.
bool ClsidLess(const ClassEntry& a, const CLSID& b) {
  return std::memcmp(a.clsid, &b, sizeof(CLSID)) < 0;
}

std::string ClsidText(const CLSID& clsid) {
  wchar_t wide[40] = {};
  StringFromGUID2(clsid, wide, 40);
  char text[40] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// Creates HKEY_CLASSES_ROOT\path and sets its default value; a key that cannot be created is
// skipped.
void WriteKey(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// Deletes a key with everything below it, depth first: subkeys may have been added by others.
bool DeleteTree(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  for (;;) {
    char child[256];
    DWORD length = sizeof child;
    if (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    if (!DeleteTree(key, child)) {
      RegCloseKey(key);
      return false;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool RegisterClassEntry(const ClassEntry& entry) {
  Table& t = TheTable();
  t.entries.erase(std::remove_if(t.entries.begin(), t.entries.end(),
                                 [&](const ClassEntry& e) { return *e.clsid == *entry.clsid; }),
                  t.entries.end());
  t.entries.push_back(entry);
  t.sorted = false;
  return true;
}

const ClassEntry* FindClassEntry(REFCLSID clsid) {
  Table& t = TheTable();
  if (!t.sorted) {
    std::sort(t.entries.begin(), t.entries.end(),
              [](const ClassEntry& a, const ClassEntry& b) { return ClsidLess(a, *b.clsid); });
    t.sorted = true;
  }
  auto it = std::lower_bound(t.entries.begin(), t.entries.end(), clsid, ClsidLess);
  return it != t.entries.end() && *it->clsid == clsid ? &*it : nullptr;
}

const std::vector<ClassEntry>& ClassEntries() { return TheTable().entries; }

void RegisterClasses(const char* modulePath) {
  for (const ClassEntry& e : ClassEntries()) {
    const std::string clsid = ClsidText(*e.clsid);
    const std::string key = "CLSID\\" + clsid;
    WriteKey(key, e.description);
    WriteKey(key + "\\InprocServer32", modulePath);
    WriteKey(key + "\\ProgID", e.progId);
    WriteKey(key + "\\VersionIndependentProgID", e.versionIndependentProgId);
    WriteKey(e.versionIndependentProgId, e.description);
    WriteKey(std::string(e.versionIndependentProgId) + "\\CLSID", clsid);
    WriteKey(std::string(e.versionIndependentProgId) + "\\CurVer", e.progId);
    WriteKey(e.progId, e.description);
    WriteKey(std::string(e.progId) + "\\CLSID", clsid);
  }
}

void UnregisterClasses() {
  for (const ClassEntry& e : ClassEntries()) {
    DeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + ClsidText(*e.clsid));
    DeleteTree(HKEY_CLASSES_ROOT, e.versionIndependentProgId);
    DeleteTree(HKEY_CLASSES_ROOT, e.progId);
  }
}

}  // namespace vek
