// The control's automation: IDispatch over the type library embedded in the module,
// IProvideClassInfo2, the event interface's connection point and the property pages.
#include <marlin/ole/OleControl.h>

#include "ConnectionPoint.h"
#include "Enumerator.h"
#include "ObjectSupport.h"

#include <marlin/Automation.h>
#include <marlin/HResult.h>
#include <marlin/com/Module.h>
#include <marlin/ole/DispatchArguments.h>

namespace marlin::ole {
namespace {

// The module's type library (resource 1), loaded once per process and not registered: the
// server registers it when it is registered itself.
ITypeLib* ModuleTypeLibrary(const GUID& libid) {
  static ComPtr<ITypeLib> library;
  static GUID loadedLibid = GUID_NULL;
  if (!library) {
    const std::wstring path = com::Module::Path();
    if (path.empty() || FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Receive())))
      return nullptr;
    TLIBATTR* attributes = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
      loadedLibid = attributes->guid;
      library->ReleaseTLibAttr(attributes);
    }
  }
  // A library whose identifier is not the control's (widl has written corrupt ones) is none.
  return loadedLibid == libid ? library.Get() : nullptr;
}

bool IsStockMember(DISPID id) {
  return id == DISPID_REFRESH || id == DISPID_DOCLICK || id == DISPID_ABOUTBOX;
}

}  // namespace

ITypeLib* OleControl::TypeLibrary() const {
  return class_.typeLibrary ? ModuleTypeLibrary(*class_.typeLibrary) : nullptr;
}

HRESULT OleControl::DispatchInfo(ITypeInfo** info) const {
  ITypeLib* library = TypeLibrary();
  if (!library || !class_.dispatch) return TYPE_E_CANTLOADLIBRARY;
  return library->GetTypeInfoOfGuid(*class_.dispatch, info);
}

// --- IDispatch

HRESULT OleControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = TypeLibrary() && class_.dispatch ? 1 : 0;
  return S_OK;
}

HRESULT OleControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return DispatchInfo(info);
}

HRESULT OleControl::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_POINTER;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  ComPtr<ITypeInfo> info;
  if (FAILED(DispatchInfo(info.Receive()))) return DISP_E_UNKNOWNNAME;
  return info->GetIDsOfNames(names, count, ids);
}

HRESULT OleControl::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO*, UINT* argumentError) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // A dispinterface's type information cannot call into a vtable: the control dispatches by
  // DISPID itself, always with arguments and a place for the result.
  DISPPARAMS none = {};
  Variant ignored;
  if (result) VariantInit(result);
  return Guarded([&] {
    return InvokeMember(id, flags, params ? params : &none, result ? result : ignored.Get(),
                        argumentError);
  });
}

HRESULT OleControl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT*,
                                 UINT* argumentError) {
  if (!IsStockMember(id) || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  MARLIN_RETURN_IF_FAILED(DispatchArguments(params, argumentError).Expect(0));
  if (id == DISPID_REFRESH) InvalidateControl();
  if (id == DISPID_ABOUTBOX) OnAboutBox();
  // DISPID_DOCLICK: the base fires no Click event.
  return S_OK;
}

// --- IProvideClassInfo2

HRESULT OleControl::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  ITypeLib* library = TypeLibrary();
  return library ? library->GetTypeInfoOfGuid(*class_.clsid, info) : TYPE_E_CANTLOADLIBRARY;
}

HRESULT OleControl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = GUID_NULL;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  if (!class_.events) return E_FAIL;
  *guid = *class_.events;
  return S_OK;
}

// --- IConnectionPointContainer

HRESULT OleControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return Guarded([&] {
    std::vector<ComPtr<IConnectionPoint>> items;
    if (events_) items.push_back(ComPtr<IConnectionPoint>::Share(events_.get()));
    return ConnectionPointEnumerator::Create(std::move(items), points);
  });
}

HRESULT OleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!events_ || iid != *class_.events) return CONNECT_E_NOCONNECTION;
  *point = ComPtr<IConnectionPoint>::Share(events_.get()).Detach();
  return S_OK;
}

// --- ISpecifyPropertyPages

HRESULT OleControl::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = nullptr;
  const size_t count = class_.propertyPageCount;
  if (count == 0) return S_OK;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  for (size_t i = 0; i < count; ++i) pages->pElems[i] = *class_.propertyPages[i];
  pages->cElems = static_cast<ULONG>(count);
  return S_OK;
}

}  // namespace marlin::ole
