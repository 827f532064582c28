// VekStaticImage: the bitmap signature image as a COM object.
#include "Classes.h"
#include "ImageObject.h"

#include <StaticImageCore.h>

namespace vek {
namespace {

class StaticImage final : public ImageObject<StaticImage, StaticImageCore, IVekStaticImage> {
 public:
  explicit StaticImage(IUnknown* outer)
      : ImageObject(outer, CLSID_VekStaticImage, IID_IVekStaticImage) {}

  HRESULT STDMETHODCALLTYPE SetDIB(HGLOBAL dib, LONG format) override {
    return core_.SetDIB(dib, format);
  }
};

}  // namespace

HRESULT CreateStaticImage(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<StaticImage>(outer, iid, out);
}

}  // namespace vek
