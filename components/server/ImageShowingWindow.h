// What the windows that show an existing image share: showing it in a child window, handing the
// image back, and destroying the window.
#pragma once

#include "SigWindow.h"

#include <VekComponents.h>
#include <marlin/com/ComObject.h>

namespace vek {

class ImageShowingWindow : public marlin::com::ComObject, public IVekSigWindow {
 public:
  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE GetImage(REFIID iid, void** image) override {
    if (!image) return E_POINTER;
    if (!window_.Image()) return E_UNEXPECTED;
    return window_.Image()->QueryInterface(iid, image);
  }

  HRESULT STDMETHODCALLTYPE Destroy() override {
    if (!window_.Window()) return E_UNEXPECTED;
    window_.DestroyWindowNow();
    window_.SetImage(nullptr);
    return S_OK;
  }

 protected:
  explicit ImageShowingWindow(IUnknown* outer) : ComObject(outer) {}
  ~ImageShowingWindow() override {
    if (window_.Window()) Destroy();
  }

  bool HasWindow() const { return window_.Window() != nullptr; }

  // Shows `image` in a new child window at `rect`; E_OUTOFMEMORY when no window results.
  HRESULT Show(HWND parent, const RECT& rect, IVekSigImage* image) {
    window_.SetImage(image);
    if (!window_.Create(parent, rect, WS_CHILD)) {
      window_.SetImage(nullptr);
      return E_OUTOFMEMORY;
    }
    ::ShowWindow(window_.Window(), SW_SHOW);
    UpdateWindow(window_.Window());
    return S_OK;
  }

  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IVekSigWindow ? static_cast<IVekSigWindow*>(this) : nullptr;
  }

 private:
  ImageWindowObject window_;
};

}  // namespace vek
