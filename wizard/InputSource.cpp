#include "InputSource.h"

#include <marlin/ProgId.h>

namespace wizard {
namespace {

// Components may live in-process or in a local server.
constexpr DWORD kComponentContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

// A vector image without points: nothing was drawn. A bitmap always counts as a signature.
bool IsEmpty(IVekSigImage* image) {
  marlin::ComPtr<IVekVecImage> vector;
  ULONG count = 0;
  return SUCCEEDED(image->QueryInterface(IID_IVekVecImage, vector.ReceiveVoid())) &&
         SUCCEEDED(vector->GetPointCount(&count)) && count == 0;
}

}  // namespace

InputSource::~InputSource() {
  if (started_) window_->Destroy();
}

bool InputSource::CheckNotStarted() const {
  if (!started_) return true;
  MessageBeep(MB_ICONEXCLAMATION);
  return false;
}

HRESULT InputSource::CreateSettings(const char* progId, REFIID iid, void** edit) {
  settings_.Reset();
  HRESULT hr = marlin::CreateFromProgIdA(progId, nullptr, kComponentContext, IID_IUnknown,
                                         settings_.ReceiveVoid());
  if (SUCCEEDED(hr)) hr = settings_->QueryInterface(iid, edit);
  return hr;
}

HRESULT InputSource::CreateSigWindow(const char* progId) {
  window_.Reset();
  return marlin::CreateFromProgIdA(progId, nullptr, kComponentContext, IID_IVekSigWindow,
                                   window_.ReceiveVoid());
}

bool InputSource::Start(HWND page, const RECT& rect) {
  page_ = page;
  rect_ = rect;
  if (!CheckNotStarted()) return false;
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) {
    MessageBeep(MB_ICONHAND);
    return false;
  }
  if (!window_) return false;
  HWND window = nullptr;
  if (FAILED(window_->Create(page, &rect, settings_.Get(), &window))) return false;
  started_ = true;
  return true;
}

bool InputSource::Clear() {
  if (!IsInteractive()) return true;
  if (!started_) return false;
  marlin::ComPtr<IVekCaptureWindow> capture;
  if (SUCCEEDED(window_->QueryInterface(IID_IVekCaptureWindow, capture.ReceiveVoid())))
    capture->Clear();
  return true;
}

InputSource::Taken InputSource::TakeImage(marlin::ComPtr<IVekSigImage>* image) {
  if (!started_) return Taken::kFailed;
  marlin::ComPtr<IVekSigImage> taken;
  if (FAILED(window_->GetImage(IID_IVekSigImage, taken.ReceiveVoid()))) {
    MessageBeep(MB_ICONEXCLAMATION);
    return Taken::kFailed;
  }
  window_->Destroy();
  started_ = false;
  if (IsEmpty(taken.Get())) {
    // Asking for the image ended the recording; a new window records in the same place.
    return Start(page_, rect_) ? Taken::kNothingDrawn : Taken::kFailed;
  }
  RedrawWindow(page_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  *image = std::move(taken);
  return Taken::kImage;
}

bool MouseSource::Initialize() {
  if (!CheckNotStarted()) return false;
  marlin::ComPtr<IVekWinSettingsEdit> edit;
  if (FAILED(CreateSettings("Vekara.VekDefaultWinSettings", IID_IVekWinSettingsEdit,
                            edit.ReceiveVoid())))
    return false;
  const LONG pen[2] = {0, 30};  // black, 0.3 mm
  edit->SetPen(pen);
  edit->SetFrameWindow(nullptr, TRUE);
  edit->SetMode(1);
  return SUCCEEDED(CreateSigWindow("Vekara.VekMouseWindow"));
}

}  // namespace wizard
