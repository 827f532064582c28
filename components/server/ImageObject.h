// What both image classes are as COM objects: their drawing interface (IVekSigImage, extended by
// the class's own interface on the same vtable) and IVekPersistMem, forwarded to the class's core.
#pragma once

#include <marlin/com/ComObject.h>

#include <VekComponents.h>

namespace vek {

// Derived: the class itself (for Clone); Core: its behaviour; Interface: its own interface, which
// extends IVekSigImage.
template <typename Derived, typename Core, typename Interface>
class ImageObject : public marlin::com::ComObject, public Interface, public IVekPersistMem {
 public:
  MARLIN_FORWARD_IUNKNOWN

  // IVekSigImage
  HRESULT STDMETHODCALLTYPE GetSize(LONG size[2]) override { return core_.GetSize(size); }
  HRESULT STDMETHODCALLTYPE GetExtent(LONG extent[2]) override { return core_.GetExtent(extent); }
  HRESULT STDMETHODCALLTYPE GetResolution(LONG resolution[2]) override {
    return core_.GetResolution(resolution);
  }
  HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* target, DWORD flags) override {
    return core_.Draw(dc, target, flags);
  }
  // A new, not aggregated object of the same class with a copy of this one's content.
  HRESULT STDMETHODCALLTYPE Clone(IVekSigImage** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    auto* clone = new (std::nothrow) Derived(nullptr);
    if (!clone) return E_OUTOFMEMORY;
    const HRESULT hr = clone->core_.CopyFrom(core_);
    if (FAILED(hr)) {
      clone->Inner()->Release();
      return hr;
    }
    *copy = static_cast<Interface*>(clone);
    return S_OK;
  }

  // IVekPersistMem
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Load(const BYTE* data, ULONG* length) override {
    return core_.Load(data, length);
  }
  HRESULT STDMETHODCALLTYPE Save(BYTE* buffer, ULONG* length) override {
    return core_.Save(buffer, length);
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULONG* length) override { return core_.GetSizeMax(length); }
  HRESULT STDMETHODCALLTYPE InitNew() override { return core_.InitNew(); }

 protected:
  ImageObject(IUnknown* outer, const CLSID& clsid, const IID& ownInterface)
      : ComObject(outer), clsid_(clsid), ownInterface_(ownInterface) {}

  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekSigImage || iid == ownInterface_) return static_cast<Interface*>(this);
    if (iid == IID_IVekPersistMem) return static_cast<IVekPersistMem*>(this);
    return nullptr;
  }

  Core core_;

 private:
  const CLSID& clsid_;
  const IID& ownInterface_;
};

}  // namespace vek
