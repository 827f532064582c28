// VekFileWindow: shows a signature read from a handheld pen-point file or a BMP file.
#include "Classes.h"
#include "ImageShowingWindow.h"

#include <SignatureFiles.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <objbase.h>

#include <new>
#include <string>

namespace vek {
namespace {

using marlin::ComPtr;

constexpr LONG kPenPointFile = 1;
constexpr LONG kBmpFile = 2;

std::string ToAnsi(LPCWSTR text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string ansi(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], size, nullptr, nullptr);
  ansi.resize(static_cast<size_t>(size - 1));
  return ansi;
}

// Reads a pen-point file into a new vector image. S_FALSE: more than 2048 points, the first kept.
HRESULT ReadVectorImage(const std::string& path, ComPtr<IVekSigImage>* image) {
  PenPointSignature signature;
  HRESULT hr = ReadPenPointFile(path.c_str(), &signature);
  if (FAILED(hr)) return hr;
  ComPtr<IVekVecImage> vector;
  hr = CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                        IID_IVekVecImage, vector.ReceiveVoid());
  if (FAILED(hr)) return hr;
  hr = LoadPenPointImage(signature, vector.Get());
  if (SUCCEEDED(hr)) *image = ComPtr<IVekSigImage>::Share(vector.Get());
  return hr;
}

// Reads a BMP file into a new bitmap image.
HRESULT ReadBitmapImage(const std::string& path, ComPtr<IVekSigImage>* image) {
  HGLOBAL dib = nullptr;
  HRESULT hr = ReadBmpFile(path.c_str(), &dib);
  if (FAILED(hr)) return hr;
  ComPtr<IVekStaticImage> bitmap;
  hr = CoCreateInstance(CLSID_VekStaticImage, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                        IID_IVekStaticImage, bitmap.ReceiveVoid());
  if (SUCCEEDED(hr)) hr = bitmap->SetDIB(dib, 1);
  GlobalFree(dib);  // the image keeps its own converted copy
  if (SUCCEEDED(hr)) *image = ComPtr<IVekSigImage>::Share(bitmap.Get());
  return hr;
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
    // Nothing may leave a COM method as an exception.
    try {
      if (type == kPenPointFile)
        hr = ReadVectorImage(path, &image);
      else if (type == kBmpFile)
        hr = ReadBitmapImage(path, &image);
      else
        hr = VEK_E_BADFORMAT;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;

    // S_FALSE from a pen-point file of more than 2048 points still shows the window.
    return Show(parent, *rect, image.Get());
  }
};

}  // namespace

HRESULT CreateFileWindow(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<FileWindow>(outer, iid, out);
}

}  // namespace vek
