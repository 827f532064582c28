/*
 * Ties a native window to a C++ object and turns its messages into virtual calls. Create passes
 * the object as the creation parameter, and WM_NCCREATE stores it in a window property, where the
 * window procedure finds it for later messages. WM_DESTROY undoes both links, so the object can
 * outlive its window and create another. The image window builds on this by painting a counted
 * image reference, which it drops only after its window is gone.
 */
#include "SigWindow.h"

#include <marlin/com/Module.h>

namespace vek {
namespace {

constexpr char kWindowClass[] = "__Vekara/ccwindow";
constexpr char kThisProperty[] = "__Vekara/this";

struct MouseMessage {
  UINT message;
  int kind;
  int buttons;
};

// Maps a message to the kind and button handed to OnMouse: WM_RBUTTONDOWN gives kMouseDown with 4.
// A move carries 0, since no button changed.
const MouseMessage kMouseMessages[] = {
    {WM_MOUSEMOVE, kMouseMove, 0},
    {WM_LBUTTONDOWN, kMouseDown, kLeftButton},
    {WM_LBUTTONUP, kMouseUp, kLeftButton},
    {WM_LBUTTONDBLCLK, kMouseDoubleClick, kLeftButton},
    {WM_RBUTTONDOWN, kMouseDown, kRightButton},
    {WM_RBUTTONUP, kMouseUp, kRightButton},
    {WM_RBUTTONDBLCLK, kMouseDoubleClick, kRightButton},
    {WM_MBUTTONDOWN, kMouseDown, kMiddleButton},
    {WM_MBUTTONUP, kMouseUp, kMiddleButton},
    {WM_MBUTTONDBLCLK, kMouseDoubleClick, kMiddleButton},
};

}  // namespace

void WindowObject::RegisterClassOnce() {
  static bool tried = false;
  if (tried) return;
  // Set before the attempt, so after a failed registration window creation fails too and Create
  // returns false.
  tried = true;
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = marlin::com::Module::Instance();
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
}

// By now the derived parts are gone and only the base handlers would run, so a class whose
// handlers matter during destruction must destroy the window in its own destructor.
WindowObject::~WindowObject() { DestroyWindowNow(); }

BOOL WindowObject::OnNcCreate(CREATESTRUCTA*) { return TRUE; }
BOOL WindowObject::OnCreate(CREATESTRUCTA*) { return TRUE; }
BOOL WindowObject::OnDestroy() { return FALSE; }
BOOL WindowObject::OnReserved() { return TRUE; }
void WindowObject::OnPaint(HDC, PAINTSTRUCT*) {}
void WindowObject::OnMouse(int, const LONG[2], int) {}
BOOL WindowObject::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
void WindowObject::OnCommand(int, WPARAM, LPARAM) {}

bool WindowObject::Create(HWND parent, const RECT& rect, DWORD style) {
  if (window_) return false;
  RegisterClassOnce();
  // WM_NCCREATE and WM_CREATE are handled inside this call, so window_ is set and OnCreate has run
  // before it returns. The rectangle holds edges, not sizes: left 10 and right 110 give a width of
  // 100.
  return CreateWindowExA(0, kWindowClass, "", style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, nullptr, marlin::com::Module::Instance(),
                         this) != nullptr;
}

void WindowObject::DestroyWindowNow() {
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK WindowObject::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that come before WM_NCCREATE or after WM_DESTROY; those get default
  // handling.
  auto* self = static_cast<WindowObject*>(GetPropA(window, kThisProperty));
  if (message == WM_NCCREATE) {
    self = static_cast<WindowObject*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (!self) return FALSE;
    self->window_ = window;
    SetPropA(window, kThisProperty, self);
    if (!self->OnNcCreate(reinterpret_cast<CREATESTRUCTA*>(lParam))) return FALSE;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (!self) return DefWindowProcA(window, message, wParam, lParam);

  LRESULT result = 0;
  // Runs ahead of the switch, so an override must not claim WM_DESTROY, or window_ would keep a
  // dead handle.
  if (self->OnMessage(message, wParam, lParam, &result)) return result;

  switch (message) {
    case WM_CREATE:
      // Returning -1 makes CreateWindowExA destroy the window and return null.
      if (!self->OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam))) return -1;
      break;
    case WM_DESTROY: {
      // Called while window_ is still valid, so the handler can release what it got from the
      // window.
      const BOOL quit = self->OnDestroy();
      self->window_ = nullptr;
      RemovePropA(window, kThisProperty);
      if (quit) PostQuitMessage(0);
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      self->OnPaint(dc, &paint);
      EndPaint(window, &paint);
      break;
    }
    case WM_COMMAND:
      self->OnCommand(HIWORD(wParam), wParam, lParam);
      break;
    default:
      for (const MouseMessage& m : kMouseMessages) {
        if (m.message != message) continue;
        const LONG point[2] = {LOWORD(lParam), HIWORD(lParam)};
        self->OnMouse(m.kind, point, m.buttons);
        break;
      }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

ImageWindowObject::~ImageWindowObject() {
  DestroyWindowNow();
  SetImage(nullptr);
}

void ImageWindowObject::OnPaint(HDC dc, PAINTSTRUCT*) {
  if (!image_ || !Window()) return;
  RECT client;
  GetClientRect(Window(), &client);
  image_->Draw(dc, &client, 2);
}

void ImageWindowObject::SetImage(IVekSigImage* image) {
  // AddRef comes first so that setting the image already held cannot free it in between.
  if (image) image->AddRef();
  if (image_) image_->Release();
  image_ = image;
}

}  // namespace vek
