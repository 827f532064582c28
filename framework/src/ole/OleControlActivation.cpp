// In-place activation: the control's window inside the container's, and its user interface.
#include <marlin/ole/OleControl.h>

#include "ControlWindow.h"
#include "ObjectSupport.h"

#include <marlin/HResult.h>

namespace marlin::ole {

// A null site falls back to clientSite_. If the control is already active, position is not
// applied; a hidden window is only shown, with SW_SHOWNA so that focus stays where it is until
// UIActivate moves it.
HRESULT OleControl::InPlaceActivate(IOleClientSite* site, const RECT* position,
                                    bool withUserInterface) {
  if (!inPlaceActive_) {
    MARLIN_RETURN_IF_FAILED(EnterInPlace(site ? site : clientSite_.Get(), position));
  } else if (window_ && !IsWindowVisible(window_)) {
    ShowWindow(window_, SW_SHOWNA);
  }
  return withUserInterface ? UIActivate() : S_OK;
}

HRESULT OleControl::EnterInPlace(IOleClientSite* clientSite, const RECT* position) {
  if (!clientSite) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  ComPtr<IOleInPlaceSite> site = ComPtr<IOleClientSite>::Share(clientSite).As<IOleInPlaceSite>(&hr);
  if (!site) return hr;
  // A site refuses with S_FALSE, which is a success code, so SUCCEEDED would let a refusal
  // through.
  if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
  // From here the site counts the control as active: every later failure must reach LeaveInPlace,
  // whose OnInPlaceDeactivate balances this call. That is why hr is carried along below instead of
  // being returned at once.
  MARLIN_RETURN_IF_FAILED(site->OnInPlaceActivate());

  HWND parent = nullptr;
  RECT where = {}, clip = {};
  OLEINPLACEFRAMEINFO frameInfo = {};
  frameInfo.cb = sizeof frameInfo;
  hr = site->GetWindow(&parent);
  if (SUCCEEDED(hr))
    hr = site->GetWindowContext(frame_.Receive(), document_.Receive(), &where, &clip, &frameInfo);
  // The container's rectangle wins; the caller's position is used only when that one is empty.
  if (SUCCEEDED(hr) && IsRectEmpty(&where) && position) where = *position;
  // Active from here on, so that the window's creation handlers see it.
  inPlaceSite_ = site;
  inPlaceActive_ = true;
  position_ = where;
  if (SUCCEEDED(hr)) hr = ControlWindow::Create(*this, parent, where);
  if (FAILED(hr)) {
    inPlaceActive_ = false;
    LeaveInPlace();
  }
  return hr;
}

// Also the way out of a half-finished EnterInPlace. inPlaceSite_ is emptied before the site is
// called, so a nested call finds no site and cannot notify it twice.
void OleControl::LeaveInPlace() {
  frame_.Reset();
  document_.Reset();
  // The site may let the control go: its pointer lives on the stack for the call.
  const ComPtr<IOleInPlaceSite> site = std::move(inPlaceSite_);
  if (site) site->OnInPlaceDeactivate();
}

// Needs an earlier successful EnterInPlace, which sets inPlaceSite_. If the site refuses,
// uiActive_ stays false and nothing has to be undone.
HRESULT OleControl::UIActivate() {
  if (uiActive_) return S_OK;
  if (!inPlaceSite_) return E_UNEXPECTED;
  MARLIN_RETURN_IF_FAILED(inPlaceSite_->OnUIActivate());
  uiActive_ = true;
  // Focus already on a child of the control's window is left there.
  if (window_ && GetFocus() != window_ && !IsChild(window_, GetFocus())) SetFocus(window_);
  IOleInPlaceActiveObject* active = this;
  if (frame_) {
    frame_->SetActiveObject(active, nullptr);
    frame_->SetBorderSpace(nullptr);  // the control has no toolbars
  }
  if (document_) {
    document_->SetActiveObject(active, nullptr);
    document_->SetBorderSpace(nullptr);
  }
  return S_OK;
}

LRESULT OleControl::OnMessage(UINT, WPARAM, LPARAM, bool* handled) {
  *handled = false;
  return 0;
}

// --- IOleWindow, IOleInPlaceObject

HRESULT OleControl::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  return window_ ? S_OK : E_FAIL;
}

HRESULT OleControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// The order matters: UIDeactivate still needs the frame, document and site that LeaveInPlace
// drops. The flag is cleared before DestroyWindow, so a nested call made during destruction
// returns at the first check.
HRESULT OleControl::InPlaceDeactivate() {
  if (!inPlaceActive_) return S_OK;
  // The site's calls may release the control's last reference.
  const ComPtr<IUnknown> alive = ComPtr<IUnknown>::Share(Controlling());
  UIDeactivate();
  inPlaceActive_ = false;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
  LeaveInPlace();
  return S_OK;
}

HRESULT OleControl::UIDeactivate() {
  if (!uiActive_) return S_OK;
  // Cleared before the container is called, so a nested UIDeactivate does nothing.
  uiActive_ = false;
  if (frame_) frame_->SetActiveObject(nullptr, nullptr);
  if (document_) document_->SetActiveObject(nullptr, nullptr);
  // FALSE says that no undo state is kept, in line with ReactivateAndUndo.
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  // The container renews its cached picture of the control from here.
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  SendDataAndViewChange();
  return Guarded([&] {
    OnUIDeactivated();
    return S_OK;
  });
}

// The rectangle is remembered even without a window. MoveWindow takes a size, not corners: left 10
// and right 110 give a width of 100. The clip rectangle is ignored.
HRESULT OleControl::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position) return E_POINTER;
  position_ = *position;
  if (window_)
    MoveWindow(window_, position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
  return S_OK;
}

HRESULT OleControl::ReactivateAndUndo() { return E_NOTIMPL; }

// --- IOleInPlaceActiveObject: no accelerators, menus or toolbars to share.

HRESULT OleControl::TranslateAccelerator(LPMSG) { return S_FALSE; }
HRESULT OleControl::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT OleControl::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT OleControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
HRESULT OleControl::EnableModeless(BOOL) { return S_OK; }

}  // namespace marlin::ole
