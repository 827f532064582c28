// wintab32.dll, loaded by name and bound by the entry points' ordinals.
#pragma once

#include "WintabApi.h"

#include <marlin/ScopedModule.h>

#include <windows.h>

namespace marlin_wintab {

class WintabLibrary {
 public:
  // Loads the library and binds every entry point; fails, leaving nothing loaded, when the library
  // or one of its entry points is missing or its driver says no tablet is there.
  HRESULT Load();
  void Unload();
  bool Loaded() const { return static_cast<bool>(module_); }

  // The entry points; only while loaded.
  wintab::WTInfoAFn Info = nullptr;
  wintab::WTOpenAFn Open = nullptr;
  wintab::WTCloseFn Close = nullptr;
  wintab::WTPacketsGetFn PacketsGet = nullptr;
  wintab::WTPacketFn Packet = nullptr;
  wintab::WTEnableFn Enable = nullptr;
  wintab::WTOverlapFn Overlap = nullptr;
  wintab::WTQueueSizeSetFn QueueSizeSet = nullptr;

  // WTInfoA into a structure of exactly its size: false when the driver has no such item, or would
  // write more than the structure holds.
  template <typename T>
  bool ReadInfo(UINT category, UINT index, T* out) const {
    return Info && Info(category, index, nullptr) == sizeof(T) &&
           Info(category, index, out) == sizeof(T);
  }

 private:
  marlin::ScopedModule module_;
};

}  // namespace marlin_wintab
