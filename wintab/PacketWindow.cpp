#include "PacketWindow.h"

#include <marlin/HResult.h>
#include <marlin/com/Module.h>

namespace marlin_wintab {
namespace {

constexpr char kClassName[] = "MarlinWintabPackets";

bool EnsureClass(WNDPROC procedure) {
  const HINSTANCE instance = marlin::com::Module::Instance();
  WNDCLASSA existing = {};
  if (GetClassInfoA(instance, kClassName, &existing)) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

PacketWindow::~PacketWindow() {
  if (window_) DestroyWindow(window_);
}

HRESULT PacketWindow::Create() {
  if (window_) return S_OK;
  if (!EnsureClass(&Procedure)) return marlin::LastErrorResult();
  window_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            marlin::com::Module::Instance(), nullptr);
  if (!window_) return marlin::LastErrorResult();
  // Packets come only once a context names the window, so its owner can be set after creation.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return S_OK;
}

void PacketWindow::UnregisterWindowClass() {
  UnregisterClassA(kClassName, marlin::com::Module::Instance());
}

LRESULT CALLBACK PacketWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PacketWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message == wintab::WT_PACKET) {
    // `self` may be gone once the listener returns.
    self->listener_->OnPacketMessage(static_cast<UINT>(wParam),
                                     reinterpret_cast<wintab::HCTX>(lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace marlin_wintab
