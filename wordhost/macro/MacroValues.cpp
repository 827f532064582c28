/*
 * Evaluates VBA expressions on VARIANTs and reports run-time errors by throwing a RuntimeFault
 * with a VBA error number. Binary operators enter through Apply, which hands arithmetic and logic
 * to the OLE Automation Var functions, joins text itself and passes comparisons to Compare. Failed
 * HRESULTs from those calls go through Check, which picks the error number. Built-in functions and
 * named constants are found by linear search in tables of folded names, so a caller must fold a
 * name before asking. ConvertTo and Text are the shared way for operands and arguments to become
 * numbers or strings.
 */
#include "MacroValues.h"

#include <windows.h>

#include <algorithm>

namespace wordhost::macro {
namespace {

struct ErrorText {
  int number;
  const wchar_t* message;
};
// Raise(int) takes its message from here. A number that is not listed is still thrown, but with an
// empty message.
const ErrorText kErrors[] = {
    {5, L"Invalid procedure call or argument"},
    {6, L"Overflow"},
    {11, L"Division by zero"},
    {13, L"Type mismatch"},
    {14, L"Out of string space"},
    {18, L"User interrupt occurred"},
    {28, L"Out of stack space"},
    {35, L"Sub or Function not defined"},
    {48, L"Error in loading DLL"},
    {53, L"File not found"},
    {91, L"Object variable or With block variable not set"},
    {424, L"Object required"},
    {438, L"Object doesn't support this property or method"},
    {440, L"Automation error"},
    {450, L"Wrong number of arguments or invalid property assignment"},
    {453, L"Specified DLL function not found"},
};

// Longer text than this is refused, so that `s = s & s` in a loop cannot take all memory.
constexpr size_t kMaxText = 16 * 1024 * 1024;

// Returns on any success code and throws otherwise. Overflow and division by zero keep their own
// numbers; other failures become 13. The cases need no break because Raise does not return.
void Check(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  switch (hr) {
    case DISP_E_OVERFLOW:
      Raise(6);
    case DISP_E_DIVBYZERO:
      Raise(11);
    default:
      Raise(13);
  }
}

marlin::Variant Long(long value) { return marlin::Variant(value); }

// Wraps the text results of the built-ins under the size limit: 16 * 1024 * 1024 is 16,777,216
// code units, and a text of exactly that length still passes.
marlin::Variant TextValue(const std::wstring& text) {
  if (text.size() > kMaxText) Raise(14);
  return marlin::Variant(text);
}

long Number(const VARIANT& value) { return V_I4(ConvertTo(value, VT_I4).Get()); }

// A count of characters or a position: never negative.
size_t Count(const VARIANT& value) {
  const long n = Number(value);
  if (n < 0) Raise(5);
  return static_cast<size_t>(n);
}

// Strings compare code unit by code unit (Option Compare Binary); a string against a number
// compares as a number, and Empty as whichever the other side is.
marlin::Variant Compare(Op op, const VARIANT& left, const VARIANT& right) {
  // The original types decide the kind of comparison. Two texts compare as text, so "10" is less
  // than "9"; "10" against the number 9 compares as 10 against 9 and is greater. Empty becomes ""
  // beside a text, so it equals an empty string.
  const bool leftText = V_VT(&left) == VT_BSTR, rightText = V_VT(&right) == VT_BSTR;
  int order = 0;
  if ((leftText || V_VT(&left) == VT_EMPTY) && (rightText || V_VT(&right) == VT_EMPTY)) {
    order = Text(left).compare(Text(right));
  } else {
    // Only a text side is converted; the other keeps its type. Text that is not a number raises 13
    // here, before VarCmp is reached.
    const marlin::Variant l = leftText ? ConvertTo(left, VT_R8) : marlin::Variant();
    const marlin::Variant r = rightText ? ConvertTo(right, VT_R8) : marlin::Variant();
    const HRESULT hr =
        VarCmp(const_cast<VARIANT*>(leftText ? l.Get() : &left),
               const_cast<VARIANT*>(rightText ? r.Get() : &right), LOCALE_USER_DEFAULT, 0);
    // VarCmp answers with success codes: 0 for less, 1 for equal, 2 for greater and 3 for Null.
    // Null must be picked out before the subtraction below, or it would count as greater. The
    // result is then Null itself, which IsTrue treats as false.
    if (hr == static_cast<HRESULT>(VARCMP_NULL)) {
      marlin::Variant null;
      V_VT(null.Get()) = VT_NULL;
      return null;
    }
    Check(hr < 0 ? hr : S_OK);
    // Shifts 0, 1, 2 to -1, 0, 1, so that the sign means the same as that of wstring::compare in
    // the text branch.
    order = static_cast<int>(hr) - VARCMP_EQ;
  }
  switch (op) {
    case Op::Equal:
      return marlin::Variant(order == 0);
    case Op::NotEqual:
      return marlin::Variant(order != 0);
    case Op::Less:
      return marlin::Variant(order < 0);
    case Op::Greater:
      return marlin::Variant(order > 0);
    case Op::LessEqual:
      return marlin::Variant(order <= 0);
    // Whatever operator has no case here or in Apply ends up as "greater or equal", so a new Op
    // needs its own case in one of the two.
    default:
      return marlin::Variant(order >= 0);
  }
}

std::wstring MapCase(std::wstring text, DWORD flags) {
  // LCMapStringW does not accept a source length of 0.
  if (text.empty()) return text;
  std::wstring mapped(text.size(), L'\0');
  // The invariant locale keeps the result independent of the user's settings. A return of 0 means
  // failure, and the text then comes back unchanged.
  const int n = LCMapStringW(LOCALE_INVARIANT, flags, text.data(), static_cast<int>(text.size()),
                             &mapped[0], static_cast<int>(mapped.size()));
  return n > 0 ? mapped.substr(0, n) : text;
}

// Strips only the space character; tabs, line breaks and non-breaking spaces stay. When both ends
// are trimmed and the text is all spaces, first reaches last and the result is empty.
std::wstring TrimSpaces(const std::wstring& text, bool front, bool back) {
  size_t first = 0, last = text.size();
  while (front && first < last && text[first] == L' ') ++first;
  while (back && last > first && text[last - 1] == L' ') --last;
  return text.substr(first, last - first);
}

using Args = std::vector<marlin::Variant>;

// Positions count from 1: Mid("Hello", 2, 3) has from = 1 and gives "ell". Without a length, npos
// makes substr run to the end.
marlin::Variant Mid(const Args& a) {
  const std::wstring s = Text(*a[0].Get());
  const long start = Number(*a[1].Get());
  if (start < 1) Raise(5);
  const size_t length = a.size() > 2 ? Count(*a[2].Get()) : std::wstring::npos;
  const size_t from = static_cast<size_t>(start) - 1;
  // For a position past the end substr would throw std::out_of_range, which is not a RuntimeFault;
  // such a start gives empty text instead. A length that is too long is cut by substr.
  return TextValue(from < s.size() ? s.substr(from, length) : std::wstring());
}

// InStr([start,] text, find): the 1-based position of `find` at or after `start`, or 0.
marlin::Variant InStr(const Args& a) {
  // The optional argument comes first, so its presence moves the other two along by one.
  const bool hasStart = a.size() == 3;
  const long start = hasStart ? Number(*a[0].Get()) : 1;
  if (start < 1) Raise(5);
  const std::wstring text = Text(*a[hasStart ? 1 : 0].Get());
  const std::wstring find = Text(*a[hasStart ? 2 : 1].Get());
  // An empty text gives 0 even when `find` is empty too. In other text an empty `find` matches at
  // `start` itself.
  if (text.empty() || static_cast<size_t>(start) > text.size()) return Long(0);
  const size_t at = text.find(find, static_cast<size_t>(start) - 1);
  // InStr(3, "banana", "an") searches from index 2, finds index 3 and returns 4.
  return Long(at == std::wstring::npos ? 0 : static_cast<long>(at) + 1);
}

// CallBuiltin checks the argument count against minArgs and maxArgs before it uses call. A
// function may therefore index its required arguments directly, but must look at size() before
// touching an optional one.
struct Builtin {
  const wchar_t* name;  // folded
  size_t minArgs, maxArgs;
  marlin::Variant (*call)(const Args&);
};
// A lambda here must capture nothing, or it would not convert to the function pointer. The cint
// entry converts to 16 bits, so 32768 raises 6, while clng goes up to 2147483647.
const Builtin kBuiltins[] = {
    {L"mid", 2, 3, Mid},
    {L"left", 2, 2,
     [](const Args& a) { return TextValue(Text(*a[0].Get()).substr(0, Count(*a[1].Get()))); }},
    {L"right", 2, 2,
     [](const Args& a) {
       const std::wstring s = Text(*a[0].Get());
       // The cap keeps s.size() - n from wrapping below zero: Right("abc", 5) takes n = 3 and
       // starts at 0. Left needs no cap because substr cuts a long count itself.
       const size_t n = std::min(Count(*a[1].Get()), s.size());
       return TextValue(s.substr(s.size() - n));
     }},
    {L"len", 1, 1, [](const Args& a) { return Long(static_cast<long>(Text(*a[0].Get()).size())); }},
    {L"instr", 2, 3, InStr},
    {L"ucase", 1, 1,
     [](const Args& a) { return TextValue(MapCase(Text(*a[0].Get()), LCMAP_UPPERCASE)); }},
    {L"lcase", 1, 1,
     [](const Args& a) { return TextValue(MapCase(Text(*a[0].Get()), LCMAP_LOWERCASE)); }},
    {L"trim", 1, 1, [](const Args& a) { return TextValue(TrimSpaces(Text(*a[0].Get()), 1, 1)); }},
    {L"ltrim", 1, 1, [](const Args& a) { return TextValue(TrimSpaces(Text(*a[0].Get()), 1, 0)); }},
    {L"rtrim", 1, 1, [](const Args& a) { return TextValue(TrimSpaces(Text(*a[0].Get()), 0, 1)); }},
    {L"cstr", 1, 1, [](const Args& a) { return TextValue(Text(*a[0].Get())); }},
    {L"clng", 1, 1, [](const Args& a) { return ConvertTo(*a[0].Get(), VT_I4); }},
    {L"cint", 1, 1, [](const Args& a) { return ConvertTo(*a[0].Get(), VT_I2); }},
    {L"cdbl", 1, 1, [](const Args& a) { return ConvertTo(*a[0].Get(), VT_R8); }},
    {L"cbool", 1, 1, [](const Args& a) { return ConvertTo(*a[0].Get(), VT_BOOL); }},
};

// The match is exact, case included. The result points into the static table, so it stays valid
// and is not to be freed.
const Builtin* FindBuiltin(const std::wstring& folded) {
  for (const Builtin& b : kBuiltins)
    if (folded == b.name) return &b;
  return nullptr;
}

// Word's and VBA's named constants; more go here as macros need them.
struct NamedConstant {
  const wchar_t* name;  // folded
  long number;
  const wchar_t* text;  // for a string constant; null for a number
};
// A non-null text makes an entry a string constant, and its number is then unused. The message box
// values are those of Win32, so flags can be added: vbyesno + vbquestion is 4 + 32 = 36.
const NamedConstant kConstants[] = {
    {L"wdinlineshapeembeddedoleobject", 1, nullptr},
    {L"wdinlineshapelinkedoleobject", 2, nullptr},
    {L"wdinlineshapepicture", 3, nullptr},
    {L"wdinlineshapelinkedpicture", 4, nullptr},
    {L"wdinlineshapeolecontrolobject", 5, nullptr},
    {L"vbtrue", -1, nullptr},
    {L"vbfalse", 0, nullptr},
    {L"vbcrlf", 0, L"\r\n"},
    {L"vbcr", 0, L"\r"},
    {L"vblf", 0, L"\n"},
    {L"vbtab", 0, L"\t"},
    {L"vbnullstring", 0, L""},
    {L"vbokonly", MB_OK, nullptr},
    {L"vbokcancel", MB_OKCANCEL, nullptr},
    {L"vbyesno", MB_YESNO, nullptr},
    {L"vbcritical", MB_ICONERROR, nullptr},
    {L"vbquestion", MB_ICONQUESTION, nullptr},
    {L"vbexclamation", MB_ICONWARNING, nullptr},
    {L"vbinformation", MB_ICONINFORMATION, nullptr},
    {L"vbok", IDOK, nullptr},
    {L"vbcancel", IDCANCEL, nullptr},
    {L"vbyes", IDYES, nullptr},
    {L"vbno", IDNO, nullptr},
};

}  // namespace

void Raise(int number) {
  RuntimeFault fault;
  fault.number = number;
  for (const ErrorText& e : kErrors)
    if (e.number == number) fault.message = e.message;
  throw fault;
}

void Raise(int number, const std::wstring& message) {
  RuntimeFault fault;
  fault.number = number;
  fault.message = message;
  throw fault;
}

// Null is answered first because VariantChangeType cannot convert it and would raise 13. A null
// BSTR stands for an empty string and SysStringLen gives 0 for it. Passing the length keeps
// characters after an embedded null.
std::wstring Text(const VARIANT& value) {
  if (V_VT(&value) == VT_NULL) return {};
  marlin::Variant text = ConvertTo(value, VT_BSTR);
  const BSTR b = V_BSTR(text.Get());
  return std::wstring(b ? b : L"", SysStringLen(b));
}

// Automation passes an omitted argument as a VT_ERROR variant with this code. The type is tested
// first because V_ERROR means something only for that type.
bool IsMissing(const VARIANT& value) {
  return V_VT(&value) == VT_ERROR && V_ERROR(&value) == DISP_E_PARAMNOTFOUND;
}

// Codes with a VBA error of their own drop the callee's description; the remaining ones become 440
// and carry it when it is not empty.
void RaiseCallFailure(HRESULT hr, const std::wstring& description) {
  switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
      Raise(438);
    case DISP_E_TYPEMISMATCH:
      Raise(13);
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL:
      Raise(450);
    case DISP_E_OVERFLOW:
      Raise(6);
    case E_INVALIDARG:
      Raise(5);
    default:
      break;
  }
  RuntimeFault fault;
  fault.number = 440;
  fault.message = description.empty() ? L"Automation error" : description;
  throw fault;
}

marlin::Variant ConvertTo(const VARIANT& value, VARTYPE type) {
  marlin::Variant result;
  // With this flag a Boolean turns into "True" or "False" rather than "-1" or "0".
  const USHORT flags = type == VT_BSTR ? VARIANT_ALPHABOOL : 0;
  Check(VariantChangeType(result.Get(), const_cast<VARIANT*>(&value), flags, type));
  return result;
}

bool IsTrue(const VARIANT& value) {
  // Null does not convert to Boolean, so without this test a Null condition would raise 13. For
  // numbers, any value but 0 is true.
  if (V_VT(&value) == VT_NULL) return false;
  return V_BOOL(ConvertTo(value, VT_BOOL).Get()) != VARIANT_FALSE;
}

marlin::Variant Apply(Op op, const VARIANT& left, const VARIANT& right) {
  using Binary = HRESULT(STDAPICALLTYPE*)(LPVARIANT, LPVARIANT, LPVARIANT);
  // Most cases only choose a function, and the shared call after the switch runs it and checks its
  // result. Concat and the comparisons return from inside the switch.
  Binary call = nullptr;
  switch (op) {
    case Op::Or:
      call = VarOr;
      break;
    case Op::Xor:
      call = VarXor;
      break;
    case Op::And:
      call = VarAnd;
      break;
    case Op::Add:
      // Two strings add up to their concatenation.
      if (V_VT(&left) == VT_BSTR && V_VT(&right) == VT_BSTR) return Apply(Op::Concat, left, right);
      // Other pairings are left to VarAdd, which adds a number and numeric text as numbers: 1 +
      // "2" is 3.
      call = VarAdd;
      break;
    case Op::Subtract:
      call = VarSub;
      break;
    case Op::Mod:
      call = VarMod;
      break;
    case Op::IntDivide:
      call = VarIdiv;
      break;
    case Op::Multiply:
      call = VarMul;
      break;
    case Op::Divide:
      call = VarDiv;
      break;
    case Op::Concat: {
      const std::wstring l = Text(left), r = Text(right);
      // Tested before joining, so that a refused text is never allocated.
      if (l.size() + r.size() > kMaxText) Raise(14);
      return marlin::Variant(l + r);
    }
    default:
      return Compare(op, left, right);
  }
  marlin::Variant result;
  Check(call(const_cast<VARIANT*>(&left), const_cast<VARIANT*>(&right), result.Get()));
  return result;
}

// Any operator but Not is taken as negation. On integers VarNot flips bits: Not 1 is -2, which
// IsTrue still counts as true.
marlin::Variant Apply(Op op, const VARIANT& operand) {
  marlin::Variant result;
  VARIANT* in = const_cast<VARIANT*>(&operand);
  Check(op == Op::Not ? VarNot(in, result.Get()) : VarNeg(in, result.Get()));
  return result;
}

// Leaves *value untouched when no name matches.
bool Constant(const std::wstring& folded, marlin::Variant* value) {
  for (const NamedConstant& c : kConstants) {
    if (folded != c.name) continue;
    *value = c.text ? marlin::Variant(c.text) : marlin::Variant(c.number);
    return true;
  }
  return false;
}

bool IsBuiltin(const std::wstring& folded) { return FindBuiltin(folded) != nullptr; }

// An unknown name raises 35 and a wrong number of arguments 450, both before the function runs.
// MsgBox is not in the table, so a caller has to deal with kMsgBox before coming here.
marlin::Variant CallBuiltin(const std::wstring& folded, const Args& args) {
  const Builtin* b = FindBuiltin(folded);
  if (!b) Raise(35);
  if (args.size() < b->minArgs || args.size() > b->maxArgs) Raise(450);
  return b->call(args);
}

}  // namespace wordhost::macro
