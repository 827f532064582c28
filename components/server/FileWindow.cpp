// VekFileWindow: shows a signature read from a handheld pen-point file or a BMP file.
#include "Classes.h"
#include "ImageShowingWindow.h"

#include <SignatureFiles.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <objbase.h>

#include <string>

namespace vek {
namespace {

using marlin::ComPtr;

std::string ToAnsi(LPCWSTR text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string ansi(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], size, nullptr, nullptr);
  ansi.resize(static_cast<size_t>(size - 1));
  return ansi;
}

class FileWindow final : public ImageShowingWindow {
 public:
  explicit FileWindow(IUnknown* outer) : ImageShowingWindow(outer) {}

  HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect, IUnknown* settings,
                                   HWND*) override {
    if (!rect || !settings) return E_POINTER;
    if (HasWindow()) return E_UNEXPECTED;
    ComPtr<IVekFileSettings> fileSettings;
    if (FAILED(settings->QueryInterface(IID_IVekFileSettings, fileSettings.ReceiveVoid())))
      return E_NOINTERFACE;
    LPWSTR name = nullptr;
    HRESULT hr = fileSettings->GetFileName(&name);
    if (FAILED(hr)) return hr;
    const std::string path = ToAnsi(name);
    CoTaskMemFree(name);
    LONG type = 0;
    if (FAILED(hr = fileSettings->GetFileType(&type))) return hr;

    ComPtr<IVekSigImage> image;
    if (FAILED(hr = ReadSignatureFileImage(path.c_str(), type, &image))) return hr;

    // S_FALSE from a pen-point file of more than 2048 points still shows the window.
    return Show(parent, *rect, image.Get());
  }
};

}  // namespace

HRESULT CreateFileWindow(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<FileWindow>(outer, iid, out);
}

}  // namespace vek
