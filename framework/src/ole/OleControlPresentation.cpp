// The control's picture for the container: IViewObject2 draws it into any device context,
// IDataObject hands it out as a metafile.
#include <marlin/ole/OleControl.h>

#include "Enumerator.h"
#include "ObjectSupport.h"

#include <marlin/HResult.h>
#include <marlin/ScopedGdi.h>
#include <marlin/ScopedHandle.h>

#include <cstring>

namespace marlin::ole {
namespace {

// The single format offered by EnumFormatEtc; CheckPictureFormat tests for the same values.
const FORMATETC kPictureFormat = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};

// Each field has its own error code, and the first mismatch decides. tymed is a set of bits, so a
// request for TYMED_MFPICT | TYMED_ENHMF passes.
HRESULT CheckPictureFormat(const FORMATETC* format) {
  if (!format) return E_POINTER;
  if (format->cfFormat != CF_METAFILEPICT) return DV_E_FORMATETC;
  if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (format->lindex != -1) return DV_E_LINDEX;
  if (!(format->tymed & TYMED_MFPICT)) return DV_E_TYMED;
  return S_OK;
}

}  // namespace

// Both Draw and GetData come through here, so the container's view and the metafile are made by
// the same OnDraw.
void OleControl::DrawInto(HDC dc, const RECT& bounds) {
  const SavedDcState state(dc);
  OnDraw(dc, bounds);
}

// --- IViewObject2

HRESULT OleControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                         LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  // Printing is drawn like the normal content, though GetData accepts DVASPECT_CONTENT alone.
  if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_DOCPRINT) return DV_E_DVASPECT;
  if (!dc || !bounds) return E_INVALIDARG;
  const RECT rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
  return Guarded([&] {
    DrawInto(dc, rect);
    return S_OK;
  });
}

HRESULT OleControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
  if (colors) *colors = nullptr;
  return S_FALSE;  // any colours
}

HRESULT OleControl::Freeze(DWORD, LONG, void*, DWORD* freeze) {
  if (freeze) *freeze = 0;
  return E_NOTIMPL;
}

HRESULT OleControl::Unfreeze(DWORD) { return E_NOTIMPL; }

// There is room for one view sink: a new call replaces the sink, aspects and flags of the one
// before.
HRESULT OleControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  viewSink_ = ComPtr<IAdviseSink>::Share(sink);
  viewAspects_ = aspects;
  viewFlags_ = flags;
  return S_OK;
}

HRESULT OleControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewFlags_;
  // Detaching a temporary copy gives the caller a reference of its own, while viewSink_ keeps its
  // reference.
  if (sink) *sink = ComPtr<IAdviseSink>(viewSink_).Detach();
  return S_OK;
}

HRESULT OleControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  return GetExtent(aspect, size);
}

// --- IDataObject

HRESULT OleControl::GetData(FORMATETC* format, STGMEDIUM* medium) {
  MARLIN_RETURN_IF_FAILED(CheckPictureFormat(format));
  if (!medium) return E_POINTER;
  // Recorded in pixels of the control's extent; the METAFILEPICT says how large it plays.
  const SIZE pixels = PixelsFromHimetric(extent_);
  // Without a file name the metafile is recorded in memory.
  HDC recorder = CreateMetaFileW(nullptr);
  if (!recorder) return LastErrorResult();
  SetWindowOrgEx(recorder, 0, 0, nullptr);
  // Only the window extent is recorded, no viewport, so the player can scale the picture to any
  // size. At 96 dpi an extent of 2540 by 1270 HIMETRIC units, one inch by half an inch, is
  // recorded as 96 by 48.
  SetWindowExtEx(recorder, pixels.cx, pixels.cy, nullptr);
  const HRESULT drawn = Guarded([&] {
    DrawInto(recorder, RECT{0, 0, pixels.cx, pixels.cy});
    return S_OK;
  });
  // Closed before drawn is checked, so a failed drawing does not leave the recording context open.
  ScopedMetafile metafile(CloseMetaFile(recorder));
  MARLIN_RETURN_IF_FAILED(drawn);
  if (!metafile) return LastErrorResult();

  GlobalBlock block;
  if (!block.AllocateZeroed(sizeof(METAFILEPICT))) return E_OUTOFMEMORY;
  {
    const GlobalLockGuard memory(block.Get());
    if (!memory.Bytes()) return E_OUTOFMEMORY;
    // With MM_ANISOTROPIC these extents are in HIMETRIC units, hence extent_ and not the pixel
    // size used for recording.
    const METAFILEPICT picture = {MM_ANISOTROPIC, extent_.cx, extent_.cy, metafile.Get()};
    std::memcpy(memory.Bytes(), &picture, sizeof picture);
  }
  // The caller frees both with ReleaseStgMedium.
  metafile.Take();
  // The medium is filled in only after the last step that can fail, so an error return leaves the
  // caller's structure untouched.
  medium->tymed = TYMED_MFPICT;
  medium->hMetaFilePict = block.Take();
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT OleControl::GetDataHere(FORMATETC*, STGMEDIUM*) { return DATA_E_FORMATETC; }

// The same check as in GetData, so a format accepted here is not turned down there for its fields.
HRESULT OleControl::QueryGetData(FORMATETC* format) { return CheckPictureFormat(format); }

HRESULT OleControl::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  if (!in || !out) return E_POINTER;
  *out = *in;
  // The picture does not depend on a target device. Clearing the pointer also keeps the two
  // structures from sharing one device description.
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT OleControl::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT OleControl::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (!formats) return E_POINTER;
  *formats = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  return Guarded([&] { return FormatEnumerator::Create({kPictureFormat}, formats); });
}

// The holder keeps the connections; it is created by the first DAdvise or EnumDAdvise.
HRESULT OleControl::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) {
  MARLIN_RETURN_IF_FAILED(EnsureDataAdviseHolder());
  return dataAdviseHolder_->Advise(static_cast<IDataObject*>(this), format, flags, sink,
                                   connection);
}

HRESULT OleControl::DUnadvise(DWORD connection) {
  // No holder means that no connection was ever made.
  return dataAdviseHolder_ ? dataAdviseHolder_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

HRESULT OleControl::EnumDAdvise(IEnumSTATDATA** advises) {
  if (!advises) return E_POINTER;
  *advises = nullptr;
  // Creating the holder here gives the caller an enumerator even when nobody is connected.
  MARLIN_RETURN_IF_FAILED(EnsureDataAdviseHolder());
  return dataAdviseHolder_->EnumAdvise(advises);
}

HRESULT OleControl::EnsureDataAdviseHolder() {
  return dataAdviseHolder_ ? S_OK : CreateDataAdviseHolder(dataAdviseHolder_.Receive());
}

}  // namespace marlin::ole
