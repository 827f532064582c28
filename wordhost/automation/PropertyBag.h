// A property bag the container hands to objects that keep their data as named properties.
#pragma once

#include <EmbeddedPayload.h>

#include <oaidl.h>
#include <ocidl.h>

namespace wordhost {

class PropertyBag final : public IPropertyBag {
 public:
  explicit PropertyBag(Properties properties = {}) : properties_(std::move(properties)) {}

  const Properties& properties() const { return properties_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  // The bag lives on its user's stack for one Load or Save.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // Values are kept as text and handed back in the type asked for.
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

 private:
  Properties properties_;
};

}  // namespace wordhost
