// What the control base's objects share: making helper objects, the module's strings.
#pragma once

#include <marlin/ComPtr.h>
#include <marlin/com/Guarded.h>
#include <marlin/ole/Himetric.h>

#include <windows.h>

#include <new>
#include <string>
#include <utility>

namespace marlin::ole {

using com::Guarded;

// A new helper object (a ComObject that is not aggregated), the returned pointer holding its
// creation reference; empty when it cannot be made.
template <typename T, typename... Args>
ComPtr<T> NewObject(Args&&... args) noexcept {
  try {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
  } catch (...) {
    return ComPtr<T>();
  }
}

// String resource `id` of the server's module; empty when it has none.
std::wstring ResourceString(UINT id);

// A copy of `text` in task memory, for an out-parameter the caller frees with CoTaskMemFree.
HRESULT CopyToTaskMemory(const std::wstring& text, LPOLESTR* out);

}  // namespace marlin::ole
