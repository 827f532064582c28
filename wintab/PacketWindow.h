// A message-only window of the calling thread, where a Wintab context posts its packet messages.
#pragma once

#include "WintabApi.h"

#include <windows.h>

namespace marlin_wintab {

// Told on the window's thread of every WT_PACKET message: its serial number and context. It may
// destroy the window meanwhile.
class PacketListener {
 public:
  virtual void OnPacketMessage(UINT serial, wintab::HCTX context) = 0;

 protected:
  ~PacketListener() = default;
};

class PacketWindow {
 public:
  explicit PacketWindow(PacketListener* listener) : listener_(listener) {}
  ~PacketWindow();
  PacketWindow(const PacketWindow&) = delete;
  PacketWindow& operator=(const PacketWindow&) = delete;

  HRESULT Create();
  HWND Get() const { return window_; }

  // Before the module goes: its window procedure goes with it.
  static void UnregisterWindowClass();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  PacketListener* listener_;
  HWND window_ = nullptr;
};

}  // namespace marlin_wintab
