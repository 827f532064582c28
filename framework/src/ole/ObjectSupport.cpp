/*
 * Reads string resources, copies text into task memory, and converts sizes between pixels and
 * HIMETRIC units (0.01 mm) at the screen's resolution.
 */
#include "ObjectSupport.h"

#include <marlin/ScopedGdi.h>
#include <marlin/com/Module.h>

#include <objbase.h>

#include <cstring>

namespace marlin::ole {
namespace {

constexpr int kHimetricPerInch = 2540;

// The screen's pixels per inch along both axes.
SIZE ScreenDpi() {
  const marlin::ScopedWindowDc screen(nullptr);
  // A usual resolution stands in when there is no screen DC, which also keeps zero out of the
  // divisions below.
  if (!screen) return {96, 96};
  return {GetDeviceCaps(screen.Get(), LOGPIXELSX), GetDeviceCaps(screen.Get(), LOGPIXELSY)};
}

}  // namespace

std::wstring ResourceString(UINT id) {
  // With no buffer, LoadStringW hands out the resource's own characters (not zero-terminated).
  const wchar_t* text = nullptr;
  const int length = LoadStringW(com::Module::Instance(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

HRESULT CopyToTaskMemory(const std::wstring& text, LPOLESTR* out) {
  if (!out) return E_POINTER;
  // One more character for the terminating zero, which c_str() supplies to the copy.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

SIZEL HimetricFromPixels(SIZE pixels) {
  const SIZE dpi = ScreenDpi();
  // MulDiv rounds to the nearest unit and has a 64-bit intermediate: at 96 dpi, 100 pixels give
  // 2646, and PixelsFromHimetric turns 2646 back into 100.
  return {MulDiv(pixels.cx, kHimetricPerInch, dpi.cx), MulDiv(pixels.cy, kHimetricPerInch, dpi.cy)};
}

SIZE PixelsFromHimetric(SIZEL himetric) {
  const SIZE dpi = ScreenDpi();
  return {MulDiv(himetric.cx, dpi.cx, kHimetricPerInch),
          MulDiv(himetric.cy, dpi.cy, kHimetricPerInch)};
}

}  // namespace marlin::ole
