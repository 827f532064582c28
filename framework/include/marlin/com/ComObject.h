// The one object model of the project's COM servers: a reference count, a non-delegating
// IUnknown of the object's own, a controlling IUnknown (the outer object's when aggregated), and
// a lock on the module while the object lives.
//
// A class derives from ComObject and from its interfaces, puts MARLIN_FORWARD_IUNKNOWN into its
// body and answers FindInterface with the interface pointer for an IID, or null:
//
//   class Image final : public marlin::com::ComObject, public IVekSigImage {
//    public:
//     explicit Image(IUnknown* outer) : ComObject(outer) {}
//     MARLIN_FORWARD_IUNKNOWN
//     ...
//    protected:
//     IUnknown* FindInterface(REFIID iid) override {
//       return iid == IID_IVekSigImage ? static_cast<IVekSigImage*>(this) : nullptr;
//     }
//   };
#pragma once

#include <marlin/HResult.h>
#include <marlin/com/Guarded.h>

#include <unknwn.h>

#include <utility>

namespace marlin::com {

class ComObject {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // The object's own IUnknown, which never forwards to an outer object.
  IUnknown* Inner() { return &inner_; }

 protected:
  // `outer` is the controlling unknown of an aggregate, or null.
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

// Builds a new object of class T (constructed from `outer` and `arguments`) and asks its inner
// unknown for `iid`; the creation reference is released, so a failed query destroys the object.
// Never throws: a constructor that runs out of memory gives E_OUTOFMEMORY, any other exception
// E_UNEXPECTED.
template <typename T, typename... Arguments>
HRESULT CreateObject(IUnknown* outer, REFIID iid, void** out, Arguments&&... arguments) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An aggregated object can only hand its inner unknown to the outer object.
  if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  T* object = nullptr;
  MARLIN_RETURN_IF_FAILED(Guarded([&] {
    object = new T(outer, std::forward<Arguments>(arguments)...);
    return S_OK;
  }));
  IUnknown* inner = object->Inner();
  const HRESULT hr = inner->QueryInterface(iid, out);
  inner->Release();
  return hr;
}

}  // namespace marlin::com

// The IUnknown methods of an object's interfaces: all go to the controlling unknown.
#define MARLIN_FORWARD_IUNKNOWN                                                 \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {   \
    return Controlling()->QueryInterface(iid, out);                             \
  }                                                                             \
  ULONG STDMETHODCALLTYPE AddRef() override { return Controlling()->AddRef(); } \
  ULONG STDMETHODCALLTYPE Release() override { return Controlling()->Release(); }
