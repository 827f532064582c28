// Late-bound calls to the host's objects made straight through their vtables, for the argument
// types the host's members take. ITypeInfo::Invoke copies and converts every argument and
// allocates on each call; a client that walks a long document makes tens of thousands of calls,
// and most of their time went there. Any call this table does not make exactly as
// ITypeInfo::Invoke would (named arguments, a by-reference argument, a type to convert) is left
// to ITypeInfo::Invoke.
#pragma once

#include <oaidl.h>

#include <optional>
#include <vector>

namespace wordhost {

class DirectCalls {
 public:
  // The members of a dual interface, from its dispatch type information; none for any other.
  explicit DirectCalls(ITypeInfo* dispatchType);

  // Calls member `id` of `object` (the dual interface the type information describes) when it is
  // a call this table makes: true with the call's result in `*hr`; false, having done nothing,
  // when it is not.
  bool TryInvoke(IDispatch* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, HRESULT* hr) const;

 private:
  // How an argument or a result is passed.
  enum class Slot : unsigned char {
    kLong,     // VT_I4 by value
    kBool,     // VT_BOOL by value
    kFloat,    // VT_R4 by value
    kText,     // BSTR by value
    kVariant,  // [in, optional] VARIANT*
    kNone,     // no result
    kObject,   // an interface pointer result, handed out as VT_DISPATCH
    kValue,    // a VARIANT result
  };
  struct Member {
    DISPID id;
    INVOKEKIND kind;
    short vtableOffset;
    unsigned short required;  // arguments that may not be left out
    std::vector<Slot> arguments;
    Slot result;     // kNone, kLong, kBool, kFloat, kText, kObject or kValue
    bool wordsOnly;  // no float among the arguments and the result: called without DispCallFunc
  };
  // The most arguments, the result's place included, a direct call passes.
  static constexpr size_t kMostWords = 16;

  // The by-value types, with the slots that pass them; a type's slot, and back.
  struct ValueType {
    Slot slot;
    VARTYPE type;
  };
  static const ValueType kValueTypes[4];
  static std::optional<Slot> ValueSlot(VARTYPE type);
  static VARTYPE TypeOf(Slot slot);
  // A by-value argument, or a reference, as the machine word the member takes.
  static ULONG_PTR WordOf(const VARIANTARG& value);
  // Calls `member` with its `count` arguments and result place in `values`: true with what the
  // member returned in `*called`; false when the call could not be made.
  static bool CallMember(IUnknown* object, const Member& member, VARIANTARG* values, size_t count,
                         HRESULT* called);
  void Add(ITypeInfo* vtableType, const FUNCDESC& function);
  const Member* Find(DISPID id, WORD flags) const;

  std::vector<Member> members_;  // in DISPID order
};

}  // namespace wordhost
