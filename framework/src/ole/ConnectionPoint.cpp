/*
 * Keeps the sinks connected to one event interface. Advise stores a sink under a new cookie,
 * Unadvise finds it by that cookie and drops it, and EnumConnections hands out a copy of the list.
 */
#include "ConnectionPoint.h"

#include "Enumerator.h"

#include <olectl.h>

#include <algorithm>

namespace marlin::ole {

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = ComPtr<IConnectionPoint>::Share(this).Detach();
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IConnectionPointContainer>::Share(container_).Detach();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  // The sink is kept through the event interface, as the one that will be called.
  ComPtr<IUnknown> events;
  // A sink that does not implement the event interface is refused here, before anything is stored.
  if (FAILED(sink->QueryInterface(iid_, events.ReceiveVoid()))) return CONNECT_E_CANNOTCONNECT;
  return Guarded([&] {
    // Counting up before use makes the first cookie 1, so 0 can mean no connection. The caller's
    // cookie is set after the insertion, and stays 0 if that throws.
    connections_.push_back({std::move(events), ++lastCookie_});
    *cookie = lastCookie_;
    return S_OK;
  });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [cookie](const Connection& c) { return c.cookie == cookie; });
  if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
  // The sink may call back into the control while it is released: take it out first.
  ComPtr<IUnknown> sink = std::move(found->sink);
  connections_.erase(found);
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  return Guarded([&] {
    // The copied items hold references of their own, so a later Advise or Unadvise does not
    // disturb an enumeration under way.
    std::vector<ConnectionItem> items;
    for (const Connection& c : connections_) items.push_back({c.sink, c.cookie});
    return ConnectionEnumerator::Create(std::move(items), connections);
  });
}

}  // namespace marlin::ole
