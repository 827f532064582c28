/*
 * Implements the inner unknown of a COM object, aggregated or not, and holds a module lock for as
 * long as the object lives.
 */
#include <marlin/com/ComObject.h>
#include <marlin/com/Module.h>

namespace marlin::com {

ComObject::ComObject(IUnknown* outer) : inner_(this), controlling_(outer ? outer : &inner_) {
  Module::Lock();
}

ComObject::~ComObject() { Module::Unlock(); }

HRESULT STDMETHODCALLTYPE ComObject::InnerUnknown::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Asking for IUnknown returns this inner unknown itself, without asking FindInterface, so the
  // object's identity stays the same.
  IUnknown* found = iid == IID_IUnknown ? this : owner_->FindInterface(iid);
  *out = found;
  if (!found) return E_NOINTERFACE;
  // Through the returned pointer: an aggregated object's interfaces count on the outer object.
  found->AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ComObject::InnerUnknown::AddRef() {
  return InterlockedIncrement(&owner_->refs_);
}

ULONG STDMETHODCALLTYPE ComObject::InnerUnknown::Release() {
  const LONG left = InterlockedDecrement(&owner_->refs_);
  // The inner unknown belongs to the owner and goes with it; after the delete only the local
  // `left` may be read.
  if (left == 0) delete owner_;
  return static_cast<ULONG>(left);
}

}  // namespace marlin::com
