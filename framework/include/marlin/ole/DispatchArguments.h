// Typed access to the arguments of an IDispatch::Invoke call, and the results it hands back, for
// controls that dispatch their members by DISPID themselves.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>

namespace marlin::ole {

class DispatchArguments {
 public:
  // `argumentError` (may be null) receives the position of an argument that does not convert.
  DispatchArguments(const DISPPARAMS* params, UINT* argumentError)
      : params_(params), argumentError_(argumentError) {}

  // S_OK when the call passes exactly `count` arguments; named arguments other than a property
  // put's value give DISP_E_NONAMEDARGS.
  HRESULT Expect(UINT count) const;

  // Argument `index` in the caller's order (0 is the first; a property put's value is argument
  // 0), converted as VariantChangeType does; DISP_E_TYPEMISMATCH when it does not convert,
  // DISP_E_BADPARAMCOUNT when there is no such argument.
  HRESULT Short(UINT index, int16_t* value) const;
  HRESULT Long(UINT index, int32_t* value) const;
  HRESULT Bool(UINT index, bool* value) const;
  HRESULT Text(UINT index, std::wstring* value) const;

 private:
  // *converted is VariantInit'ed by the caller and cleared by it.
  HRESULT Convert(UINT index, VARTYPE type, VARIANT* converted) const;

  const DISPPARAMS* params_;
  UINT* argumentError_;
};

// A member's result; `result` is a VariantInit'ed VARIANT.
void ResultBool(VARIANT* result, bool value);
void ResultLong(VARIANT* result, int32_t value);
HRESULT ResultText(VARIANT* result, const std::wstring& value);

}  // namespace marlin::ole
