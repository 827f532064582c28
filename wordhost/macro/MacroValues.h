// VBA's run-time errors, operators, built-in functions and named constants, on VARIANTs.
#pragma once

#include <marlin/Automation.h>

#include <string>
#include <vector>

#include "MacroSyntax.h"

namespace wordhost::macro {

// Thrown while a macro runs; On Error Resume Next traps all but the fatal ones.
struct RuntimeFault {
  int number = 0;
  std::wstring message;
  bool fatal = false;  // the host stopping a runaway macro
  int line = 0;        // of the statement that failed, once known
};

[[noreturn]] void Raise(int number);
// An error whose message names what failed ("File not found: x.dll").
[[noreturn]] void Raise(int number, const std::wstring& message);
// A failed IDispatch call as VBA reports it; `description` is the callee's, when it gave one.
[[noreturn]] void RaiseCallFailure(HRESULT hr, const std::wstring& description);

marlin::Variant Apply(Op op, const VARIANT& left, const VARIANT& right);
marlin::Variant Apply(Op op, const VARIANT& operand);
// A condition's truth; Null counts as false, a value without one is a type mismatch.
bool IsTrue(const VARIANT& value);
// Type mismatch or overflow when the value does not convert.
marlin::Variant ConvertTo(const VARIANT& value, VARTYPE type);

// A value as text, as `&` makes it; Null is empty.
std::wstring Text(const VARIANT& value);
// An argument left out (`f a, , c`).
bool IsMissing(const VARIANT& value);

// False when `folded` names no constant.
bool Constant(const std::wstring& folded, marlin::Variant* value);
bool IsBuiltin(const std::wstring& folded);
marlin::Variant CallBuiltin(const std::wstring& folded, const std::vector<marlin::Variant>& args);
// MsgBox, the one function the host answers, as it shows the message.
constexpr wchar_t kMsgBox[] = L"msgbox";

}  // namespace wordhost::macro
