#include "ProgId.h"

#include <objbase.h>

#include <new>
#include <vector>

namespace vek {

HRESULT CreateFromProgIdA(const char* progId, IUnknown* outer, DWORD context, REFIID iid,
                          void** out) {
  const int length = MultiByteToWideChar(CP_ACP, 0, progId, -1, nullptr, 0);
  if (length <= 0) return E_UNEXPECTED;
  std::vector<wchar_t> wide;
  try {
    wide.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  MultiByteToWideChar(CP_ACP, 0, progId, -1, wide.data(), length);
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(wide.data(), &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, outer, context, iid, out);
}

}  // namespace vek
