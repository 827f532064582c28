// VekVecImage: the vector signature image as a COM object, with its point enumerator.
#include "Classes.h"
#include "ImageObject.h"

#include <VecImageCore.h>
#include <VekComponents.h>
#include <marlin/com/ComObject.h>

namespace vek {
namespace {

// Walks the live point list of an image it keeps a reference to.
class PointEnumerator final : public marlin::com::ComObject, public IVekEnumPoints {
 public:
  PointEnumerator(IVekVecImage* owner, const VecImageCore* core, ULONG position)
      : ComObject(nullptr), owner_(owner), core_(core), position_(position) {
    owner_->AddRef();
  }
  ~PointEnumerator() override { owner_->Release(); }

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Next(ULONG count, VekPenPoint* points, ULONG* fetched) override {
    if (!points || count == 0 || (count > 1 && !fetched)) return E_INVALIDARG;
    ULONG copied = 0;
    while (copied < count && position_ < core_->PointCount())
      points[copied++] = core_->PointAt(position_++);
    if (fetched) *fetched = copied;
    return copied < count ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const ULONG total = core_->PointCount();
    if (position_ + count < total && position_ + count >= position_) {
      position_ += count;
      return S_OK;
    }
    position_ = total;
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IVekEnumPoints** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    auto* clone = new (std::nothrow) PointEnumerator(owner_, core_, position_);
    if (!clone) return E_OUTOFMEMORY;
    *copy = clone;
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IVekEnumPoints ? static_cast<IVekEnumPoints*>(this) : nullptr;
  }

 private:
  IVekVecImage* owner_;
  const VecImageCore* core_;
  ULONG position_;
};

class VecImage final : public ImageObject<VecImage, VecImageCore, IVekVecImage> {
 public:
  explicit VecImage(IUnknown* outer) : ImageObject(outer, CLSID_VekVecImage, IID_IVekVecImage) {}

  HRESULT STDMETHODCALLTYPE BeginCapture(HDC dc, const RECT* target, DWORD flags) override {
    return core_.BeginCapture(dc, target, flags);
  }
  HRESULT STDMETHODCALLTYPE EndCapture() override { return core_.EndCapture(); }
  HRESULT STDMETHODCALLTYPE AddPoints(const VekPenPoint* points, ULONG* count) override {
    return core_.AddPoints(points, count);
  }
  HRESULT STDMETHODCALLTYPE Clear() override { return core_.Clear(); }
  HRESULT STDMETHODCALLTYPE EnumPoints(IVekEnumPoints** points) override {
    if (!points) return E_POINTER;
    *points = nullptr;
    ULONG count = 0;
    if (core_.GetPointCount(&count) == E_UNEXPECTED) return E_UNEXPECTED;
    auto* enumerator = new (std::nothrow) PointEnumerator(this, &core_, 0);
    if (!enumerator) return E_OUTOFMEMORY;
    *points = enumerator;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPointCount(ULONG* count) override {
    return core_.GetPointCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetPen(LONG pen[2]) override { return core_.GetPen(pen); }
  HRESULT STDMETHODCALLTYPE SetProperties(const LONG pen[2], const LONG extent[2],
                                          const LONG resolution[2]) override {
    return core_.SetProperties(pen, extent, resolution);
  }
};

}  // namespace

HRESULT CreateVecImage(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<VecImage>(outer, iid, out);
}

}  // namespace vek
