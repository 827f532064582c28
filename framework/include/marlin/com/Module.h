// The module a COM server lives in: its instance handle, where its resources and window classes
// are, and the count of its live objects and server locks, which decides when it may unload.
#pragma once

#include <windows.h>

#include <string>

namespace marlin::com {

class Module {
 public:
  Module() = delete;

  // Set once, from DllMain or WinMain, before any object exists.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE Instance();
  // The module's file, where its registration points; empty when it cannot be had (see
  // GetLastError).
  static std::wstring Path();

  // Every live object holds one lock, and so does every IClassFactory::LockServer(TRUE).
  static void Lock();
  static void Unlock();
  static LONG Locks();

  // DllCanUnloadNow's answer: S_OK when nothing holds the module, else S_FALSE.
  static HRESULT CanUnloadNow();
};

}  // namespace marlin::com
