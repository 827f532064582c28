// The syntax tree the parser builds and the evaluator walks.
#pragma once

#include <marlin/Automation.h>

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace wordhost::macro {

// VBA names compare without regard to case; the tree keeps them folded.
inline std::wstring Fold(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

enum class Op {
  Or,
  Xor,
  And,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Concat,
  Add,
  Subtract,
  Mod,
  IntDivide,
  Multiply,
  Divide,
  Negate,
  Not,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum class Kind {
    Literal,  // value
    Name,     // name, with arguments when hasArgs: a built-in function or a default member
    Member,   // object.name, with arguments when hasArgs
    Index,    // object(arguments): the default member of a value that is not a name
    Unary,    // op left
    Binary,   // left op right
  };
  Kind kind = Kind::Literal;
  int line = 0;
  int height = 1;  // of the subtree: bounds the evaluator's recursion
  marlin::Variant value;
  std::wstring name;  // folded for Name, as written for Member (IDispatch folds it itself)
  Op op = Op::Add;
  ExprPtr left;  // the object of Member and Index, the operand of Unary
  ExprPtr right;
  bool hasArgs = false;
  std::vector<ExprPtr> args;
};

struct Stmt;
using Block = std::vector<Stmt>;

struct Branch {
  ExprPtr condition;  // null for Else
  Block body;
};

struct Stmt {
  enum class Kind {
    Dim,         // name As type
    Assign,      // target = value
    SetAssign,   // Set target = value
    Call,        // target: a member call, or a Sub of the module when a bare name
    If,          // branches; singleLine for `If c Then s`
    ForEach,     // For Each name In value ... body
    ForTo,       // For name = value To limit [Step step] ... body
    ResumeNext,  // On Error Resume Next
    GoTo0,       // On Error GoTo 0
    ExitSub,
    ExitFor,
  };
  Kind kind = Kind::Call;
  int line = 0;
  std::wstring name;  // folded
  VARTYPE type = VT_EMPTY;
  ExprPtr target;
  ExprPtr value;
  ExprPtr limit;
  ExprPtr step;
  bool singleLine = false;
  std::vector<Branch> branches;
  Block body;
};

struct Procedure {
  std::wstring name;     // folded
  std::wstring written;  // as the module spells it, for lists the user sees
  bool isPrivate = false;
  int line = 0;
  Block body;
};

// `Declare Function|Sub name Lib "file" [Alias "entry"] ()`: an export of a DLL, without arguments.
struct DllFunction {
  std::wstring name;  // folded
  std::wstring library;
  std::wstring entry;  // the alias, or the name as written
  bool isFunction = false;
  int line = 0;
};

struct Module {
  std::vector<Procedure> procedures;
  std::vector<DllFunction> declares;
  const Procedure* Find(const std::wstring& name) const {
    const std::wstring folded = Fold(name);
    for (const Procedure& p : procedures)
      if (p.name == folded) return &p;
    return nullptr;
  }
  const DllFunction* FindDeclare(const std::wstring& folded) const {
    for (const DllFunction& d : declares)
      if (d.name == folded) return &d;
    return nullptr;
  }
};

}  // namespace wordhost::macro
