// VekDefaultWinSettings: the settings a host gives the recording windows and the static window.
#include "Classes.h"

#include <VekComponents.h>
#include <marlin/com/ComObject.h>
#include <marlin/com/Module.h>

namespace vek {
namespace {

constexpr UINT kMaxPointsText = 1;
constexpr UINT kMaxPointsCaption = 2;

// Swaps a counted reference: takes one on the new pointer, releases the old one.
template <typename T>
void Replace(T** held, T* next) {
  if (next) next->AddRef();
  if (*held) (*held)->Release();
  *held = next;
}

class WinSettings final : public marlin::com::ComObject,
                          public IVekWinSettings,
                          public IVekTabletSettings,
                          public IVekImageSettings,
                          public IVekWinSettingsEdit {
 public:
  explicit WinSettings(IUnknown* outer) : ComObject(outer) {}
  ~WinSettings() override {
    Replace<IVekInputDevice>(&device_, nullptr);
    Replace<IVekSigImage>(&image_, nullptr);
  }

  MARLIN_FORWARD_IUNKNOWN

  // IVekWinSettings
  HRESULT STDMETHODCALLTYPE GetPen(LONG pen[2]) override {
    if (!pen) return E_POINTER;
    pen[0] = colour_;
    pen[1] = width_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnMaxPoints() override {
    // The texts are loaded once per process.
    static char text[128], caption[128];
    static bool loaded = false;
    if (!loaded) {
      LoadStringA(marlin::com::Module::Instance(), kMaxPointsText, text, sizeof text);
      LoadStringA(marlin::com::Module::Instance(), kMaxPointsCaption, caption, sizeof caption);
      loaded = true;
    }
    MessageBoxA(nullptr, text, caption, MB_TASKMODAL | MB_ICONWARNING);
    return S_OK;
  }

  // IVekTabletSettings
  HRESULT STDMETHODCALLTYPE GetFrameWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = frame_;
    // A null frame with S_OK means: use the parent window as frame.
    return !frame_ && !useParent_ ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetMode(LONG* mode) override {
    if (!mode) return E_POINTER;
    *mode = mode_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetInputDevice(IVekInputDevice** device) override {
    return HandOut(device_, device);
  }

  // IVekImageSettings
  HRESULT STDMETHODCALLTYPE GetImage(IVekSigImage** image) override {
    return HandOut(image_, image);
  }

  // IVekWinSettingsEdit
  HRESULT STDMETHODCALLTYPE SetPen(const LONG pen[2]) override {
    if (!pen) return E_POINTER;
    colour_ = pen[0];
    width_ = pen[1];
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetFrameWindow(HWND window, BOOL useParent) override {
    frame_ = window;
    useParent_ = useParent ? TRUE : FALSE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetMode(LONG mode) override {
    mode_ = mode;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetInputDevice(IVekInputDevice* device) override {
    Replace(&device_, device);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetImage(IVekSigImage* image) override {
    Replace(&image_, image);
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekWinSettings) return static_cast<IVekWinSettings*>(this);
    if (iid == IID_IVekTabletSettings) return static_cast<IVekTabletSettings*>(this);
    if (iid == IID_IVekImageSettings) return static_cast<IVekImageSettings*>(this);
    if (iid == IID_IVekWinSettingsEdit) return static_cast<IVekWinSettingsEdit*>(this);
    return nullptr;
  }

 private:
  template <typename T>
  static HRESULT HandOut(T* held, T** out) {
    if (!out) return E_POINTER;
    *out = held;
    if (!held) return E_UNEXPECTED;
    held->AddRef();
    return S_OK;
  }

  LONG colour_ = 0;
  LONG width_ = 50;
  LONG mode_ = 1;
  HWND frame_ = nullptr;
  BOOL useParent_ = TRUE;
  IVekInputDevice* device_ = nullptr;
  IVekSigImage* image_ = nullptr;
};

}  // namespace

HRESULT CreateWinSettings(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<WinSettings>(outer, iid, out);
}

}  // namespace vek
