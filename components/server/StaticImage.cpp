// VekStaticImage: the bitmap signature image as a COM object.
#include "ClassTable.h"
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

const bool registered = RegisterClassEntry({&CLSID_VekStaticImage, &CreateObject<StaticImage>,
                                            "Vekara static image object", "Vekara.VekStaticImage",
                                            "Vekara.VekStaticImage.1"});

}  // namespace
}  // namespace vek
