/*
 * Gives an embedded object fixed answers about its container: no method here reads or keeps state,
 * so calls may come in any order. Methods with an out parameter clear it when the caller supplied
 * one, and those with nothing to give then return a failure code. LockContainer, Update,
 * IsUpToDate and GetMiscStatus succeed, since doing nothing is a valid answer there.
 */
#include "DocumentContainer.h"

namespace wordhost {
namespace {

// Clears an out pointer and reports that the document has nothing to give.
template <typename T>
HRESULT Nothing(T** out, HRESULT hr = E_NOTIMPL) {
  // COM callers and proxies may release whatever a failed call leaves here, so a stale pointer
  // must not remain.
  if (out) *out = nullptr;
  return hr;
}

}  // namespace

// --- IParseDisplayName, IOleContainer

HRESULT DocumentContainer::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG* eaten, IMoniker** moniker) {
  // No character of the name was consumed; MK_E_NOOBJECT replaces the default E_NOTIMPL, so a
  // binder learns that the name matches no object.
  if (eaten) *eaten = 0;
  return Nothing(moniker, MK_E_NOOBJECT);
}
HRESULT DocumentContainer::EnumObjects(DWORD, IEnumUnknown** objects) { return Nothing(objects); }
// The lock is accepted but not counted, so it does not extend the document's lifetime.
HRESULT DocumentContainer::LockContainer(BOOL) { return S_OK; }

// --- IOleObject

HRESULT DocumentContainer::SetClientSite(IOleClientSite*) { return E_NOTIMPL; }
HRESULT DocumentContainer::GetClientSite(IOleClientSite** site) { return Nothing(site); }
HRESULT DocumentContainer::SetHostNames(LPCOLESTR, LPCOLESTR) { return E_NOTIMPL; }
HRESULT DocumentContainer::Close(DWORD) { return E_NOTIMPL; }
HRESULT DocumentContainer::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT DocumentContainer::GetMoniker(DWORD, DWORD, IMoniker** moniker) { return Nothing(moniker); }
HRESULT DocumentContainer::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT DocumentContainer::GetClipboardData(DWORD, IDataObject** data) { return Nothing(data); }
HRESULT DocumentContainer::DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) {
  return E_NOTIMPL;
}
HRESULT DocumentContainer::EnumVerbs(IEnumOLEVERB** verbs) { return Nothing(verbs); }
HRESULT DocumentContainer::Update() { return S_OK; }
// S_FALSE would mean out of date.
HRESULT DocumentContainer::IsUpToDate() { return S_OK; }
HRESULT DocumentContainer::GetUserClassID(CLSID* clsid) {
  if (clsid) *clsid = CLSID_NULL;
  return E_NOTIMPL;
}
HRESULT DocumentContainer::GetUserType(DWORD, LPOLESTR* name) { return Nothing(name); }
HRESULT DocumentContainer::SetExtent(DWORD, SIZEL*) { return E_NOTIMPL; }
HRESULT DocumentContainer::GetExtent(DWORD, SIZEL* size) {
  if (size) *size = {};
  return E_NOTIMPL;
}
HRESULT DocumentContainer::Advise(IAdviseSink*, DWORD* connection) {
  // Zero is OLE's token for no connection, so the caller has nothing to pass to Unadvise.
  if (connection) *connection = 0;
  return E_NOTIMPL;
}
HRESULT DocumentContainer::Unadvise(DWORD) { return E_NOTIMPL; }
HRESULT DocumentContainer::EnumAdvise(IEnumSTATDATA** advises) { return Nothing(advises); }
HRESULT DocumentContainer::GetMiscStatus(DWORD, DWORD* status) {
  // Success with zero means that no OLEMISC flag applies.
  if (status) *status = 0;
  return S_OK;
}
HRESULT DocumentContainer::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

}  // namespace wordhost
