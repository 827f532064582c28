// The IEnumXXX objects the control base hands out (verbs, data formats, connections, connection
// points): one template over a list of items that the enumerator owns, and one small traits class
// per interface saying how an item becomes what Next returns.
#pragma once

#include "ObjectSupport.h"

#include <marlin/ComPtr.h>
#include <marlin/com/ComObject.h>

#include <ocidl.h>
#include <oleidl.h>

#include <memory>
#include <string>
#include <vector>

namespace marlin::ole {

// Traits: `Item` is what the enumerator keeps, `Out` what Next fills in; Copy makes an `Out` that
// the caller owns, Clear undoes a Copy.
template <typename Interface, typename Traits>
class Enumerator final : public com::ComObject, public Interface {
 public:
  using Item = typename Traits::Item;
  using Out = typename Traits::Out;

  explicit Enumerator(std::vector<Item> items)
      : Enumerator(std::make_shared<const std::vector<Item>>(std::move(items)), 0) {}
  // A clone shares the items and starts where its original stands.
  Enumerator(std::shared_ptr<const std::vector<Item>> items, size_t position)
      : ComObject(nullptr), items_(std::move(items)), position_(position) {}

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Out* out, ULONG* fetched) override {
    if (!out || (!fetched && count != 1)) return E_POINTER;
    ULONG done = 0;
    for (; done < count && position_ < items_->size(); ++done, ++position_) {
      if (FAILED(Traits::Copy((*items_)[position_], &out[done]))) {
        // Hand out all or nothing of this call.
        while (done > 0) Traits::Clear(&out[--done]);
        position_ -= done;
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const size_t left = items_->size() - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(Interface** clone) override {
    if (!clone) return E_POINTER;
    ComPtr<Enumerator> copy = NewObject<Enumerator>(items_, position_);
    *clone = copy.Detach();
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

  // Hands a new enumerator over `items` to an out-parameter.
  static HRESULT Create(std::vector<Item> items, Interface** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      *out = NewObject<Enumerator>(std::move(items)).Detach();
      return *out ? S_OK : E_OUTOFMEMORY;
    });
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == __uuidof(Interface) ? static_cast<Interface*>(this) : nullptr;
  }

 private:
  std::shared_ptr<const std::vector<Item>> items_;
  size_t position_;
};

// A verb with its name; Next gives the name in task memory.
struct VerbItem {
  LONG verb;
  std::wstring name;
};

struct VerbTraits {
  using Item = VerbItem;
  using Out = OLEVERB;
  static HRESULT Copy(const Item& item, Out* out) {
    *out = {item.verb, nullptr, MF_STRING | MF_ENABLED, OLEVERBATTRIB_ONCONTAINERMENU};
    return CopyToTaskMemory(item.name, &out->lpszVerbName);
  }
  static void Clear(Out* out) { CoTaskMemFree(out->lpszVerbName); }
};

// Formats without target devices, so a copy is a plain copy.
struct FormatTraits {
  using Item = FORMATETC;
  using Out = FORMATETC;
  static HRESULT Copy(const Item& item, Out* out) {
    *out = item;
    return S_OK;
  }
  static void Clear(Out*) {}
};

struct ConnectionItem {
  ComPtr<IUnknown> sink;
  DWORD cookie;
};

struct ConnectionTraits {
  using Item = ConnectionItem;
  using Out = CONNECTDATA;
  static HRESULT Copy(const Item& item, Out* out) {
    *out = {ComPtr<IUnknown>(item.sink).Detach(), item.cookie};
    return S_OK;
  }
  static void Clear(Out* out) { ComPtr<IUnknown> release(out->pUnk); }
};

struct ConnectionPointTraits {
  using Item = ComPtr<IConnectionPoint>;
  using Out = IConnectionPoint*;
  static HRESULT Copy(const Item& item, Out* out) {
    *out = ComPtr<IConnectionPoint>(item).Detach();
    return S_OK;
  }
  static void Clear(Out* out) { ComPtr<IConnectionPoint> release(*out); }
};

using VerbEnumerator = Enumerator<IEnumOLEVERB, VerbTraits>;
using FormatEnumerator = Enumerator<IEnumFORMATETC, FormatTraits>;
using ConnectionEnumerator = Enumerator<IEnumConnections, ConnectionTraits>;
using ConnectionPointEnumerator = Enumerator<IEnumConnectionPoints, ConnectionPointTraits>;

}  // namespace marlin::ole
