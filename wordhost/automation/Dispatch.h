// The shape every automation object of the host has: the framework's object model, IDispatch
// answered from the host's type library (so names match without regard to case and optional
// arguments may be left out), and error information that reaches a late-bound caller as an
// exception.
#pragma once

#include "DirectCalls.h"
#include "WordHost_h.h"

#include <marlin/com/ComObject.h>

#include <oaidl.h>

#include <string>

namespace wordhost {

// The type information of one of the library's interfaces; loaded from the running program once.
ITypeInfo* TypeInfoOf(REFIID iid);

// Strong references that clients in other processes hold to the host's objects. When the last one
// goes, `lastGone` runs (a host started for clients then ends).
void ConnectionAdded();
void ConnectionReleased();
void OnLastConnectionGone(void (*lastGone)());

// Runs after every call a client makes, so that a view of the documents can follow their changes.
void AfterCall();
void OnAfterCall(void (*afterCall)());

// Records the failure's description for the caller, with Word's name as its source, and returns
// `hr`.
HRESULT Fail(REFIID iid, HRESULT hr, const std::wstring& description);

// Word reports its own errors as numbers in the control facility, which a script sees as
// Err.Number (5941, not -2147352565); the host uses Word's numbers for the errors Word has.
constexpr HRESULT WordError(unsigned number) {
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number);
}
constexpr HRESULT kNoSuchMember = WordError(5941);   // "The requested member of the collection..."
constexpr HRESULT kObjectDeleted = WordError(5825);  // "The object has been deleted."
constexpr HRESULT kValueOutOfRange = WordError(4608);  // "The value is out of range."
constexpr HRESULT kNotAvailable = WordError(4605);  // "This method or property is not available..."

template <typename Interface>
class DispatchObject : public marlin::com::ComObject,
                       public Interface,
                       public ISupportErrorInfo,
                       public IExternalConnection {
 public:
  DispatchObject() : ComObject(nullptr) {}

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* type = Type();
    if (!type) return E_UNEXPECTED;
    type->AddRef();
    *info = type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    ITypeInfo* type = Type();
    return type ? DispGetIDsOfNames(type, names, count, ids) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override {
    ITypeInfo* type = Type();
    if (!type) return E_UNEXPECTED;
    SetErrorInfo(0, nullptr);
    static const DirectCalls direct(type);
    HRESULT hr = S_OK;
    if (!direct.TryInvoke(static_cast<Interface*>(this), id, flags, params, result, exception, &hr))
      hr = type->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception,
                        argumentError);
    AfterCall();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == __uuidof(Interface) ? S_OK : S_FALSE;
  }

  DWORD STDMETHODCALLTYPE AddConnection(DWORD type, DWORD) override {
    if (type & EXTCONN_STRONG) ConnectionAdded();
    return 0;
  }
  DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD type, DWORD, BOOL) override {
    if (type & EXTCONN_STRONG) ConnectionReleased();
    return 0;
  }

 protected:
  // The interface's type information, looked up once: every call goes through it.
  static ITypeInfo* Type() {
    static ITypeInfo* const type = TypeInfoOf(__uuidof(Interface));
    return type;
  }

  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IDispatch || iid == __uuidof(Interface)) return static_cast<Interface*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    if (iid == IID_IExternalConnection) return static_cast<IExternalConnection*>(this);
    return nullptr;
  }

  HRESULT Fail(HRESULT hr, const std::wstring& description) const {
    return wordhost::Fail(__uuidof(Interface), hr, description);
  }
};

// Hands out a new object's interface: the creation reference goes to the caller.
template <typename Interface, typename Object>
HRESULT HandOut(Object* object, Interface** out) {
  if (!out) {
    object->Release();
    return E_POINTER;
  }
  *out = object;
  return S_OK;
}

}  // namespace wordhost
