// The object model every object of the capture components' server follows: a reference count, a
// non-delegating IUnknown of its own, a controlling IUnknown (the outer object's when aggregated),
// and the module's object count.
#pragma once

#include <unknwn.h>

#include <new>

namespace vek {

// Objects alive in the module, plus LockServer locks; the module can unload at 0.
void ModuleLock();
void ModuleUnlock();
LONG ModuleLockCount();

class ComObject {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // The object's own IUnknown, which never forwards to an outer object.
  IUnknown* Inner() { return &inner_; }

 protected:
  explicit ComObject(IUnknown* outer);
  virtual ~ComObject();

  // Where the IUnknown methods of every interface go.
  IUnknown* Controlling() const { return controlling_; }

  // The interface pointer this object gives for `iid` (IUnknown aside), or null.
  virtual IUnknown* FindInterface(REFIID iid) = 0;

 private:
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(ComObject* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    ComObject* owner_;
  };

  InnerUnknown inner_;
  IUnknown* controlling_;
  LONG refs_ = 1;
};

// Builds a new object of class T with `outer` as controlling unknown and asks its inner unknown
// for `iid`; the creation reference is released, so a failed query destroys the object.
template <typename T>
HRESULT CreateObject(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  T* object = new (std::nothrow) T(outer);
  if (!object) return E_OUTOFMEMORY;
  IUnknown* inner = object->Inner();
  const HRESULT hr = inner->QueryInterface(iid, out);
  inner->Release();
  return hr;
}

}  // namespace vek

// The IUnknown methods of an object's interfaces: all go to the controlling unknown.
#define VEK_FORWARD_IUNKNOWN                                                    \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {   \
    return Controlling()->QueryInterface(iid, out);                             \
  }                                                                             \
  ULONG STDMETHODCALLTYPE AddRef() override { return Controlling()->AddRef(); } \
  ULONG STDMETHODCALLTYPE Release() override { return Controlling()->Release(); }
