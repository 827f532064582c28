// VekStaticWindow: shows an image the host already holds, and hands the same object back.
#include "Classes.h"
#include "ImageShowingWindow.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>

namespace vek {
namespace {

using marlin::ComPtr;

class StaticWindow final : public ImageShowingWindow {
 public:
  explicit StaticWindow(IUnknown* outer) : ImageShowingWindow(outer) {}

  HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect, IUnknown* settings,
                                   HWND*) override {
    if (!rect || !settings) return E_POINTER;
    // An object shows one window at a time, and this is checked before the settings are queried.
    if (HasWindow()) return E_UNEXPECTED;
    ComPtr<IVekImageSettings> imageSettings;
    // Whatever the query's failure code, the caller sees E_NOINTERFACE: the settings object must
    // offer IVekImageSettings.
    if (FAILED(settings->QueryInterface(IID_IVekImageSettings, imageSettings.ReceiveVoid())))
      return E_NOINTERFACE;
    ComPtr<IVekSigImage> image;
    const HRESULT hr = imageSettings->GetImage(image.Receive());
    // A failure to supply the image is passed on unchanged, before any window is made.
    if (FAILED(hr)) return hr;
    return Show(parent, *rect, image.Get());
  }
};

}  // namespace

HRESULT CreateStaticWindow(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<StaticWindow>(outer, iid, out);
}

}  // namespace vek
