// Automation client helpers: owned VARIANTs and calls to IDispatch members by name.
#pragma once

#include <marlin/ComPtr.h>

#include <oaidl.h>
#include <oleauto.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marlin {

// A VARIANT cleared when it goes.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(long value) : Variant() {
    V_VT(&v_) = VT_I4;
    V_I4(&v_) = value;
  }
  explicit Variant(int value) : Variant(static_cast<long>(value)) {}
  explicit Variant(bool value) : Variant() {
    V_VT(&v_) = VT_BOOL;
    V_BOOL(&v_) = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  explicit Variant(float value) : Variant() {
    V_VT(&v_) = VT_R4;
    V_R4(&v_) = value;
  }
  explicit Variant(const wchar_t* text) : Variant() {
    V_VT(&v_) = VT_BSTR;
    V_BSTR(&v_) = SysAllocString(text);
  }
  explicit Variant(const std::wstring& text) : Variant() {
    V_VT(&v_) = VT_BSTR;
    V_BSTR(&v_) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  // An object argument; the variant holds a reference of its own.
  static Variant Object(IDispatch* object) {
    Variant v;
    V_VT(&v.v_) = VT_DISPATCH;
    V_DISPATCH(&v.v_) = object;
    if (object) object->AddRef();
    return v;
  }
  // An argument left out: the callee takes its default.
  static Variant Missing() {
    Variant v;
    V_VT(&v.v_) = VT_ERROR;
    V_ERROR(&v.v_) = DISP_E_PARAMNOTFOUND;
    return v;
  }
  Variant(const Variant& other) : Variant() { VariantCopy(&v_, const_cast<VARIANT*>(&other.v_)); }
  Variant(Variant&& other) noexcept : Variant() { std::swap(v_, other.v_); }
  Variant& operator=(Variant other) noexcept {
    std::swap(v_, other.v_);
    return *this;
  }
  ~Variant() { VariantClear(&v_); }

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  VARTYPE Type() const { return V_VT(&v_); }

  // Conversions; a value that does not convert gives the fallback.
  long AsLong(long fallback = 0) const {
    return Convert(VT_I4, fallback, [](const VARIANT& c) { return V_I4(&c); });
  }
  float AsFloat(float fallback = 0) const {
    return Convert(VT_R4, fallback, [](const VARIANT& c) { return V_R4(&c); });
  }
  bool AsBool(bool fallback = false) const {
    return Convert(VT_BOOL, fallback, [](const VARIANT& c) { return V_BOOL(&c) != VARIANT_FALSE; });
  }
  // Conversions for callers that must tell a value from one that does not convert.
  std::optional<long> ToLong() const {
    // A VARIANT_BOOL converts to 0 or -1, read here without a conversion call.
    if (V_VT(&v_) == VT_BOOL) return static_cast<long>(V_BOOL(&v_));
    return Convert(VT_I4, std::optional<long>(), [](const VARIANT& c) { return V_I4(&c); });
  }
  std::optional<float> ToFloat() const {
    return Convert(VT_R4, std::optional<float>(), [](const VARIANT& c) { return V_R4(&c); });
  }
  std::wstring AsText() const {
    return Convert(VT_BSTR, std::wstring(), [](const VARIANT& c) {
      return std::wstring(V_BSTR(&c) ? V_BSTR(&c) : L"", SysStringLen(V_BSTR(&c)));
    });
  }
  // A VT_BSTR value's text where it lies, for as long as the variant keeps it; empty for any
  // other type.
  std::wstring_view TextView() const {
    if (V_VT(&v_) != VT_BSTR || !V_BSTR(&v_)) return {};
    return {V_BSTR(&v_), SysStringLen(V_BSTR(&v_))};
  }
  // The object a VT_DISPATCH value holds, with a reference of its own.
  ComPtr<IDispatch> AsObject() const {
    if (V_VT(&v_) != VT_DISPATCH) return {};
    return ComPtr<IDispatch>::Share(V_DISPATCH(&v_));
  }

 private:
  template <typename T, typename Read>
  T Convert(VARTYPE type, T fallback, Read read) const {
    // A value of the type asked for is read in place: a long text is not copied to be read.
    if (V_VT(&v_) == type) return read(v_);
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(&v_), 0, type))) return fallback;
    T value = read(copy);
    VariantClear(&copy);
    return value;
  }

  VARIANT v_;
};

// The outcome of a call: its HRESULT, its result, and the callee's description of a failure.
struct CallResult {
  HRESULT hr = E_FAIL;
  Variant value;
  std::wstring error;
  bool Ok() const { return SUCCEEDED(hr); }
};

// The arguments of one call in their natural order: a view of variants that live for the call
// (a braced list or a vector the caller keeps), so that a call makes no copy of its arguments.
class Arguments {
 public:
  Arguments() = default;
  Arguments(std::initializer_list<Variant> list) : list_(list) {}
  Arguments(const std::vector<Variant>& list) : vector_(&list) {}

  size_t size() const { return vector_ ? vector_->size() : list_.size(); }
  const Variant& operator[](size_t i) const { return vector_ ? (*vector_)[i] : list_.begin()[i]; }

 private:
  std::initializer_list<Variant> list_;
  const std::vector<Variant>* vector_ = nullptr;
};

// The DISPID of member `name` of `object`.
inline HRESULT IdOfName(IDispatch* object, const wchar_t* name, DISPID* id) {
  if (!object) return E_POINTER;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

// Calls member `id` of `object` with `flags` (DISPATCH_METHOD, DISPATCH_PROPERTYGET, ...) and
// the arguments in their natural order.
inline CallResult CallById(IDispatch* object, DISPID id, WORD flags, Arguments arguments = {}) {
  CallResult result;
  if (!object) {
    result.hr = E_POINTER;
    return result;
  }
  // IDispatch takes its arguments last first: shallow copies, which the variants still own.
  constexpr size_t kOnStack = 16;
  VARIANTARG onStack[kOnStack];
  std::vector<VARIANTARG> onHeap(arguments.size() > kOnStack ? arguments.size() : 0);
  VARIANTARG* reversed = onHeap.empty() ? onStack : onHeap.data();
  for (size_t i = 0; i < arguments.size(); ++i)
    reversed[i] = *arguments[arguments.size() - 1 - i].Get();
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed, nullptr, static_cast<UINT>(arguments.size()), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception = {};
  UINT argumentError = 0;
  result.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.value.Get(),
                             &exception, &argumentError);
  if (result.hr == DISP_E_EXCEPTION) {
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    if (exception.bstrDescription) result.error = exception.bstrDescription;
    if (FAILED(exception.scode)) result.hr = exception.scode;
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return result;
}

// Calls member `name` of `object` with `flags` and the arguments in their natural order.
inline CallResult CallByName(IDispatch* object, const wchar_t* name, WORD flags,
                             Arguments arguments = {}) {
  DISPID id = 0;
  const HRESULT hr = IdOfName(object, name, &id);
  if (FAILED(hr)) {
    CallResult result;
    result.hr = hr;
    return result;
  }
  return CallById(object, id, flags, arguments);
}

inline CallResult Get(IDispatch* object, const wchar_t* name, Arguments arguments = {}) {
  return CallByName(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments);
}
inline CallResult Put(IDispatch* object, const wchar_t* name, Variant value) {
  return CallByName(object, name, DISPATCH_PROPERTYPUT, {std::move(value)});
}
inline CallResult Call(IDispatch* object, const wchar_t* name, Arguments arguments = {}) {
  return CallByName(object, name, DISPATCH_METHOD, arguments);
}

// Calls members of many objects of a few kinds, looking each member's DISPID up once per kind and
// reusing it: a client that walks thousands of objects of one type then pays one look-up per
// member instead of one per call. A kind is the caller's name for a type ("Range", "Font"); all
// objects it calls one kind must share that type. Counts the calls it makes to objects (look-ups
// and invocations), each a round trip when the objects live in another process.
class CachedDispatch {
 public:
  CachedDispatch() = default;
  // A copy knows the same members; its recent slots are its own.
  CachedDispatch(const CachedDispatch& other) : ids_(other.ids_), calls_(other.calls_) {}
  CachedDispatch& operator=(const CachedDispatch& other) {
    if (this != &other) {
      ids_ = other.ids_;
      calls_ = other.calls_;
      for (Recent& recent : recent_) recent = Recent();
    }
    return *this;
  }

  CallResult Invoke(IDispatch* object, const wchar_t* kind, const wchar_t* name, WORD flags,
                    Arguments arguments = {}) {
    DISPID id = 0;
    const HRESULT hr = IdOf(object, kind, name, &id);
    if (FAILED(hr)) {
      CallResult result;
      result.hr = hr;
      return result;
    }
    ++calls_;
    return CallById(object, id, flags, arguments);
  }
  CallResult Get(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                 Arguments arguments = {}) {
    return Invoke(object, kind, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments);
  }
  CallResult Put(IDispatch* object, const wchar_t* kind, const wchar_t* name, Variant value) {
    return Invoke(object, kind, name, DISPATCH_PROPERTYPUT, {std::move(value)});
  }
  CallResult Call(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                  Arguments arguments = {}) {
    return Invoke(object, kind, name, DISPATCH_METHOD, arguments);
  }

  // Look-ups and invocations made so far.
  unsigned long Calls() const { return calls_; }

 private:
  // Members are found by views of the caller's names: a known member costs no copy of them.
  using Member = std::pair<std::wstring, std::wstring>;
  using MemberView = std::pair<std::wstring_view, std::wstring_view>;
  struct MemberLess {
    using is_transparent = void;
    static MemberView View(const Member& m) { return {m.first, m.second}; }
    static MemberView View(const MemberView& m) { return m; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return View(a) < View(b);
    }
  };

  using Ids = std::map<Member, DISPID, MemberLess>;

  HRESULT IdOf(IDispatch* object, const wchar_t* kind, const wchar_t* name, DISPID* id) {
    if (!object) return E_POINTER;
    // Callers name members with the same literals call after call: a slot chosen by where the
    // names lie finds a known member with one comparison instead of a walk down the map. The
    // comparison keeps a reused buffer with other names from reading a stale entry.
    Recent& recent = recent_[(reinterpret_cast<uintptr_t>(kind) / sizeof(wchar_t) * 31 +
                              reinterpret_cast<uintptr_t>(name) / sizeof(wchar_t)) %
                             kRecentSlots];
    if (recent.entry && recent.entry->first.first == kind && recent.entry->first.second == name) {
      *id = recent.entry->second;
      return S_OK;
    }
    auto known = ids_.find(MemberView(kind, name));
    if (known == ids_.end()) {
      ++calls_;
      const HRESULT hr = IdOfName(object, name, id);
      if (FAILED(hr)) return hr;
      known = ids_.emplace(Member(kind, name), *id).first;
    }
    recent.entry = &*known;  // map entries stay where they are
    *id = known->second;
    return S_OK;
  }

  struct Recent {
    const Ids::value_type* entry = nullptr;
  };
  static constexpr size_t kRecentSlots = 64;
  Ids ids_;
  Recent recent_[kRecentSlots];
  unsigned long calls_ = 0;
};

}  // namespace marlin
