// VekMouseWindow: records a signature drawn with the mouse into a vector image, drawing it live.
#include "Classes.h"
#include "SigWindow.h"

#include <marlin/ProgId.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/com/ComObject.h>

namespace vek {
namespace {

using marlin::ComPtr;

constexpr double kMillimetresPerInch = 0.03937007874015748;  // 1 / 25.4

// The window side of the recording: the live device context and the pen state.
class MouseWindowObject final : public ImageWindowObject {
 public:
  void Attach(IVekVecImage* image, IVekWinSettings* settings) {
    SetImage(image);
    vector_ = ComPtr<IVekVecImage>::Share(image);
    settings_ = ComPtr<IVekWinSettings>::Share(settings);
  }
  void Detach() {
    SetImage(nullptr);
    vector_.Reset();
    settings_.Reset();
  }

  BOOL OnCreate(CREATESTRUCTA*) override {
    dc_ = GetDC(Window());
    stopped_ = penDown_ = limit_ = false;
    previousCapture_ = nullptr;
    RECT client;
    GetClientRect(Window(), &client);
    if (!vector_ || FAILED(vector_->BeginCapture(dc_, &client, 0))) {
      ReleaseDC(Window(), dc_);
      dc_ = nullptr;
      return FALSE;
    }
    return TRUE;
  }

  BOOL OnDestroy() override {
    EndRecording();
    return FALSE;
  }

  void OnMouse(int kind, const LONG point[2], int buttons) override {
    if (stopped_ || limit_) return;
    if (kind != kMouseMove && !(buttons & kLeftButton)) return;
    HRESULT added = S_OK;
    if (kind == kMouseDown) {
      penDown_ = true;
      previousCapture_ = SetCapture(Window());
      // Pen up then pen down at the same place: a click without movement leaves a dot.
      const VekPenPoint points[2] = {{point[0], point[1], 0}, {point[0], point[1], 1}};
      ULONG count = 2;
      added = vector_->AddPoints(points, &count);
    } else if (kind == kMouseUp) {
      ReleaseCapture();
      if (previousCapture_) SetCapture(previousCapture_);
      penDown_ = false;
      previousCapture_ = nullptr;
    } else if (kind == kMouseMove && penDown_) {
      const VekPenPoint point1 = {point[0], point[1], 1};
      ULONG count = 1;
      // Positions outside the window (while the capture is held) are refused by the image.
      added = vector_->AddPoints(&point1, &count);
    }
    if (added == S_FALSE) {
      limit_ = true;
      if (settings_) settings_->OnMaxPoints();
    }
  }

  // Ends the recording: the image normalises its points; further mouse input is ignored.
  void EndRecording() {
    if (!dc_) return;
    vector_->EndCapture();
    ReleaseDC(Window(), dc_);
    dc_ = nullptr;
    stopped_ = true;
  }

  void ClearLimit() { limit_ = false; }

 private:
  ComPtr<IVekVecImage> vector_;
  ComPtr<IVekWinSettings> settings_;
  HDC dc_ = nullptr;
  bool penDown_ = false;
  bool stopped_ = false;
  bool limit_ = false;
  HWND previousCapture_ = nullptr;
};

class MouseWindow final : public marlin::com::ComObject, public IVekCaptureWindow {
 public:
  explicit MouseWindow(IUnknown* outer) : ComObject(outer) {}
  ~MouseWindow() override {
    if (recording_) Destroy();
  }

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect, IUnknown* settings,
                                   HWND* window) override {
    if (!rect || !settings) return E_POINTER;
    if (recording_ || window_.Window()) return E_UNEXPECTED;
    if (window) *window = nullptr;
    ComPtr<IVekVecImage> image;
    HRESULT hr = marlin::CreateFromProgIdA("Vekara.VekVecImage", nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IVekVecImage,
                                   image.ReceiveVoid());
    if (FAILED(hr)) return hr;
    ComPtr<IVekWinSettings> windowSettings;
    if (FAILED(settings->QueryInterface(IID_IVekWinSettings, windowSettings.ReceiveVoid())))
      return E_NOINTERFACE;
    LONG pen[2];
    if (FAILED(hr = windowSettings->GetPen(pen))) return hr;

    // The image's units are the window's pixels, at the screen's resolution in dots per mm.
    HDC screen = GetDC(nullptr);
    const LONG resolution[2] = {
        static_cast<LONG>(GetDeviceCaps(screen, LOGPIXELSX) * kMillimetresPerInch),
        static_cast<LONG>(GetDeviceCaps(screen, LOGPIXELSY) * kMillimetresPerInch)};
    ReleaseDC(nullptr, screen);
    const LONG extent[2] = {rect->right - rect->left, rect->bottom - rect->top};
    image->SetProperties(pen, extent, resolution);

    window_.Attach(image.Get(), windowSettings.Get());
    if (!window_.Create(parent, *rect, WS_CHILD)) {
      window_.Detach();
      return E_OUTOFMEMORY;
    }
    if (window) *window = window_.Window();
    ShowWindow(window_.Window(), SW_SHOW);
    UpdateWindow(window_.Window());
    image_ = std::move(image);
    settings_ = std::move(windowSettings);
    recording_ = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetImage(REFIID iid, void** image) override {
    if (!image) return E_POINTER;
    if (!image_) return E_UNEXPECTED;
    if (recording_) {
      window_.EndRecording();
      recording_ = false;
    }
    return image_->QueryInterface(iid, image);
  }

  HRESULT STDMETHODCALLTYPE Destroy() override {
    if (!window_.Window()) return E_UNEXPECTED;
    window_.DestroyWindowNow();
    window_.Detach();
    image_.Reset();
    settings_.Reset();
    recording_ = false;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clear() override {
    if (!recording_) return E_UNEXPECTED;
    window_.ClearLimit();
    image_->Clear();
    InvalidateRect(window_.Window(), nullptr, TRUE);
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekSigWindow || iid == IID_IVekCaptureWindow)
      return static_cast<IVekCaptureWindow*>(this);
    return nullptr;
  }

 private:
  MouseWindowObject window_;
  ComPtr<IVekVecImage> image_;
  ComPtr<IVekWinSettings> settings_;
  bool recording_ = false;
};

}  // namespace

HRESULT CreateMouseWindow(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<MouseWindow>(outer, iid, out);
}

}  // namespace vek
