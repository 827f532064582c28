/*
 * Unpacks the arguments of an IDispatch call into C++ types and packs C++ values into its result.
 * Expect checks the argument count and the named arguments; the typed getters then fetch one
 * argument each through Convert, which coerces it to the wanted VARIANT type.
 */
#include <marlin/Automation.h>
#include <marlin/HResult.h>
#include <marlin/ole/DispatchArguments.h>

namespace marlin::ole {

HRESULT DispatchArguments::Expect(UINT count) const {
  const UINT named = params_ ? params_->cNamedArgs : 0;
  // A property put names its value DISPID_PROPERTYPUT; no member takes other named arguments.
  for (UINT i = 0; i < named; ++i)
    if (params_->rgdispidNamedArgs[i] != DISPID_PROPERTYPUT) return DISP_E_NONAMEDARGS;
  // Missing DISPPARAMS count as no arguments, so Expect(0) accepts them.
  return (params_ ? params_->cArgs : 0) == count ? S_OK : DISP_E_BADPARAMCOUNT;
}

HRESULT DispatchArguments::Convert(UINT index, VARTYPE type, VARIANT* converted) const {
  // This check also keeps the subtraction below from wrapping around.
  if (!params_ || index >= params_->cArgs) return DISP_E_BADPARAMCOUNT;
  // DISPPARAMS holds the arguments last first.
  const UINT position = params_->cArgs - 1 - index;
  // Of three arguments, index 0 is rgvarg[2] and index 2 is rgvarg[0].
  if (SUCCEEDED(VariantChangeType(converted, &params_->rgvarg[position], 0, type))) return S_OK;
  // Reported as the position in rgvarg, not as `index`: this is how Invoke's puArgErr counts.
  if (argumentError_) *argumentError_ = position;
  return DISP_E_TYPEMISMATCH;
}

HRESULT DispatchArguments::Short(UINT index, int16_t* value) const {
  Variant v;
  MARLIN_RETURN_IF_FAILED(Convert(index, VT_I2, v.Get()));
  *value = V_I2(v.Get());
  return S_OK;
}

HRESULT DispatchArguments::Long(UINT index, int32_t* value) const {
  Variant v;
  MARLIN_RETURN_IF_FAILED(Convert(index, VT_I4, v.Get()));
  *value = V_I4(v.Get());
  return S_OK;
}

HRESULT DispatchArguments::Bool(UINT index, bool* value) const {
  Variant v;
  MARLIN_RETURN_IF_FAILED(Convert(index, VT_BOOL, v.Get()));
  *value = V_BOOL(v.Get()) != VARIANT_FALSE;
  return S_OK;
}

HRESULT DispatchArguments::Text(UINT index, std::wstring* value) const {
  Variant v;
  MARLIN_RETURN_IF_FAILED(Convert(index, VT_BSTR, v.Get()));
  const BSTR text = V_BSTR(v.Get());
  value->assign(text ? text : L"", SysStringLen(text));
  return S_OK;
}

// The result functions overwrite the VARIANT without clearing it, so it must hold nothing that
// needs freeing.
void ResultBool(VARIANT* result, bool value) {
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void ResultLong(VARIANT* result, int32_t value) {
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}

HRESULT ResultText(VARIANT* result, const std::wstring& value) {
  const BSTR text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  // On failure the result is left untouched.
  if (!text) return E_OUTOFMEMORY;
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = text;
  return S_OK;
}

}  // namespace marlin::ole
