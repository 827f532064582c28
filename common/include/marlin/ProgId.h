// Creating a COM object from its ANSI ProgID.
#pragma once

#include <marlin/AnsiText.h>

#include <objbase.h>

#include <string>

namespace marlin {

// Converts the ProgID with the ANSI code page, resolves it and creates the object; the first
// failure is returned.
inline HRESULT CreateFromProgIdA(const char* progId, IUnknown* outer, DWORD context, REFIID iid,
                                 void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::wstring wide = WideFromAnsi(progId);
  if (wide.empty()) return E_UNEXPECTED;
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, outer, context, iid, out);
}

}  // namespace marlin
