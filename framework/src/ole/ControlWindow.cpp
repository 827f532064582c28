#include "ControlWindow.h"

#include <marlin/ComPtr.h>
#include <marlin/HResult.h>
#include <marlin/com/Module.h>
#include <marlin/ole/OleControl.h>

#include <windowsx.h>

namespace marlin::ole {
namespace {

constexpr wchar_t kClassName[] = L"MarlinOleControl";

bool EnsureClass(WNDPROC procedure) {
  const HINSTANCE instance = com::Module::Instance();
  WNDCLASSW existing = {};
  if (GetClassInfoW(instance, kClassName, &existing)) return true;
  WNDCLASSW wc = {};
  // Redrawn whole on resizing: OnDraw scales the picture to the window.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// BeginPaint and EndPaint around one WM_PAINT, whatever the drawing does.
class PaintSession {
 public:
  explicit PaintSession(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintSession() { EndPaint(window_, &paint_); }
  PaintSession(const PaintSession&) = delete;
  PaintSession& operator=(const PaintSession&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_ = {};
  HDC dc_;
};

OleControl* ControlOf(HWND window) {
  return reinterpret_cast<OleControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

HRESULT ControlWindow::Create(OleControl& control, HWND parent, const RECT& position) {
  if (!EnsureClass(Procedure)) return LastErrorResult();
  // A refused WM_CREATE sets no error of its own: none from earlier calls may stand for it.
  SetLastError(ERROR_SUCCESS);
  const HWND window = CreateWindowExW(
      0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, position.left,
      position.top, position.right - position.left, position.bottom - position.top, parent, nullptr,
      com::Module::Instance(), &control);
  return window ? S_OK : LastErrorResult();
}

void ControlWindow::Detach(HWND window) { SetWindowLongPtrW(window, GWLP_USERDATA, 0); }

void ControlWindow::UnregisterClass() { UnregisterClassW(kClassName, com::Module::Instance()); }

LRESULT CALLBACK ControlWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* control =
        static_cast<OleControl*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    control->window_ = window;
  }
  OleControl* control = ControlOf(window);
  if (!control) return DefWindowProcW(window, message, wparam, lparam);
  try {
    // A handler may make the container let the control go; it stays until the message is done.
    const ComPtr<IUnknown> alive = ComPtr<IUnknown>::Share(control->Controlling());
    return Dispatch(*control, window, message, wparam, lparam);
  } catch (...) {
    // Nothing may unwind into the window manager; a creation that threw fails.
    return message == WM_CREATE ? -1 : 0;
  }
}

LRESULT ControlWindow::Dispatch(OleControl& control, HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return control.OnCreate() ? 0 : -1;
    case WM_DESTROY:
      control.OnDestroy();
      return 0;
    case WM_NCDESTROY:
      // Also when the container destroys its window with the control's in it.
      if (control.window_ == window) control.window_ = nullptr;
      Detach(window);
      break;
    case WM_PAINT:
      Paint(control, window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // OnDraw covers the whole window
    case WM_SETFOCUS:
      // Taking the focus is taking the user interface, as a click into the control does.
      if (control.inPlaceActive_ && !control.uiActive_) control.UIActivate();
      TellSiteOfFocus(control, true);
      control.OnSetFocus();
      return 0;
    case WM_KILLFOCUS:
      TellSiteOfFocus(control, false);
      control.OnKillFocus();
      return 0;
    case WM_CONTEXTMENU:
      // Screen coordinates, negative on a monitor left of or above the primary one.
      control.OnContextMenu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_COMMAND:
      control.OnCommand(LOWORD(wparam));
      return 0;
    default: {
      bool handled = false;
      const LRESULT result = control.OnMessage(message, wparam, lparam, &handled);
      if (handled) return result;
      break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void ControlWindow::Paint(OleControl& control, HWND window) {
  PaintSession paint(window);
  if (!paint.Dc()) return;
  RECT client = {};
  GetClientRect(window, &client);
  control.DrawInto(paint.Dc(), client);
}

void ControlWindow::TellSiteOfFocus(OleControl& control, bool focused) {
  if (ComPtr<IOleControlSite> site = control.clientSite_.As<IOleControlSite>())
    site->OnFocus(focused);
}

}  // namespace marlin::ole
