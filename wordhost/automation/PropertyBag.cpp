/*
 * Stores named properties as text and converts at the edges. Write turns the caller's VARIANT into
 * a string, and Read turns the string into the type already set in the caller's VARIANT. Names
 * match without regard to case, so writing "Size" after "size" replaces the value and adds no
 * second entry.
 */
#include "PropertyBag.h"

#include <oleauto.h>

namespace wordhost {

HRESULT PropertyBag::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IPropertyBag) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IPropertyBag*>(this);
  return S_OK;
}

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (!name || !value) return E_POINTER;
  for (const auto& property : properties_) {
    if (lstrcmpiW(property.first.c_str(), name) != 0) continue;
    // Taken before VariantInit below wipes the type from `value`. With VT_I4 set, a stored "12"
    // comes back as the number 12; VT_EMPTY asks for the text itself.
    const VARTYPE wanted = V_VT(value) == VT_EMPTY ? static_cast<VARTYPE>(VT_BSTR) : V_VT(value);
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) =
        SysAllocStringLen(property.second.data(), static_cast<UINT>(property.second.size()));
    VariantInit(value);
    const HRESULT hr = VariantChangeType(value, &text, 0, wanted);
    VariantClear(&text);
    return hr;
  }
  return E_INVALIDARG;  // no such property
}

HRESULT PropertyBag::Write(LPCOLESTR name, VARIANT* value) {
  if (!name || !value) return E_POINTER;
  VARIANT text;
  VariantInit(&text);
  const HRESULT hr = VariantChangeType(&text, value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  std::wstring stored(V_BSTR(&text) ? V_BSTR(&text) : L"", SysStringLen(V_BSTR(&text)));
  VariantClear(&text);
  for (auto& property : properties_) {
    if (lstrcmpiW(property.first.c_str(), name) == 0) {
      property.second = std::move(stored);
      return S_OK;
    }
  }
  properties_.emplace_back(name, std::move(stored));
  return S_OK;
}

}  // namespace wordhost
