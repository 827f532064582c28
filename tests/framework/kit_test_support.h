// What the server kit's tests share: a small object of the kit's model, an outer object to
// aggregate it, and a private HKEY_CLASSES_ROOT whose contents a test can read back whole.
#pragma once

#include <marlin/RegKey.h>
#include <marlin/com/ComObject.h>

#include <objidl.h>

#include <map>
#include <string>

namespace kit_test {

// {C0F3A1D2-7E55-4B0C-8F3A-6A1B2C3D4E01}
inline constexpr CLSID kProbeClsid = {
    0xc0f3a1d2, 0x7e55, 0x4b0c, {0x8f, 0x3a, 0x6a, 0x1b, 0x2c, 0x3d, 0x4e, 0x01}};

// An object of the kit's model with one interface of its own, IPersist, which answers
// kProbeClsid. Counts its live instances.
class Probe final : public marlin::com::ComObject, public IPersist {
 public:
  explicit Probe(IUnknown* outer);

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

  static LONG Live();

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  ~Probe() override;
};

// An outer object that only counts the references its aggregated inner object sends it.
class Outer final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

// The registry form of a GUID, "{...}".
std::string Text(const GUID& guid);

// Keys and values as a test expects them: "path" for a key's default value ("(no value)" when it
// has none) and "path|name" for a named value; text for REG_SZ data ending in one terminator,
// "(type n)" for anything else.
using Entries = std::map<std::string, std::string>;

// Sends HKEY_CLASSES_ROOT of this process to a private key while it lives, so that registering
// cannot disturb the classes other tests use. A deleted root stands for a place that takes no
// keys.
class PrivateClassesRoot {
 public:
  enum class State { kWritable, kDeleted };

  explicit PrivateClassesRoot(State state = State::kWritable);
  ~PrivateClassesRoot();
  PrivateClassesRoot(const PrivateClassesRoot&) = delete;
  PrivateClassesRoot& operator=(const PrivateClassesRoot&) = delete;

  // Everything below the root.
  Entries Contents() const;
  bool Has(const std::string& path) const;
  // A key's REG_SZ value, "<missing>" when there is none.
  std::string Value(const std::string& path, const char* name = nullptr) const;

 private:
  std::string path_;
  marlin::RegKey root_;
};

}  // namespace kit_test
