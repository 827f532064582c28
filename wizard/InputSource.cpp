#include "InputSource.h"

#include <SignatureFiles.h>
#include <marlin/AnsiText.h>
#include <marlin/ProgId.h>

#include <cstring>
#include <utility>

namespace wizard {
namespace {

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

// The window settings every drawn or shown signature starts from: a black pen of `width`
// hundredths of a millimetre, the page's top-level window as the frame, the plain mode.
marlin::ComPtr<IVekWinSettingsEdit> InputSource::CreateWindowSettings(LONG width) {
  marlin::ComPtr<IVekWinSettingsEdit> edit;
  if (FAILED(CreateSettings("Vekara.VekDefaultWinSettings", IID_IVekWinSettingsEdit,
                            edit.ReceiveVoid())))
    return {};
  const LONG pen[2] = {0, width};
  edit->SetPen(pen);
  edit->SetFrameWindow(nullptr, TRUE);
  edit->SetMode(1);
  return edit;
}

bool MouseSource::Initialize() {
  if (!CheckNotStarted()) return false;
  if (!CreateWindowSettings(30)) return false;
  return SUCCEEDED(CreateSigWindow("Vekara.VekMouseWindow"));
}

bool TabletSource::Initialize() {
  if (!CheckNotStarted()) return false;
  const marlin::ComPtr<IVekWinSettingsEdit> edit = CreateWindowSettings(30);
  if (!edit) return false;
  marlin::ComPtr<IVekRegistryManager> manager;
  if (FAILED(CoCreateInstance(CLSID_VekRegistryManager, nullptr, kComponentContext,
                              IID_IVekRegistryManager, manager.ReceiveVoid())))
    return false;
  // The settings keep the device; the manager and this reference go at the end of the scope.
  marlin::ComPtr<IVekInputDevice> device;
  if (FAILED(manager->CreatePlugin(kVekInputCategory, plugin_, IID_IVekInputDevice,
                                   device.ReceiveVoid())) ||
      FAILED(edit->SetInputDevice(device.Get())))
    return false;
  return SUCCEEDED(CreateSigWindow("Vekara.VekTabletWindow"));
}

FileSource::FileSource(const char* path, Type type)
    : path_(path ? std::string(path, strnlen(path, kPathCharacters)) : std::string()),
      type_(type) {}

bool FileSource::Initialize() {
  if (!CheckNotStarted()) return false;
  // The file is read here as the window will read it: a file that cannot be shown is refused
  // where it was chosen, rather than ending the wizard on the input page.
  marlin::ComPtr<IVekSigImage> image;
  if (FAILED(vek::ReadSignatureFileImage(path_.c_str(), type_, &image))) return false;
  marlin::ComPtr<IVekFileSettingsEdit> edit;
  if (FAILED(CreateSettings("Vekara.VekDefaultWinFileSettings", IID_IVekFileSettingsEdit,
                            edit.ReceiveVoid())) ||
      FAILED(edit->SetFileName(marlin::WideFromAnsi(path_).c_str())) ||
      FAILED(edit->SetFileType(type_)))
    return false;
  return SUCCEEDED(CreateSigWindow("Vekara.VekFileWindow"));
}

bool StaticImageSource::Initialize() {
  if (!CheckNotStarted()) return false;
  image_.Reset();
  marlin::ComPtr<IVekSigImage> image;
  marlin::ComPtr<IVekPersistMem> persist;
  ULONG length = static_cast<ULONG>(bytes_.size());
  if (bytes_.empty() ||
      FAILED(CoCreateInstance(imageClass_, nullptr, kComponentContext, IID_IVekSigImage,
                              image.ReceiveVoid())) ||
      FAILED(image->QueryInterface(IID_IVekPersistMem, persist.ReceiveVoid())) ||
      FAILED(persist->Load(bytes_.data(), &length)))
    return false;
  const marlin::ComPtr<IVekWinSettingsEdit> edit = CreateWindowSettings(50);
  if (!edit || FAILED(edit->SetImage(image.Get()))) return false;
  image_ = std::move(image);
  return SUCCEEDED(CreateSigWindow("Vekara.VekStaticWindow"));
}

}  // namespace wizard
