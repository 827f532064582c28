// VekDefaultWinFileSettings: the file a file window shows, and its type.
#include "Classes.h"

#include <VekComponents.h>
#include <marlin/com/ComObject.h>

#include <objbase.h>

#include <cstring>
#include <cwchar>

namespace vek {
namespace {

constexpr size_t kNameLength = 260;

class FileSettings final : public marlin::com::ComObject,
                           public IVekFileSettings,
                           public IVekFileSettingsEdit {
 public:
  explicit FileSettings(IUnknown* outer) : ComObject(outer) {}

  MARLIN_FORWARD_IUNKNOWN

  // IVekFileSettings
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* name) override { return HandOut(name_, name); }
  HRESULT STDMETHODCALLTYPE GetFileName2(LPWSTR* name) override { return HandOut(name2_, name); }
  HRESULT STDMETHODCALLTYPE GetFileType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = type_;
    return S_OK;
  }

  // IVekFileSettingsEdit
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR name) override { return Store(name_, name); }
  HRESULT STDMETHODCALLTYPE SetFileName2(LPCWSTR name) override { return Store(name2_, name); }
  HRESULT STDMETHODCALLTYPE SetFileType(LONG type) override {
    type_ = type;
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekFileSettings) return static_cast<IVekFileSettings*>(this);
    if (iid == IID_IVekFileSettingsEdit) return static_cast<IVekFileSettingsEdit*>(this);
    return nullptr;
  }

 private:
  // A name that does not fit is refused rather than cut: a cut name would name another file.
  static HRESULT Store(wchar_t (&buffer)[kNameLength + 1], LPCWSTR name) {
    if (!name) return E_POINTER;
    const size_t length = wcsnlen(name, kNameLength + 1);
    if (length > kNameLength) return E_INVALIDARG;
    wmemcpy(buffer, name, length);
    buffer[length] = L'\0';
    return S_OK;
  }

  static HRESULT HandOut(const wchar_t (&buffer)[kNameLength + 1], LPWSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const size_t bytes = sizeof buffer;  // 522 bytes: 261 UTF-16 characters
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memset(copy, 0, bytes);
    wmemcpy(copy, buffer, wcslen(buffer));
    *out = copy;
    return S_OK;
  }

  wchar_t name_[kNameLength + 1] = {};
  wchar_t name2_[kNameLength + 1] = {};
  LONG type_ = 1;
};

}  // namespace

HRESULT CreateFileSettings(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<FileSettings>(outer, iid, out);
}

}  // namespace vek
