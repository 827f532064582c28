#include "DirectCalls.h"

#include <marlin/ComPtr.h>

#include <oleauto.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace wordhost {
namespace {

// Type information's own records, released with the type that gave them.
class TypeAttr {
 public:
  explicit TypeAttr(ITypeInfo* type) : type_(type) {
    if (FAILED(type_->GetTypeAttr(&attr_))) attr_ = nullptr;
  }
  ~TypeAttr() {
    if (attr_) type_->ReleaseTypeAttr(attr_);
  }
  TypeAttr(const TypeAttr&) = delete;
  TypeAttr& operator=(const TypeAttr&) = delete;
  const TYPEATTR* operator->() const { return attr_; }
  explicit operator bool() const { return attr_ != nullptr; }

 private:
  ITypeInfo* type_;
  TYPEATTR* attr_ = nullptr;
};

class FuncDesc {
 public:
  FuncDesc(ITypeInfo* type, UINT index) : type_(type) {
    if (FAILED(type_->GetFuncDesc(index, &desc_))) desc_ = nullptr;
  }
  ~FuncDesc() {
    if (desc_) type_->ReleaseFuncDesc(desc_);
  }
  FuncDesc(const FuncDesc&) = delete;
  FuncDesc& operator=(const FuncDesc&) = delete;
  const FUNCDESC* Get() const { return desc_; }

 private:
  ITypeInfo* type_;
  FUNCDESC* desc_ = nullptr;
};

// Whether a user-defined type is an interface a VT_DISPATCH value can hold.
bool IsDispatchInterface(ITypeInfo* type, HREFTYPE reference) {
  marlin::ComPtr<ITypeInfo> target;
  if (FAILED(type->GetRefTypeInfo(reference, target.Receive()))) return false;
  TypeAttr attr(target.Get());
  if (!attr) return false;
  return attr->typekind == TKIND_DISPATCH ||
         (attr->typekind == TKIND_INTERFACE &&
          (attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE)) != 0);
}

// A member's function as called with `count` machine words after the object: every argument a
// 32-bit integer, a 16-bit VARIANT_BOOL or a pointer, which the x86 and x64 calling conventions
// pass each in one word (x86 pushes a short as a whole word; x64 passes the first four in integer
// registers and the rest in 8-byte stack slots). DispCallFunc does the same but, under Wine,
// allocates its argument list on the heap on every call, which cost more than the member itself
// for the short reads that make up a document walk.
using Word = ULONG_PTR;
template <size_t... I>
HRESULT CallWithWords(void* function, IUnknown* object, const Word* words,
                      std::index_sequence<I...>) {
  using Function = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, decltype(I, Word())...);
  return reinterpret_cast<Function>(function)(object, words[I]...);
}

template <size_t... N>
HRESULT CallWithCount(void* function, IUnknown* object, const Word* words, size_t count,
                      std::index_sequence<N...>) {
  HRESULT hr = E_INVALIDARG;
  ((count == N ? (hr = CallWithWords(function, object, words, std::make_index_sequence<N>()), true)
               : false) ||
   ...);
  return hr;
}

}  // namespace

bool DirectCalls::CallMember(IUnknown* object, const Member& member, VARIANTARG* values,
                             size_t count, HRESULT* called) {
  if (member.wordsOnly) {
    Word words[kMostWords];
    for (size_t i = 0; i < count; ++i) words[i] = WordOf(values[i]);
    void* const* vtable = *reinterpret_cast<void* const* const*>(object);
    void* function = vtable[static_cast<size_t>(member.vtableOffset) / sizeof(void*)];
    *called =
        CallWithCount(function, object, words, count, std::make_index_sequence<kMostWords + 1>());
    return true;
  }
  VARIANTARG* pointers[kMostWords];
  VARTYPE types[kMostWords];
  for (size_t i = 0; i < count; ++i) {
    pointers[i] = &values[i];
    types[i] = V_VT(&values[i]);
  }
  VARIANT returned;
  VariantInit(&returned);
  if (FAILED(DispCallFunc(object, static_cast<ULONG_PTR>(member.vtableOffset), CC_STDCALL, VT_ERROR,
                          static_cast<UINT>(count), types, pointers, &returned)))
    return false;
  *called = V_ERROR(&returned);
  return true;
}

ULONG_PTR DirectCalls::WordOf(const VARIANTARG& value) {
  switch (V_VT(&value)) {
    case VT_I4:
      return static_cast<ULONG_PTR>(static_cast<LONG_PTR>(V_I4(&value)));
    case VT_BOOL:
      return static_cast<ULONG_PTR>(static_cast<LONG_PTR>(V_BOOL(&value)));
    case VT_BSTR:
      return reinterpret_cast<ULONG_PTR>(V_BSTR(&value));
    default:  // a reference to a variant or to the result
      return reinterpret_cast<ULONG_PTR>(V_BYREF(&value));
  }
}

DirectCalls::DirectCalls(ITypeInfo* dispatchType) {
  if (!dispatchType) return;
  // The vtable half of a dual interface: its functions carry their offsets in the vtable.
  HREFTYPE reference = 0;
  marlin::ComPtr<ITypeInfo> vtableType;
  if (FAILED(dispatchType->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference)) ||
      FAILED(dispatchType->GetRefTypeInfo(reference, vtableType.Receive())))
    return;
  TypeAttr attr(vtableType.Get());
  if (!attr || attr->typekind != TKIND_INTERFACE) return;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FuncDesc function(vtableType.Get(), i);
    if (function.Get()) Add(vtableType.Get(), *function.Get());
  }
  std::stable_sort(members_.begin(), members_.end(),
                   [](const Member& a, const Member& b) { return a.id < b.id; });
}

void DirectCalls::Add(ITypeInfo* vtableType, const FUNCDESC& function) {
  if (function.funckind != FUNC_PUREVIRTUAL || function.callconv != CC_STDCALL ||
      function.elemdescFunc.tdesc.vt != VT_HRESULT || function.cParamsOpt < 0 ||
      function.invkind == INVOKE_PROPERTYPUTREF)
    return;
  Member member{function.memid, function.invkind, function.oVft, 0, {}, Slot::kNone, false};
  for (SHORT i = 0; i < function.cParams; ++i) {
    const ELEMDESC& param = function.lprgelemdescParam[i];
    const USHORT flags = param.paramdesc.wParamFlags;
    const TYPEDESC& type = param.tdesc;
    if (flags & PARAMFLAG_FRETVAL) {
      // The result, always the last parameter, is a pointer to where it goes.
      if (i != function.cParams - 1 || type.vt != VT_PTR) return;
      const TYPEDESC& target = *type.lptdesc;
      if (const std::optional<Slot> value = ValueSlot(target.vt)) {
        member.result = *value;
      } else if (target.vt == VT_VARIANT) {
        member.result = Slot::kValue;
      } else if (target.vt == VT_DISPATCH ||
                 (target.vt == VT_PTR && target.lptdesc->vt == VT_USERDEFINED &&
                  IsDispatchInterface(vtableType, target.lptdesc->hreftype))) {
        member.result = Slot::kObject;
      } else {
        return;
      }
      continue;
    }
    if ((flags & (PARAMFLAG_FOUT | PARAMFLAG_FHASDEFAULT | PARAMFLAG_FLCID)) != 0) return;
    std::optional<Slot> valueSlot = ValueSlot(type.vt);
    if (!valueSlot && type.vt == VT_PTR && type.lptdesc->vt == VT_VARIANT)
      valueSlot = Slot::kVariant;
    if (!valueSlot) return;
    const Slot slot = *valueSlot;
    const bool optional = (flags & PARAMFLAG_FOPT) != 0;
    // Only a VARIANT may be left out, and only after every argument that may not.
    if (optional ? slot != Slot::kVariant : member.required != member.arguments.size()) return;
    if (!optional) ++member.required;
    member.arguments.push_back(slot);
  }
  // A float travels in a floating-point register on x64: only DispCallFunc knows where.
  member.wordsOnly = member.result != Slot::kFloat &&
                     std::find(member.arguments.begin(), member.arguments.end(), Slot::kFloat) ==
                         member.arguments.end();
  members_.push_back(std::move(member));
}

const DirectCalls::Member* DirectCalls::Find(DISPID id, WORD flags) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), id,
                             [](const Member& m, DISPID wanted) { return m.id < wanted; });
  for (; it != members_.end() && it->id == id; ++it) {
    // The INVOKEKIND values are the DISPATCH_ flags that call them.
    if ((static_cast<WORD>(it->kind) & flags) != 0) return &*it;
  }
  return nullptr;
}

bool DirectCalls::TryInvoke(IDispatch* object, DISPID id, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, HRESULT* hr) const {
  if (!object || !params || !hr || (params->cArgs > 0 && !params->rgvarg)) return false;
  const Member* member = Find(id, flags);
  if (!member) return false;
  if (member->kind == INVOKE_PROPERTYPUT) {
    if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return false;
  } else if (params->cNamedArgs != 0) {
    return false;
  }
  const size_t given = params->cArgs;
  const size_t declared = member->arguments.size();
  if (given > declared || given < member->required) return false;

  const size_t count = declared + (member->result == Slot::kNone ? 0 : 1);
  if (count > kMostWords) return false;
  VARIANTARG values[kMostWords];
  // What a left-out optional argument reads as, as ITypeInfo::Invoke passes it.
  VARIANT missing;
  VariantInit(&missing);
  V_VT(&missing) = VT_ERROR;
  V_ERROR(&missing) = DISP_E_PARAMNOTFOUND;

  // IDispatch gives the arguments last first; the vtable takes them first first.
  for (size_t i = 0; i < declared; ++i) {
    VARIANTARG* argument = i < given ? &params->rgvarg[given - 1 - i] : nullptr;
    if (member->arguments[i] == Slot::kVariant) {
      // A reference would be followed by ITypeInfo::Invoke; those calls go there.
      if (argument && (V_VT(argument) & VT_BYREF)) return false;
      V_VT(&values[i]) = VT_BYREF | VT_VARIANT;
      V_VARIANTREF(&values[i]) = argument ? argument : &missing;
    } else {
      // Only the very type the member takes: any conversion is ITypeInfo::Invoke's.
      if (!argument || V_VT(argument) != TypeOf(member->arguments[i])) return false;
      values[i] = *argument;  // the caller keeps what it holds
    }
  }
  // The member writes its result straight into the answer: a VARIANT for a VARIANT result, else
  // the value part, where every by-value member of a VARIANT starts.
  VARIANT answer;
  VariantInit(&answer);
  if (member->result != Slot::kNone) {
    VARIANTARG& slot = values[declared];
    const bool whole = member->result == Slot::kValue;
    V_VT(&slot) = VT_BYREF | (whole ? VT_VARIANT : VT_I4);
    V_BYREF(&slot) = whole ? static_cast<void*>(&answer) : &V_I4(&answer);
  }
  HRESULT called = S_OK;
  if (!CallMember(object, *member, values, count, &called)) return false;
  if (FAILED(called)) {
    // As ITypeInfo::Invoke reports a member's failure: the error object, read into the caller's
    // exception.
    if (exception) {
      exception->scode = called;
      marlin::ComPtr<IErrorInfo> info;
      if (GetErrorInfo(0, info.Receive()) == S_OK && info) {
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
        info->GetHelpFile(&exception->bstrHelpFile);
        info->GetHelpContext(&exception->dwHelpContext);
      }
    }
    *hr = DISP_E_EXCEPTION;
    return true;
  }
  if (member->result == Slot::kObject)
    V_VT(&answer) = VT_DISPATCH;  // the host's interfaces are all dual
  else if (member->result != Slot::kValue && member->result != Slot::kNone)
    V_VT(&answer) = TypeOf(member->result);
  if (result)
    *result = answer;
  else
    VariantClear(&answer);
  *hr = S_OK;
  return true;
}

const DirectCalls::ValueType DirectCalls::kValueTypes[4] = {
    {Slot::kLong, VT_I4}, {Slot::kBool, VT_BOOL}, {Slot::kFloat, VT_R4}, {Slot::kText, VT_BSTR}};

std::optional<DirectCalls::Slot> DirectCalls::ValueSlot(VARTYPE type) {
  for (const ValueType& value : kValueTypes)
    if (value.type == type) return value.slot;
  return std::nullopt;
}

VARTYPE DirectCalls::TypeOf(Slot slot) {
  for (const ValueType& value : kValueTypes)
    if (value.slot == slot) return value.type;
  return VT_EMPTY;
}

}  // namespace wordhost
