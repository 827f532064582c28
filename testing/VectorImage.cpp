#include "VectorImage.h"

#include <objbase.h>

namespace marlin_testing {

IVekPersistMem* NewVectorImage(const std::vector<VekPenPoint>& points) {
  std::vector<VekPenPoint> signature = points;
  if (signature.empty()) {
    for (LONG i = 0; i < 40; ++i)
      signature.push_back({100 + i * 20, 300 + (i % 2) * 150, i ? 1 : 0});
  }
  IVekVecImage* image = nullptr;
  if (FAILED(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                              reinterpret_cast<void**>(&image))))
    return nullptr;
  const LONG extent[2] = {2000, 1000}, resolution[2] = {3, 3};
  ULONG count = static_cast<ULONG>(signature.size());
  IVekPersistMem* persist = nullptr;
  if (SUCCEEDED(image->SetProperties(nullptr, extent, resolution)) &&
      SUCCEEDED(image->AddPoints(signature.data(), &count)))
    image->QueryInterface(IID_IVekPersistMem, reinterpret_cast<void**>(&persist));
  image->Release();
  return persist;
}

std::vector<VekPenPoint> ImagePoints(IVekVecImage* image) {
  std::vector<VekPenPoint> points;
  IVekEnumPoints* walk = nullptr;
  if (image && SUCCEEDED(image->EnumPoints(&walk))) {
    VekPenPoint p;
    while (walk->Next(1, &p, nullptr) == S_OK) points.push_back(p);
    walk->Release();
  }
  return points;
}

std::vector<VekPenPoint> WindowPoints(IVekSigWindow* window) {
  IVekVecImage* image = nullptr;
  if (FAILED(window->GetImage(IID_IVekVecImage, reinterpret_cast<void**>(&image)))) return {};
  std::vector<VekPenPoint> points = ImagePoints(image);
  image->Release();
  return points;
}

}  // namespace marlin_testing
