#include "WintabLibrary.h"

#include <marlin/HResult.h>

#include <utility>

namespace marlin_wintab {
namespace {

template <typename Fn>
bool Bind(const marlin::ScopedModule& module, wintab::Ordinal ordinal, Fn* out) {
  *out = module.Export<Fn>(MAKEINTRESOURCEA(ordinal));
  return *out != nullptr;
}

}  // namespace

HRESULT WintabLibrary::Load() {
  if (Loaded()) return S_OK;
  marlin::ScopedModule module(LoadLibraryA("Wintab32"));
  if (!module) return marlin::LastErrorResult();
  const bool bound =
      Bind(module, wintab::kWTInfoA, &Info) && Bind(module, wintab::kWTOpenA, &Open) &&
      Bind(module, wintab::kWTClose, &Close) && Bind(module, wintab::kWTPacketsGet, &PacketsGet) &&
      Bind(module, wintab::kWTPacket, &Packet) && Bind(module, wintab::kWTEnable, &Enable) &&
      Bind(module, wintab::kWTOverlap, &Overlap) &&
      Bind(module, wintab::kWTQueueSizeSet, &QueueSizeSet);
  // WTInfoA(0, 0, null) is zero when the driver has no tablet to offer.
  if (!bound || Info(0, 0, nullptr) == 0) {
    Unload();
    return bound ? HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED)
                 : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  module_ = std::move(module);
  return S_OK;
}

void WintabLibrary::Unload() {
  Info = nullptr;
  Open = nullptr;
  Close = nullptr;
  PacketsGet = nullptr;
  Packet = nullptr;
  Enable = nullptr;
  Overlap = nullptr;
  QueueSizeSet = nullptr;
  module_.Reset();
}

}  // namespace marlin_wintab
