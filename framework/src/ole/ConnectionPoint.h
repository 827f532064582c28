// The connection point of a control's event interface. It lives inside the control, so its
// references are the control's (as Wine's and ATL's connection points do); its own identity
// answers only IUnknown and IConnectionPoint.
#pragma once

#include <marlin/ComPtr.h>

#include <ocidl.h>

#include <vector>

namespace marlin::ole {

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `container` owns the point and outlives it.
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid)
      : container_(container), iid_(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return container_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return container_->Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

 private:
  struct Connection {
    ComPtr<IUnknown> sink;
    DWORD cookie;
  };

  IConnectionPointContainer* container_;
  IID iid_;
  std::vector<Connection> connections_;
  DWORD lastCookie_ = 0;
};

}  // namespace marlin::ole
