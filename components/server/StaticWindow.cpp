// VekStaticWindow: shows an image the host already holds, and hands the same object back.
#include "ClassTable.h"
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
    if (HasWindow()) return E_UNEXPECTED;
    ComPtr<IVekImageSettings> imageSettings;
    if (FAILED(settings->QueryInterface(IID_IVekImageSettings, imageSettings.ReceiveVoid())))
      return E_NOINTERFACE;
    ComPtr<IVekSigImage> image;
    const HRESULT hr = imageSettings->GetImage(image.Receive());
    if (FAILED(hr)) return hr;
    return Show(parent, *rect, image.Get());
  }
};

const bool registered = RegisterClassEntry({&CLSID_VekStaticWindow, &CreateObject<StaticWindow>,
                                            "Vekara signature window for in-memory images",
                                            "Vekara.VekStaticWindow", "Vekara.VekStaticWindow.1"});

}  // namespace
}  // namespace vek
