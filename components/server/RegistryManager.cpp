// VekRegistryManager: lists the plug-ins of a category of the product's registry tree and creates
// them, handing each a property store over its own settings. Also the plug-in enumerator and the
// property store it hands out.
#include "Classes.h"

#include <VekComponents.h>
#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>
#include <marlin/RegKey.h>
#include <marlin/com/ComObject.h>

#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vek {
namespace {

using marlin::ComPtr;
using marlin::RegKey;

constexpr DWORD kPluginContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
constexpr size_t kClsidChars = 38;
// Subkey names and the plug-in's describing strings are read into buffers of this size.
constexpr DWORD kNameBuffer = 261;

// Registry failures as the callers see them.
HRESULT FromStatus(LONG status) { return HRESULT_FROM_WIN32(static_cast<unsigned long>(status)); }

// UTF-16 to ANSI; false when the text cannot be converted.
bool ToAnsi(LPCWSTR text, std::string* out) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  std::string converted(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, &converted[0], size, nullptr, nullptr) != size)
    return false;
  converted.resize(static_cast<size_t>(size) - 1);  // drop the terminator
  *out = std::move(converted);
  return true;
}

// ANSI text of `length` bytes (no terminator needed) as a new CoTaskMemAlloc'ed UTF-16 string.
LPWSTR NewWideString(const char* text, int length) {
  const int wide = length > 0 ? MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0) : 0;
  if (length > 0 && wide <= 0) return nullptr;
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((static_cast<size_t>(wide) + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  if (wide > 0) MultiByteToWideChar(CP_ACP, 0, text, length, out, wide);
  out[wide] = L'\0';
  return out;
}

// "Software\Lumeda\TOOLKIT\<category>", plus "\{clsid}" when a CLSID is given.
bool BuildPath(LPCWSTR category, const CLSID* clsid, std::string* path) {
  try {
    std::string name;
    if (!ToAnsi(category, &name)) return false;
    *path = kVekPluginTree + name;
    if (clsid) {
      WCHAR text[kClsidChars + 1];
      std::string ansi;
      if (StringFromGUID2(*clsid, text, kClsidChars + 1) == 0 || !ToAnsi(text, &ansi)) return false;
      *path += '\\';
      *path += ansi;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int HexDigit(WCHAR c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Only the registry form with braces counts: CLSIDFromString would also take ProgIDs.
bool ParseRegistryClsid(const WCHAR* text, CLSID* clsid) {
  if (lstrlenW(text) != static_cast<int>(kClsidChars) || text[0] != L'{' ||
      text[kClsidChars - 1] != L'}')
    return false;
  uint8_t bytes[16];
  size_t count = 0;
  for (size_t i = 1; i < kClsidChars - 1;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != L'-') return false;
      ++i;
      continue;
    }
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[count++] = static_cast<uint8_t>(high << 4 | low);
    i += 2;
  }
  if (count != 16) return false;
  // The text is big-endian per field.
  clsid->Data1 =
      static_cast<unsigned long>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  clsid->Data2 = static_cast<unsigned short>(bytes[4] << 8 | bytes[5]);
  clsid->Data3 = static_cast<unsigned short>(bytes[6] << 8 | bytes[7]);
  std::memcpy(clsid->Data4, bytes + 8, 8);
  return true;
}

// Reads a value of any type and size; ERROR_SUCCESS with *data holding exactly its bytes.
LONG QueryValue(HKEY key, const char* name, DWORD* type, std::vector<BYTE>* data) {
  // The value can grow between the size query and the read; try again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    data->assign(size, 0);
    if (size == 0) return ERROR_SUCCESS;
    DWORD got = size;
    status = RegQueryValueExA(key, name, nullptr, type, data->data(), &got);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return status;
    data->resize(std::min(got, size));
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

// --- property store

constexpr size_t kAnySize = static_cast<size_t>(-1);

class PropertyStore final : public marlin::com::ComObject, public IVekRegistryStore {
 public:
  PropertyStore() : ComObject(nullptr) {}

  MARLIN_FORWARD_IUNKNOWN

  // Opens the plug-in's keys at `path` in both hives and reads its name table. S_FALSE: there is
  // no user key, so the store can only read.
  HRESULT Open(const std::string& path) {
    machine_.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ);
    user_.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ);
    // Opened, never created: a user without settings of their own reads the machine's.
    const LONG writeStatus = writable_.Open(HKEY_CURRENT_USER, path.c_str(), KEY_ALL_ACCESS);
    if (!Registration()) return E_UNEXPECTED;

    names_.clear();
    DWORD type = 0;
    std::vector<BYTE> table;
    LONG status;
    try {
      status = QueryValue(Registration()->Get(), "Assoc", &type, &table);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (status == ERROR_SUCCESS && type == REG_BINARY) {
      // A table without any name (too short, or a count whose identifiers do not fit) is refused
      // whole; the store then has no names.
      const uint64_t size = table.size();
      const uint64_t count = size >= 4 ? marlin::LoadU32LE(table.data()) : 0;
      const uint64_t namesAt = 4 + 4 * count;
      if (size < 4 || namesAt >= size) return writable_ ? S_OK : FromStatus(writeStatus);
      HRESULT hr = ReadNames(table.data(), static_cast<size_t>(size), static_cast<size_t>(count));
      if (FAILED(hr)) return hr;
    }
    return writable_ ? S_OK : S_FALSE;
  }

  // IVekPropertyStore
  HRESULT STDMETHODCALLTYPE GetString(LONG id, LPWSTR* value) override {
    if (!Registration()) return E_UNEXPECTED;
    if (!value) return E_POINTER;
    *value = nullptr;
    std::vector<BYTE> data;
    const HRESULT hr = Read(id, REG_SZ, kAnySize, &data);
    if (hr != S_OK) return hr;
    // A stored text need not carry its terminator; it ends at the first NUL or the value's end.
    const auto* text = reinterpret_cast<const char*>(data.data());
    const void* zero = data.empty() ? nullptr : std::memchr(text, 0, data.size());
    const size_t length =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : data.size();
    *value = NewWideString(text, static_cast<int>(length));
    return *value ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE GetDword(LONG id, DWORD* value) override {
    if (!Registration()) return E_UNEXPECTED;
    if (!value) return E_POINTER;
    std::vector<BYTE> data;
    const HRESULT hr = Read(id, REG_DWORD, 4, &data);
    if (hr != S_OK) return hr;
    *value = marlin::LoadU32LE(data.data());
    return S_OK;
  }

  // A size of 0 asks for an empty binary value: S_OK when one exists, and buffer is not touched.
  HRESULT STDMETHODCALLTYPE GetBinary(LONG id, BYTE* buffer, ULONG size) override {
    if (!Registration()) return E_UNEXPECTED;
    if (!buffer && size != 0) return E_POINTER;
    std::vector<BYTE> data;
    const HRESULT hr = Read(id, REG_BINARY, size, &data);
    if (hr != S_OK) return hr;
    if (size) std::memcpy(buffer, data.data(), size);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetObject(LONG id, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Registration()) return E_UNEXPECTED;
    std::vector<BYTE> data;
    HRESULT hr = Read(id, REG_BINARY, kAnySize, &data);
    if (hr != S_OK) return hr;
    // Too short to name a class: not an object value.
    if (data.size() < sizeof(CLSID)) return VEK_E_NOTFOUND;
    CLSID clsid;
    std::memcpy(&clsid, data.data(), sizeof clsid);
    ComPtr<IVekPersistMem> persist;
    hr =
        CoCreateInstance(clsid, nullptr, kPluginContext, IID_IVekPersistMem, persist.ReceiveVoid());
    if (FAILED(hr)) return hr;
    ULONG length = static_cast<ULONG>(data.size() - sizeof(CLSID));
    hr = persist->Load(data.data() + sizeof(CLSID), &length);
    if (FAILED(hr)) return hr;
    return persist->QueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE SetString(LONG id, LPCWSTR value) override {
    if (!value) return E_POINTER;
    if (!writable_) return E_UNEXPECTED;
    const char* name = NameOf(id);
    if (!name) return VEK_E_NOTFOUND;
    std::string text;
    try {
      if (!ToAnsi(value, &text)) return E_INVALIDARG;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return Write(name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  }

  HRESULT STDMETHODCALLTYPE SetDword(LONG id, DWORD value) override {
    if (!writable_) return E_UNEXPECTED;
    const char* name = NameOf(id);
    if (!name) return VEK_E_NOTFOUND;
    BYTE bytes[4];
    marlin::StoreU32LE(bytes, value);
    return Write(name, REG_DWORD, bytes, sizeof bytes);
  }

  HRESULT STDMETHODCALLTYPE SetBinary(LONG id, const BYTE* value, ULONG size) override {
    if (!value) return E_POINTER;
    if (!writable_) return E_UNEXPECTED;
    const char* name = NameOf(id);
    if (!name) return VEK_E_NOTFOUND;
    return Write(name, REG_BINARY, value, size);
  }

  HRESULT STDMETHODCALLTYPE SetObject(LONG id, IUnknown* object) override {
    if (!object) return E_POINTER;
    if (!writable_) return E_UNEXPECTED;
    const char* name = NameOf(id);
    if (!name) return VEK_E_NOTFOUND;
    ComPtr<IVekPersistMem> persist;
    if (FAILED(object->QueryInterface(IID_IVekPersistMem, persist.ReceiveVoid())))
      return E_INVALIDARG;
    ULONG sizeMax = 0;
    HRESULT hr = persist->GetSizeMax(&sizeMax);
    if (FAILED(hr)) return hr;
    if (sizeMax > MAXDWORD - sizeof(CLSID)) return E_OUTOFMEMORY;
    std::vector<BYTE> block;
    try {
      block.assign(sizeof(CLSID) + sizeMax, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    CLSID clsid;
    hr = persist->GetClassID(&clsid);
    if (FAILED(hr)) return hr;
    std::memcpy(block.data(), &clsid, sizeof clsid);
    ULONG saved = sizeMax;
    hr = persist->Save(block.data() + sizeof(CLSID), &saved);
    if (FAILED(hr)) return hr;
    // An object that claims to have written more than it promised is not stored.
    if (saved > sizeMax) return E_UNEXPECTED;
    return Write(name, REG_BINARY, block.data(), static_cast<DWORD>(sizeof(CLSID) + saved));
  }

  HRESULT STDMETHODCALLTYPE DeleteValue(LONG id) override {
    if (!writable_) return E_UNEXPECTED;
    const char* name = NameOf(id);
    if (!name) return VEK_E_NOTFOUND;
    const LONG status = RegDeleteValueA(writable_.Get(), name);
    return status == ERROR_SUCCESS ? S_OK : FromStatus(status);
  }

  // IVekRegistryStore. A plug-in's names come from its registration only.
  HRESULT STDMETHODCALLTYPE DefineNames(const VekValueName*, ULONG) override {
    return E_UNEXPECTED;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekPropertyStore || iid == IID_IVekRegistryStore)
      return static_cast<IVekRegistryStore*>(this);
    return nullptr;
  }

 private:
  // The table: a u32 count, count u32 identifiers, then count NUL-terminated names. Names are
  // taken while the value lasts: a last name without its terminator ends at the value's end, and
  // identifiers whose names lie past the end are dropped.
  HRESULT ReadNames(const BYTE* table, size_t size, size_t count) {
    marlin::ByteReader ids(table + 4, 4 * count);
    marlin::ByteReader names(table + 4 + 4 * count, size - 4 - 4 * count);
    try {
      for (size_t i = 0; i < count && names.Remaining() > 0; ++i) {
        uint32_t id = 0;
        ids.ReadU32(&id);
        const char* text = nullptr;
        size_t length = 0;
        if (!names.ReadCString(&text, &length)) {
          length = names.Remaining();
          names.ReadBytes(length, reinterpret_cast<const uint8_t**>(&text));
        }
        names_.emplace_back(static_cast<LONG>(id), std::string(text, length));
      }
    } catch (const std::bad_alloc&) {
      names_.clear();
      return E_OUTOFMEMORY;
    }
    std::stable_sort(names_.begin(), names_.end(),
                     [](const Name& a, const Name& b) { return a.first < b.first; });
    return S_OK;
  }

  const char* NameOf(LONG id) const {
    const auto it =
        std::lower_bound(names_.begin(), names_.end(), id,
                         [](const Name& entry, LONG wanted) { return entry.first < wanted; });
    return it != names_.end() && it->first == id ? it->second.c_str() : nullptr;
  }

  // The key that registers the plug-in: the machine's, or for a plug-in installed for this user
  // alone the user's, which then also holds the user's values.
  const RegKey* Registration() const {
    if (machine_) return &machine_;
    return user_ ? &user_ : nullptr;
  }

  // The user's value if it has the type (and size) asked for, else the machine's.
  HRESULT Read(LONG id, DWORD type, size_t size, std::vector<BYTE>* data) const {
    const char* name = NameOf(id);
    if (!name) return VEK_E_NOTFOUND;
    for (const RegKey* key : {&user_, &machine_}) {
      if (!*key) continue;
      DWORD found = 0;
      try {
        if (QueryValue(key->Get(), name, &found, data) != ERROR_SUCCESS) continue;
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      if (found == type && (size == kAnySize || data->size() == size)) return S_OK;
    }
    return VEK_E_NOTFOUND;
  }

  HRESULT Write(const char* name, DWORD type, const BYTE* data, DWORD size) {
    const LONG status = RegSetValueExA(writable_.Get(), name, 0, type, data, size);
    return status == ERROR_SUCCESS ? S_OK : FromStatus(status);
  }

  using Name = std::pair<LONG, std::string>;

  RegKey user_;
  RegKey machine_;
  RegKey writable_;
  std::vector<Name> names_;  // sorted by identifier
};

// --- plug-in enumerator

class PluginEnumerator final : public marlin::com::ComObject, public IVekEnumPlugins {
 public:
  PluginEnumerator() : ComObject(nullptr) {}

  MARLIN_FORWARD_IUNKNOWN

  // Opens the category key in the machine's and the user's hive and takes their numbers of
  // subkeys; later subkeys are not seen. The machine's plug-ins come first, then those installed
  // for this user alone. Neither key there: the machine key's failure.
  HRESULT Open(const std::string& path) {
    try {
      path_ = path;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const LONG status = OpenCategory(HKEY_LOCAL_MACHINE, path, &machine_, &machineCount_);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return FromStatus(status);
    DWORD userCount = 0;
    if (OpenCategory(HKEY_CURRENT_USER, path, &user_, &userCount) != ERROR_SUCCESS && !machine_)
      return FromStatus(status);
    count_ = machineCount_ + userCount;
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG n, VekPluginInfo* records, ULONG* fetched) override {
    if (!IsOpen()) return E_UNEXPECTED;
    if (!records) return E_INVALIDARG;
    if (n > 1 && (!fetched || *fetched < n)) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    if (position_ >= count_) return S_FALSE;

    ULONG filled = 0;
    for (ULONG examined = 0; examined < n && position_ < count_; ++examined) {
      const DWORD index = position_++;
      VekPluginInfo record = {};
      if (!ReadPlugin(index, &record)) continue;
      if (!record.Name) {
        // A describing string could not be allocated: hand out nothing from this call.
        for (ULONG i = 0; i < filled; ++i) FreeRecord(&records[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      records[filled++] = record;
      if (fetched) *fetched = filled;
    }
    return !fetched || *fetched == n ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
    if (!IsOpen()) return E_UNEXPECTED;
    if (n < count_ - position_) {
      position_ += n;
      return S_OK;
    }
    position_ = count_;
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    if (!IsOpen()) return E_UNEXPECTED;
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IVekEnumPlugins** copy) override {
    if (!IsOpen()) return E_UNEXPECTED;
    if (!copy) return E_POINTER;
    *copy = nullptr;
    ComPtr<PluginEnumerator> clone(new (std::nothrow) PluginEnumerator());
    if (!clone) return E_OUTOFMEMORY;
    const HRESULT hr = clone->Open(path_);
    if (FAILED(hr)) return hr;
    *copy = clone.Detach();
    return S_OK;
  }

  static void FreeRecord(VekPluginInfo* record) {
    CoTaskMemFree(record->Name);
    CoTaskMemFree(record->Maker);
    CoTaskMemFree(record->FullName);
    record->Name = record->Maker = record->FullName = nullptr;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IVekEnumPlugins ? static_cast<IVekEnumPlugins*>(this) : nullptr;
  }

 private:
  bool IsOpen() const { return machine_ || user_; }

  static LONG OpenCategory(HKEY hive, const std::string& path, RegKey* key, DWORD* count) {
    LONG status = key->Open(hive, path.c_str(), KEY_READ);
    if (status != ERROR_SUCCESS) return status;
    status = RegQueryInfoKeyA(key->Get(), nullptr, nullptr, nullptr, count, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) key->Close();
    return status;
  }

  // Describes the plug-in at subkey `index` (the machine's subkeys, then the user's). False: not a
  // plug-in (not a CLSID, a describing string missing, or the user's settings of a machine's
  // plug-in). True with a null Name: out of memory, nothing left allocated.
  bool ReadPlugin(DWORD index, VekPluginInfo* record) {
    const bool inMachine = index < machineCount_;
    const RegKey& category = inMachine ? machine_ : user_;
    if (!category) return false;
    DWORD length = kNameBuffer;
    if (RegEnumKeyExA(category.Get(), inMachine ? index : index - machineCount_, ansiName_, &length,
                      nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
    ansiName_[std::min<DWORD>(length, kNameBuffer - 1)] = '\0';
    if (MultiByteToWideChar(CP_ACP, 0, ansiName_, -1, wideName_, kNameBuffer) == 0) return false;
    CLSID clsid;
    if (!ParseRegistryClsid(wideName_, &clsid)) return false;
    if (!inMachine && machine_) {
      RegKey registered;
      if (registered.Open(machine_.Get(), ansiName_, KEY_READ) == ERROR_SUCCESS) return false;
    }

    RegKey plugin;
    if (plugin.Open(category.Get(), ansiName_, KEY_READ) != ERROR_SUCCESS) return false;
    LPWSTR* const strings[3] = {&record->Name, &record->Maker, &record->FullName};
    static const char* const kStrings[3] = {"Name", "Maker", "FullName"};
    bool outOfMemory = false;
    for (int i = 0; i < 3; ++i) {
      int textLength = 0;
      if (!ReadText(plugin, kStrings[i], &textLength)) {
        FreeRecord(record);
        return false;
      }
      *strings[i] = NewWideString(ansiName_, textLength);
      if (!*strings[i]) outOfMemory = true;
    }
    if (outOfMemory) {
      FreeRecord(record);
      return true;
    }
    record->VersionMajor = ReadVersion(plugin.Get(), "VersionMajor", 1);
    record->VersionMinor = ReadVersion(plugin.Get(), "VersionMinor", 0);
    record->VersionPatchLevel = ReadVersion(plugin.Get(), "VersionPatchLevel", 0);
    record->clsid = clsid;
    return true;
  }

  // A REG_SZ value of at most 260 bytes into the name buffer (which the subkey name no longer
  // needs); *length excludes any terminator.
  bool ReadText(const RegKey& key, const char* name, int* length) {
    if (!key.ReadText(name, ansiName_, kNameBuffer)) return false;
    *length = lstrlenA(ansiName_);
    return true;
  }

  // A 4-byte value, or the default when it is missing or of another size.
  static LONG ReadVersion(HKEY key, const char* name, LONG fallback) {
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS ||
        size != sizeof bytes)
      return fallback;
    return static_cast<LONG>(marlin::LoadU32LE(bytes));
  }

  std::string path_;
  RegKey machine_;
  RegKey user_;
  DWORD machineCount_ = 0;
  DWORD count_ = 0;
  DWORD position_ = 0;
  char ansiName_[kNameBuffer] = {};
  WCHAR wideName_[kNameBuffer] = {};
};

// --- the manager

class RegistryManager final : public marlin::com::ComObject, public IVekRegistryManager {
 public:
  explicit RegistryManager(IUnknown* outer) : ComObject(outer) {}

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE CreatePlugin(LPCWSTR category, REFCLSID clsid, REFIID iid,
                                         void** plugin) override {
    if (!category || !plugin) return E_POINTER;
    *plugin = nullptr;
    std::string path;
    if (!BuildPath(category, &clsid, &path)) return E_OUTOFMEMORY;
    ComPtr<PropertyStore> store(new (std::nothrow) PropertyStore());
    if (!store) return E_OUTOFMEMORY;
    HRESULT hr = store->Open(path);
    if (FAILED(hr)) return hr;

    ComPtr<IUnknown> object;
    hr = CoCreateInstance(clsid, nullptr, kPluginContext, iid, object.ReceiveVoid());
    if (FAILED(hr)) return hr;
    ComPtr<IVekPluginInit> init;
    hr = object->QueryInterface(IID_IVekPluginInit, init.ReceiveVoid());
    if (FAILED(hr)) return hr;
    hr = init->Initialize(static_cast<IVekRegistryStore*>(store.Get()));
    if (FAILED(hr)) return hr;
    *plugin = object.Detach();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumPlugins(LPCWSTR category, IVekPluginCallback* callback) override {
    if (!callback) return E_POINTER;
    ComPtr<IVekEnumPlugins> plugins;
    HRESULT hr = GetCategoryEnum(category, plugins.Receive());
    if (FAILED(hr)) return hr;
    for (;;) {
      VekPluginInfo record = {};
      hr = plugins->Next(1, &record, nullptr);
      if (hr != S_OK) return hr;
      // Without a count, Next also answers S_OK for a subkey that is no plug-in; it fills nothing.
      if (!record.Name) continue;
      hr = callback->OnPlugin(record.Name, record.VersionMajor, record.VersionMinor,
                              record.VersionPatchLevel, record.Maker, record.FullName,
                              &record.clsid, this);
      PluginEnumerator::FreeRecord(&record);
      if (hr != S_OK) return hr;
    }
  }

  HRESULT STDMETHODCALLTYPE GetCategoryEnum(LPCWSTR category, IVekEnumPlugins** plugins) override {
    if (!category || !plugins) return E_INVALIDARG;
    *plugins = nullptr;
    std::string path;
    if (!BuildPath(category, nullptr, &path)) return E_OUTOFMEMORY;
    ComPtr<PluginEnumerator> enumerator(new (std::nothrow) PluginEnumerator());
    if (!enumerator) return E_OUTOFMEMORY;
    const HRESULT hr = enumerator->Open(path);
    if (FAILED(hr)) return hr;
    *plugins = enumerator.Detach();
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IVekRegistryManager ? static_cast<IVekRegistryManager*>(this) : nullptr;
  }
};

}  // namespace

HRESULT CreateRegistryManager(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<RegistryManager>(outer, iid, out);
}

}  // namespace vek
