/*
 * Wraps a creator function in a COM class factory and keeps such factories registered with COM.
 * CreateClassFactory stores the Creator in a ClassFactory, whose CreateInstance runs it;
 * NonAggregated builds a Creator from a plain make function. ClassObjectRegistration makes a
 * factory, passes it to CoRegisterClassObject and keeps the cookie that Revoke needs, so a cookie
 * of 0 means there is nothing to revoke.
 */
#include <marlin/com/ClassFactory.h>

#include <marlin/com/ComObject.h>
#include <marlin/com/Guarded.h>
#include <marlin/com/Module.h>

#include <objbase.h>

#include <utility>

namespace marlin::com {
namespace {

class ClassFactory final : public ComObject, public IClassFactory {
 public:
  ClassFactory(IUnknown* outer, Creator creator) : ComObject(outer), creator_(std::move(creator)) {}

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // An aggregated object can only hand its inner unknown to the outer object.
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    const HRESULT hr = Guarded([&] { return creator_(outer, iid, out); });
    // Other success codes, such as S_FALSE, reach the client as S_OK.
    return SUCCEEDED(hr) ? S_OK : hr;
  }

  // Uses the same count that live objects hold, so one outstanding lock makes Module::CanUnloadNow
  // answer S_FALSE.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      Module::Lock();
    else
      Module::Unlock();
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
  }

 private:
  const Creator creator_;
};

}  // namespace

HRESULT CreateClassFactory(Creator creator, REFIID iid, void** out) {
  return CreateObject<ClassFactory>(nullptr, iid, out, std::move(creator));
}

Creator NonAggregated(std::function<ComPtr<IUnknown>()> make) {
  return [make = std::move(make)](IUnknown* outer, REFIID iid, void** out) {
    if (outer) return CLASS_E_NOAGGREGATION;
    const ComPtr<IUnknown> object = make();
    // QueryInterface takes the caller's own reference; the local one goes on return, so a failed
    // query leaves none here.
    return object ? object->QueryInterface(iid, out) : E_OUTOFMEMORY;
  };
}

ClassObjectRegistration::ClassObjectRegistration(REFCLSID clsid, Creator creator, DWORD context,
                                                 DWORD flags) {
  ComPtr<IUnknown> factory;
  result_ = CreateClassFactory(std::move(creator), IID_IUnknown, factory.ReceiveVoid());
  if (SUCCEEDED(result_))
    result_ = CoRegisterClassObject(clsid, factory.Get(), context, flags, &cookie_);
  if (FAILED(result_)) cookie_ = 0;
}

// The source is left with cookie 0 and E_UNEXPECTED, so just one of the two revokes.
ClassObjectRegistration::ClassObjectRegistration(ClassObjectRegistration&& other) noexcept
    : result_(std::exchange(other.result_, E_UNEXPECTED)),
      cookie_(std::exchange(other.cookie_, 0)) {}

ClassObjectRegistration& ClassObjectRegistration::operator=(
    ClassObjectRegistration&& other) noexcept {
  // Moving onto itself would otherwise revoke the live registration.
  if (this != &other) {
    Revoke();
    result_ = std::exchange(other.result_, E_UNEXPECTED);
    cookie_ = std::exchange(other.cookie_, 0);
  }
  return *this;
}

void ClassObjectRegistration::Revoke() {
  // The cookie is zeroed first, so a second call does nothing.
  if (cookie_) CoRevokeClassObject(std::exchange(cookie_, 0));
}

}  // namespace marlin::com
