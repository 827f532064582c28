// Creating a COM object from its ANSI ProgID.
#pragma once

#include <objbase.h>

#include <string>

namespace marlin {

// Converts the ProgID with the ANSI code page, resolves it and creates the object; the first
// failure is returned.
inline HRESULT CreateFromProgIdA(const char* progId, IUnknown* outer, DWORD context, REFIID iid,
                                 void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const int length = MultiByteToWideChar(CP_ACP, 0, progId, -1, nullptr, 0);
  if (length <= 0) return E_UNEXPECTED;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, progId, -1, &wide[0], length);
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, outer, context, iid, out);
}

}  // namespace marlin
