// The control's persistence: a stream, a storage's "Contents" stream or a property bag, all
// through ExchangeState unless the control keeps a stream format of its own.
#include <marlin/ole/OleControl.h>

#include "ObjectSupport.h"

#include <marlin/HResult.h>

namespace marlin::ole {
namespace {

constexpr wchar_t kContentsStream[] = L"Contents";

}  // namespace

void OleControl::ExchangeState(PropertyExchange& exchange) {
  exchange.ExchangeVersion(class_.propertySetVersion);
  int32_t width = extent_.cx, height = extent_.cy;
  const bool widthRead = exchange.Long(L"_ExtentX", &width, extent_.cx);
  const bool heightRead = exchange.Long(L"_ExtentY", &height, extent_.cy);
  // Only a whole extent is a size; the control decides which size it takes.
  if (exchange.IsLoading() && widthRead && heightRead && width > 0 && height > 0)
    extent_ = OnSetExtent({width, height});
  DoPropExchange(exchange);
}

void OleControl::DoPropExchange(PropertyExchange&) {}

HRESULT OleControl::LoadState(IStream* stream) {
  StreamExchange exchange = StreamExchange::Loading(stream);
  ExchangeState(exchange);
  return S_OK;
}

HRESULT OleControl::SaveState(IStream* stream) {
  StreamExchange exchange = StreamExchange::Saving();
  ExchangeState(exchange);
  return exchange.WriteTo(stream);
}

// --- IPersist, IPersistStreamInit

HRESULT OleControl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = *class_.clsid;
  return S_OK;
}

HRESULT OleControl::IsDirty() { return modified_ ? S_OK : S_FALSE; }

HRESULT OleControl::InitNew() {
  modified_ = false;
  return S_OK;
}

HRESULT OleControl::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  MARLIN_RETURN_IF_FAILED(Guarded([&] { return LoadState(stream); }));
  modified_ = false;
  InvalidateControl();
  return S_OK;
}

HRESULT OleControl::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  MARLIN_RETURN_IF_FAILED(Guarded([&] { return SaveState(stream); }));
  if (clearDirty) modified_ = false;
  return S_OK;
}

HRESULT OleControl::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  // Exactly what Save would write: the state saved into memory.
  ComPtr<IStream> measure;
  MARLIN_RETURN_IF_FAILED(CreateStreamOnHGlobal(nullptr, TRUE, measure.Receive()));
  MARLIN_RETURN_IF_FAILED(Guarded([&] { return SaveState(measure.Get()); }));
  STATSTG stat = {};
  MARLIN_RETURN_IF_FAILED(measure->Stat(&stat, STATFLAG_NONAME));
  *size = stat.cbSize;
  return S_OK;
}

// --- IPersistStorage: the stream's state in the storage's "Contents" stream.

HRESULT OleControl::InitNew(IStorage* storage) {
  if (!storage) return E_POINTER;
  return InitNew();
}

HRESULT OleControl::Load(IStorage* storage) {
  if (!storage) return E_POINTER;
  ComPtr<IStream> contents;
  // A storage without the stream is a damaged one: the control keeps its defaults.
  if (FAILED(storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                 contents.Receive())))
    return InitNew();
  return Load(contents.Get());
}

HRESULT OleControl::Save(IStorage* storage, BOOL sameAsLoad) {
  if (!storage) return E_POINTER;
  ComPtr<IStream> contents;
  MARLIN_RETURN_IF_FAILED(storage->CreateStream(
      kContentsStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, contents.Receive()));
  return Save(contents.Get(), sameAsLoad);
}

HRESULT OleControl::SaveCompleted(IStorage*) {
  if (adviseHolder_) adviseHolder_->SendOnSave();
  return S_OK;
}

HRESULT OleControl::HandsOffStorage() { return S_OK; }

// --- IPersistPropertyBag

HRESULT OleControl::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  MARLIN_RETURN_IF_FAILED(Guarded([&] {
    BagExchange exchange = BagExchange::Loading(bag, log);
    ExchangeState(exchange);
    return S_OK;
  }));
  modified_ = false;
  InvalidateControl();
  return S_OK;
}

HRESULT OleControl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (!bag) return E_POINTER;
  MARLIN_RETURN_IF_FAILED(Guarded([&] {
    BagExchange exchange = BagExchange::Saving(bag);
    ExchangeState(exchange);
    return exchange.Ok() ? S_OK : E_FAIL;
  }));
  if (clearDirty) modified_ = false;
  return S_OK;
}

}  // namespace marlin::ole
