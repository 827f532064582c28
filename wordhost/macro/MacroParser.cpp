/*
 * Parses by recursive descent: Run reads declarations and Subs into a Module, ParseStatement and
 * its helpers build blocks, and ParseBinary climbs down the precedence levels to ParsePrimary for
 * expressions. They share one cursor, pos_, and a block or expression stops at the first token it
 * cannot use, which its caller then checks. The first error throws CompileFault and abandons the
 * parse. Calls are checked once the whole module is read, because a Sub may call one that stands
 * further down.
 */
#include "MacroParser.h"

#include "MacroDirectives.h"
#include "MacroValues.h"

#include <algorithm>
#include <utility>

namespace wordhost::macro {
namespace {

// Words that cannot name a variable; after a dot any word names a member (`s.Type`).
const wchar_t* const kReserved[] = {
    L"and",     L"as",     L"call",  L"case",   L"const",   L"dim",   L"do",     L"each",
    L"else",    L"elseif", L"end",   L"enum",   L"exit",    L"false", L"for",    L"function",
    L"gosub",   L"goto",   L"if",    L"in",     L"is",      L"let",   L"like",   L"loop",
    L"mod",     L"new",    L"next",  L"not",    L"nothing", L"on",    L"option", L"or",
    L"private", L"public", L"redim", L"resume", L"select",  L"set",   L"static", L"step",
    L"stop",    L"sub",    L"then",  L"to",     L"true",    L"type",  L"until",  L"wend",
    L"while",   L"with",   L"xor",
};

// Expects a folded word, as the table is in lower case. Words such as `declare`, `error` and
// `empty` are not in it and so pass as names.
bool IsReserved(const std::wstring& folded) {
  return std::any_of(std::begin(kReserved), std::end(kReserved),
                     [&](const wchar_t* word) { return folded == word; });
}

// Operator precedence from loosest to tightest; Not and unary minus have levels of their own.
constexpr int kNotLevel = 2;
// Not lies between And and the comparisons, so `Not a = b` negates the comparison. Minus lies
// above the binary operators, so `-a * b` multiplies the negated a. An operator listed in kBinary
// at this level would not be found, because ParseBinary returns there before it looks for one.
constexpr int kNegateLevel = 9;
struct BinaryOperator {
  int level;
  const wchar_t* text;  // a symbol or a folded word
  Op op;
};
const BinaryOperator kBinary[] = {
    {0, L"or", Op::Or},     {0, L"xor", Op::Xor},      {1, L"and", Op::And},
    {3, L"=", Op::Equal},   {3, L"<>", Op::NotEqual},  {3, L"<", Op::Less},
    {3, L">", Op::Greater}, {3, L"<=", Op::LessEqual}, {3, L">=", Op::GreaterEqual},
    {4, L"&", Op::Concat},  {5, L"+", Op::Add},        {5, L"-", Op::Subtract},
    {6, L"mod", Op::Mod},   {7, L"\\", Op::IntDivide}, {8, L"*", Op::Multiply},
    {8, L"/", Op::Divide},
};

// What VBA7 says of a Declare without PtrSafe in 64-bit Office.
constexpr wchar_t kNeedsPtrSafe[] =
    L"The code in this project must be updated for use on 64-bit systems. Please review and "
    L"update Declare statements and then mark them with the PtrSafe attribute.";

// Deeper trees than this are refused even when built without nesting (`a & b & c ...`).
constexpr int kMaxHeight = 256;

struct VariableType {
  const wchar_t* word;
  wchar_t suffix;
  VARTYPE type;
};
const VariableType kTypes[] = {
    {L"string", L'$', VT_BSTR}, {L"integer", L'%', VT_I2}, {L"long", L'&', VT_I4},
    {L"boolean", 0, VT_BOOL},   {L"double", 0, VT_R8},     {L"object", 0, VT_DISPATCH},
    {L"variant", 0, VT_EMPTY},
};

class Parser {
 public:
  // Keeps a reference, so the tokens must outlive the parser. They must end with an End token,
  // which Advance does not pass; that keeps pos_ inside the vector.
  explicit Parser(const std::vector<Token>& tokens) : t_(tokens) {}

  Module Run() {
    Module module;
    for (;;) {
      SkipSeparators();
      if (Cur().kind == Token::Kind::End) break;
      if (IsWord(L"attribute")) {
        SkipLine();
      } else if (AcceptWord(L"option")) {
        // Options are checked but not kept: the Module has no field for them.
        if (AcceptWord(L"compare")) {
          if (!AcceptWord(L"binary") && !AcceptWord(L"text")) Fail(L"Syntax error");
        } else if (!AcceptWord(L"explicit")) {
          Fail(L"Syntax error");
        }
        EndStatement();
      } else {
        // After `Public` the word `Private` is not tried, so `Public Private Sub` fails below as
        // invalid outside a procedure.
        const bool isPrivate = !AcceptWord(L"public") && AcceptWord(L"private");
        if (IsWord(L"declare")) {
          // Declarations come before the first procedure.
          if (!module.procedures.empty())
            Fail(L"Only comments may appear after End Sub, End Function, or End Property");
          ParseDeclare(module);
        } else {
          if (!IsWord(L"sub")) Fail(L"Invalid outside procedure");
          ParseSub(module, isPrivate);
        }
      }
    }
    for (const Procedure& procedure : module.procedures) CheckCalls(module, procedure.body);
    return module;
  }

 private:
  // Counts nesting while it lives, refusing what is too deep to walk recursively.
  class Nesting {
   public:
    // Depth 64 passes and 65 throws. A constructor that throws gets no destructor call, so the
    // count stays raised, but the fault ends the parse and nothing reads it again.
    Nesting(int& depth, int line, const wchar_t* message) : depth_(depth) {
      if (++depth_ > kMaxNesting) throw CompileFault{line, message};
    }
    ~Nesting() { --depth_; }
    // A copy would lower the same counter a second time when it is destroyed.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int& depth_;
  };

  const Token& Cur() const { return t_[pos_]; }
  // Stays on the last token at the end of the text, so looking ahead from End gives End again.
  const Token& Ahead() const { return t_[std::min(pos_ + 1, t_.size() - 1)]; }
  void Advance() {
    if (Cur().kind != Token::Kind::End) ++pos_;
  }
  bool IsWord(const wchar_t* folded) const {
    return Cur().kind == Token::Kind::Identifier && Cur().folded == folded;
  }
  bool IsSymbol(const wchar_t* text) const {
    return Cur().kind == Token::Kind::Symbol && Cur().text == text;
  }
  bool AcceptWord(const wchar_t* folded) {
    if (!IsWord(folded)) return false;
    Advance();
    return true;
  }
  bool AcceptSymbol(const wchar_t* text) {
    if (!IsSymbol(text)) return false;
    Advance();
    return true;
  }
  void ExpectWord(const wchar_t* folded, const wchar_t* message) {
    if (!AcceptWord(folded)) Fail(message);
  }
  void ExpectSymbol(const wchar_t* text, const wchar_t* message) {
    if (!AcceptSymbol(text)) Fail(message);
  }
  // Reports the line of the current token. Where the fault belongs to an earlier line, such as
  // that of an unclosed For, the code throws CompileFault itself with the saved line.
  [[noreturn]] void Fail(const wchar_t* message) const { throw CompileFault{Cur().line, message}; }

  bool AtLineEnd() const {
    return Cur().kind == Token::Kind::Newline || Cur().kind == Token::Kind::End;
  }
  bool AtStatementEnd() const { return AtLineEnd() || Cur().kind == Token::Kind::Colon; }
  // Takes one line end or colon. At the end of the text it succeeds without moving, so a final
  // `End Sub` needs no line break after it.
  void EndStatement() {
    if (!AtStatementEnd()) Fail(L"Expected: end of statement");
    Advance();
  }
  void SkipSeparators() {
    while (Cur().kind == Token::Kind::Newline || Cur().kind == Token::Kind::Colon) Advance();
  }
  void SkipLine() {
    while (!AtLineEnd()) Advance();
  }

  // A name the macro declares or assigns: not a keyword.
  const Token& ExpectName() {
    if (Cur().kind != Token::Kind::Identifier || IsReserved(Cur().folded))
      Fail(L"Expected: identifier");
    // Refers to the token in the vector, not to the cursor, so it stays valid after Advance.
    const Token& name = Cur();
    Advance();
    return name;
  }

  // `Declare [PtrSafe] Function|Sub name Lib "file" [Alias "entry"] () [As Long]`.
  void ParseDeclare(Module& module) {
    DllFunction declared;
    declared.line = Cur().line;
    Advance();
    const bool ptrSafe = AcceptWord(L"ptrsafe");
    declared.isFunction = AcceptWord(L"function");
    if (!declared.isFunction && !AcceptWord(L"sub")) Fail(L"Expected: Sub or Function");
    const Token& name = ExpectName();
    // What the subset calls returns a 32-bit int: a Long, or nothing for a Sub.
    if (name.suffix && (name.suffix != L'&' || !declared.isFunction)) Fail(L"Syntax error");
    declared.name = name.folded;
    // Export names are case-sensitive, so the entry keeps the spelling of the source while the
    // name is folded; an Alias replaces it below.
    declared.entry = name.text;
    ExpectWord(L"lib", L"Expected: Lib");
    declared.library = ExpectString();
    if (AcceptWord(L"alias")) declared.entry = ExpectString();
    // The subset's DLL functions take no arguments.
    if (AcceptSymbol(L"(")) ExpectSymbol(L")", L"Expected: )");
    if (AcceptWord(L"as")) {
      if (!declared.isFunction || name.suffix) Fail(L"Expected: end of statement");
      ExpectWord(L"long", L"Syntax error");
    }
    EndStatement();
    // Tested after the statement is parsed, so a syntax error in it is reported first. The cursor
    // has left the statement by now, hence the saved line.
    if (kWin64 && !ptrSafe) throw CompileFault{declared.line, kNeedsPtrSafe};
    if (module.Find(declared.name) || module.FindDeclare(declared.name))
      throw CompileFault{declared.line, L"Ambiguous name detected: " + name.text};
    module.declares.push_back(std::move(declared));
  }

  std::wstring ExpectString() {
    if (Cur().kind != Token::Kind::String) Fail(L"Expected: string constant");
    std::wstring text = Cur().text;
    Advance();
    return text;
  }

  void ParseSub(Module& module, bool isPrivate) {
    const int line = Cur().line;
    Advance();
    const Token& name = ExpectName();
    // The subset's Subs take no parameters.
    if (AcceptSymbol(L"(")) ExpectSymbol(L")", L"Expected: )");
    EndStatement();
    Procedure procedure;
    procedure.name = name.folded;
    procedure.written = name.text;
    procedure.isPrivate = isPrivate;
    procedure.line = line;
    procedure.body = ParseBlock();
    // ParseBlock stops at any word that could close a block. With no If or For open here, whatever
    // is not `End Sub` is a stray closer, and its kind picks the message.
    if (IsWord(L"end") && Ahead().folded == L"sub") {
      Advance();
      Advance();
      EndStatement();
    } else if (IsWord(L"next")) {
      Fail(L"Next without For");
    } else if (IsWord(L"end") && Ahead().folded == L"if") {
      Fail(L"End If without block If");
    } else if (IsWord(L"else") || IsWord(L"elseif")) {
      Fail(L"Else without If");
    } else if (Cur().kind == Token::Kind::End) {
      throw CompileFault{line, L"Expected: End Sub"};
    } else {
      Fail(L"Syntax error");
    }
    // Subs and declared functions share one set of names, compared folded, so `Sub Test` clashes
    // with a declared `TEST`. The body is parsed first, so an error inside it is reported before
    // the clash.
    if (module.Find(procedure.name) || module.FindDeclare(procedure.name))
      throw CompileFault{line, L"Ambiguous name detected: " + name.text};
    module.procedures.push_back(std::move(procedure));
  }

  // Statements up to the line that ends the block; the caller checks that line.
  Block ParseBlock() {
    Block block;
    for (;;) {
      SkipSeparators();
      // `End` with any word after it closes the block and is left for the caller. `End` alone goes
      // on to ParseStatement, which refuses it as a reserved word.
      if (Cur().kind == Token::Kind::End || IsWord(L"else") || IsWord(L"elseif") ||
          IsWord(L"next") || (IsWord(L"end") && Ahead().kind == Token::Kind::Identifier))
        return block;
      ParseStatement(block);
      EndStatement();
    }
  }

  // Appends to `out` instead of returning a statement, because a Dim adds one for each name and an
  // Attribute line adds none.
  void ParseStatement(Block& out) {
    Nesting nesting(blocks_, Cur().line, L"Nesting too deep");
    Stmt s;
    s.line = Cur().line;
    if (Cur().kind != Token::Kind::Identifier) Fail(L"Syntax error");
    if (IsWord(L"attribute")) {
      SkipLine();
      return;
    }
    if (IsWord(L"dim")) return ParseDim(out);
    if (IsWord(L"if")) {
      ParseIf(s);
    } else if (IsWord(L"for")) {
      if (inLine_ > 0) Fail(L"Syntax error");
      ParseFor(s);
    } else if (AcceptWord(L"set")) {
      s.kind = Stmt::Kind::SetAssign;
      ParseAssignment(s);
    } else if (AcceptWord(L"let")) {
      s.kind = Stmt::Kind::Assign;
      ParseAssignment(s);
    } else if (AcceptWord(L"on")) {
      ExpectWord(L"error", L"Syntax error");
      if (AcceptWord(L"resume")) {
        ExpectWord(L"next", L"Syntax error");
        s.kind = Stmt::Kind::ResumeNext;
      } else {
        ExpectWord(L"goto", L"Syntax error");
        // Only GoTo 0: the subset has no labels.
        if (Cur().kind != Token::Kind::Integer || Cur().number != 0) Fail(L"Syntax error");
        Advance();
        s.kind = Stmt::Kind::GoTo0;
      }
    } else if (AcceptWord(L"exit")) {
      if (AcceptWord(L"sub")) {
        s.kind = Stmt::Kind::ExitSub;
      } else if (IsWord(L"for")) {
        if (loops_ == 0) Fail(L"Exit For not within For...Next");
        Advance();
        s.kind = Stmt::Kind::ExitFor;
      } else {
        Fail(L"Syntax error");
      }
    } else if (AcceptWord(L"call")) {
      s.kind = Stmt::Kind::Call;
      // Arguments of Call need parentheses, which ParsePostfix reads. In `Call f a` the `a` is
      // left over, and the caller refuses it as it expects the statement to end.
      s.target = ParsePostfix();
      if (s.target->kind != Expr::Kind::Name && s.target->kind != Expr::Kind::Member)
        Fail(L"Syntax error");
    } else {
      if (IsReserved(Cur().folded)) Fail(L"Syntax error");
      ParseCallOrAssignment(s);
    }
    out.push_back(std::move(s));
  }

  void ParseDim(Block& out) {
    Advance();
    do {
      Stmt s;
      s.kind = Stmt::Kind::Dim;
      s.line = Cur().line;
      const Token& name = ExpectName();
      s.name = name.folded;
      // A name without a suffix keeps VT_EMPTY, the type that also stands for Variant.
      for (const VariableType& type : kTypes)
        if (name.suffix && type.suffix == name.suffix) s.type = type.type;
      if (AcceptWord(L"as")) {
        if (name.suffix) Fail(L"Syntax error");
        const auto type = std::find_if(std::begin(kTypes), std::end(kTypes),
                                       [&](const VariableType& t) { return IsWord(t.word); });
        if (type == std::end(kTypes)) Fail(L"User-defined type not defined");
        s.type = type->type;
        Advance();
      }
      out.push_back(std::move(s));
    } while (AcceptSymbol(L","));
  }

  void ParseAssignment(Stmt& s) {
    // Read as a postfix and not as an expression, which would take the `=` for a comparison and
    // swallow the whole assignment.
    s.target = ParsePostfix();
    ExpectSymbol(L"=", L"Expected: =");
    CheckAssignable(*s.target);
    s.value = ParseExpression();
  }

  // Accepts `x` and `obj.Item(2)`. Refuses `x(1)`, a name with arguments, and `f(1)(2)`, an Index.
  void CheckAssignable(const Expr& target) const {
    const bool variable = target.kind == Expr::Kind::Name && !target.hasArgs;
    if (!variable && target.kind != Expr::Kind::Member) Fail(L"Syntax error");
  }

  // `x = 1`, `obj.Prop = 1`, `obj.Method`, `obj.Method a, b`, `Other`.
  void ParseCallOrAssignment(Stmt& s) {
    ExprPtr target = ParsePostfix();
    // The first `=` assigns and later ones compare: `a = b = c` stores in a whether b equals c.
    if (AcceptSymbol(L"=")) {
      CheckAssignable(*target);
      s.kind = Stmt::Kind::Assign;
      s.target = std::move(target);
      s.value = ParseExpression();
      return;
    }
    if (target->kind != Expr::Kind::Name && target->kind != Expr::Kind::Member)
      Fail(L"Syntax error");
    s.kind = Stmt::Kind::Call;
    // In `If c Then Other Else d` the Else ends the call and does not begin an argument.
    const bool atEnd = AtStatementEnd() || (inLine_ > 0 && IsWord(L"else"));
    if (!atEnd) {
      // Arguments without parentheses. In `obj.M (a) * 2, b` the parentheses begin the first.
      if (target->hasArgs) {
        // Only a single value in parentheses can be the start of a longer first argument; `obj.M
        // (a, b) * 2` has a list there and is refused.
        if (target->args.size() != 1) Fail(L"Expected: end of statement");
        // ParsePostfix has already taken `(a)` as the argument list, so the rest of the expression
        // is picked up with a as its left operand, tightest level first. For `(a) * 2 + 1`, level
        // 8 makes a * 2 and level 5 then adds 1. The level of Not is skipped because it has no
        // binary operators.
        for (int level = kNegateLevel - 1; level >= 0; --level)
          if (level != kNotLevel)
            target->args[0] = ContinueBinary(level, std::move(target->args[0]));
        if (!AtStatementEnd() && !IsSymbol(L",")) Fail(L"Expected: end of statement");
      } else {
        target->args.push_back(ParseArgument());
      }
      target->hasArgs = true;
      while (AcceptSymbol(L",")) target->args.push_back(ParseArgument());
      // ParsePostfix finished the target before these arguments were added, so its height is taken
      // again.
      Measure(*target);
    }
    s.target = std::move(target);
  }

  void ParseIf(Stmt& s) {
    s.kind = Stmt::Kind::If;
    Advance();
    Branch first;
    first.condition = ParseExpression();
    ExpectWord(L"then", L"Expected: Then or GoTo");
    if (!AtLineEnd()) {
      // `If c Then a: b Else d`: every statement of the line belongs to the If.
      s.singleLine = true;
      // While this is above zero, For and a block If are refused, since their bodies would need
      // further lines.
      ++inLine_;
      ParseLineStatements(first.body);
      s.branches.push_back(std::move(first));
      // An inner If tests for Else before the outer one does: in `If a Then If b Then c Else d`
      // the Else belongs to `If b`.
      if (AcceptWord(L"else")) {
        Branch otherwise;
        ParseLineStatements(otherwise.body);
        s.branches.push_back(std::move(otherwise));
      }
      --inLine_;
      return;
    }
    if (inLine_ > 0) Fail(L"Syntax error");
    EndStatement();
    first.body = ParseBlock();
    s.branches.push_back(std::move(first));
    for (;;) {
      // A last branch without a condition is the Else, and neither ElseIf nor a second Else may
      // follow it.
      if (IsWord(L"elseif") && !s.branches.back().condition) Fail(L"Else without If");
      if (AcceptWord(L"elseif")) {
        Branch branch;
        branch.condition = ParseExpression();
        ExpectWord(L"then", L"Expected: Then or GoTo");
        EndStatement();
        branch.body = ParseBlock();
        s.branches.push_back(std::move(branch));
      } else if (IsWord(L"else")) {
        if (!s.branches.back().condition) Fail(L"Else without If");
        Advance();
        EndStatement();
        Branch otherwise;
        otherwise.body = ParseBlock();
        s.branches.push_back(std::move(otherwise));
      } else if (IsWord(L"end") && Ahead().folded == L"if") {
        Advance();
        Advance();
        return;
      } else {
        // Another closer, such as `End Sub` or `Next`, or the end of the text means this If was
        // left open, so the fault carries the line where it began.
        throw CompileFault{s.line, L"Block If without End If"};
      }
    }
  }

  void ParseLineStatements(Block& body) {
    for (;;) {
      if (AtLineEnd() || IsWord(L"else")) Fail(L"Syntax error");
      ParseStatement(body);
      if (Cur().kind != Token::Kind::Colon) break;
      Advance();
    }
    if (!AtLineEnd() && !IsWord(L"else")) Fail(L"Expected: end of statement");
  }

  void ParseFor(Stmt& s) {
    Advance();
    if (AcceptWord(L"each")) {
      s.kind = Stmt::Kind::ForEach;
      s.name = ExpectName().folded;
      ExpectWord(L"in", L"Expected: In");
      s.value = ParseExpression();
    } else {
      s.kind = Stmt::Kind::ForTo;
      s.name = ExpectName().folded;
      ExpectSymbol(L"=", L"Expected: =");
      s.value = ParseExpression();
      ExpectWord(L"to", L"Expected: To");
      s.limit = ParseExpression();
      if (AcceptWord(L"step")) s.step = ParseExpression();
    }
    EndStatement();
    // Raised for the body alone, so Exit For is accepted inside the loop and refused after its
    // Next unless an outer loop is open.
    ++loops_;
    s.body = ParseBlock();
    --loops_;
    if (!AcceptWord(L"next")) throw CompileFault{s.line, L"For without Next"};
    // The variable after Next may be left out. If given, it must be this loop's own, compared
    // folded.
    if (!AtStatementEnd() && ExpectName().folded != s.name)
      throw CompileFault{s.line, L"Invalid Next control variable reference"};
  }

  ExprPtr ParseExpression() {
    Nesting nesting(depth_, Cur().line, L"Expression too complex");
    return ParseBinary(0);
  }

  // Each level first reads its left operand one level tighter, then collects its own operators. In
  // `1 + 2 * 3`, level 5 takes the `+` after 1 and reads its right side from level 6, where level
  // 8 gathers 2 * 3 into one operand.
  ExprPtr ParseBinary(int level) {
    if (level == kNotLevel && IsWord(L"not")) return ParseUnary(Op::Not, level);
    if (level == kNegateLevel) {
      if (IsSymbol(L"-")) return ParseUnary(Op::Negate, level);
      if (AcceptSymbol(L"+")) return ParseBinary(level);
      return ParsePostfix();
    }
    return ContinueBinary(level, ParseBinary(level + 1));
  }

  // The operators of `level` after an operand already parsed.
  ExprPtr ContinueBinary(int level, ExprPtr left) {
    for (;;) {
      // Words count only as identifiers and signs only as symbols, so a string "mod" is not taken
      // for the operator.
      const auto match =
          std::find_if(std::begin(kBinary), std::end(kBinary), [&](const BinaryOperator& b) {
            return b.level == level &&
                   (IsSymbol(b.text) ||
                    (Cur().kind == Token::Kind::Identifier && Cur().folded == b.text));
          });
      if (match == std::end(kBinary)) return left;
      // NewExpr takes its line from the cursor, so the node is made before Advance steps past the
      // operator.
      auto node = NewExpr(Expr::Kind::Binary);
      Advance();
      node->op = match->op;
      node->left = std::move(left);
      node->right = ParseBinary(level + 1);
      // This loop deepens the tree without recursing, so Nesting does not see it and the height
      // check has to stop it. Each operator adds one: a chain of 256 plain operands reaches height
      // 256 and passes, and one more operand throws.
      left = Measure(std::move(node));
    }
  }

  ExprPtr ParseUnary(Op op, int level) {
    // Repeated signs as in `- - a` recurse without passing through ParseExpression, so they are
    // counted here.
    Nesting nesting(depth_, Cur().line, L"Expression too complex");
    auto node = NewExpr(Expr::Kind::Unary);
    Advance();
    node->op = op;
    // Reading the operand at the operator's own level lets `Not Not a` nest and gives Not a whole
    // comparison.
    node->left = ParseBinary(level);
    return Measure(std::move(node));
  }

  // Wraps what it has so far at each step, so the last access ends up at the root: `a.b(1).c` is
  // member c of member b, with argument 1, of name a.
  ExprPtr ParsePostfix() {
    ExprPtr e = ParsePrimary();
    for (;;) {
      if (AcceptSymbol(L".")) {
        if (Cur().kind != Token::Kind::Identifier) Fail(L"Expected: identifier");
        auto member = NewExpr(Expr::Kind::Member);
        member->name = Cur().text;
        member->left = std::move(e);
        Advance();
        e = std::move(member);
      } else if (IsSymbol(L"(")) {
        // The first parentheses after a name or member are its own arguments, and further ones
        // index the result: `f(1)(2)` is an Index with 2 over the name f with 1.
        const bool takesArgs =
            (e->kind == Expr::Kind::Name || e->kind == Expr::Kind::Member) && !e->hasArgs;
        if (!takesArgs) {
          auto index = NewExpr(Expr::Kind::Index);
          index->left = std::move(e);
          e = std::move(index);
        }
        ParseArgs(*e);
      } else {
        return e;
      }
      e = Measure(std::move(e));
    }
  }

  void ParseArgs(Expr& e) {
    Nesting nesting(depth_, Cur().line, L"Expression too complex");
    Advance();
    // Set even for an empty list, so the tree tells `f()` from `f`.
    e.hasArgs = true;
    if (AcceptSymbol(L")")) return;
    do {
      e.args.push_back(ParseArgument());
    } while (AcceptSymbol(L","));
    ExpectSymbol(L")", L"Expected: )");
  }

  // An argument, or one left out before a comma or the list's end (`MsgBox "a", , "b"`).
  ExprPtr ParseArgument() {
    if (!IsSymbol(L",") && !IsSymbol(L")") && !AtStatementEnd()) return ParseExpression();
    auto missing = NewExpr(Expr::Kind::Literal);
    // The placeholder keeps later arguments in position: `f(a, , b)` has three, with b still the
    // third.
    missing->value = marlin::Variant::Missing();
    return missing;
  }

  ExprPtr ParsePrimary() {
    auto e = NewExpr(Expr::Kind::Literal);
    VARIANT* v = e->value.Get();
    const Token& t = Cur();
    switch (t.kind) {
      case Token::Kind::Integer:
        V_VT(v) = VT_I4;
        // The number of an Integer token must fit a LONG, because converting a larger double is
        // undefined.
        V_I4(v) = static_cast<LONG>(t.number);
        break;
      case Token::Kind::Decimal:
        V_VT(v) = VT_R8;
        V_R8(v) = t.number;
        break;
      case Token::Kind::String:
        e->value = marlin::Variant(t.text);
        break;
      case Token::Kind::Identifier:
        if (t.folded == L"true" || t.folded == L"false") {
          e->value = marlin::Variant(t.folded == L"true");
        } else if (t.folded == L"nothing") {
          V_VT(v) = VT_DISPATCH;
          V_DISPATCH(v) = nullptr;
        } else if (t.folded != L"empty") {
          // `Empty` skips this branch and keeps the value the node was built with. Other names are
          // not looked up here; a variable, a function or one of the host's names gives the same
          // kind of node.
          if (IsReserved(t.folded)) Fail(L"Expected: expression");
          e->kind = Expr::Kind::Name;
          e->name = t.folded;
        }
        break;
      case Token::Kind::Symbol:
        if (t.text == L"(") {
          // A pair of parentheses counts twice, here and in ParseExpression. The right side of an
          // assignment starts at depth 1, so 31 nested pairs reach 63 and pass, while the 32nd
          // would reach 65 and is refused.
          Nesting nesting(depth_, t.line, L"Expression too complex");
          Advance();
          e = ParseExpression();
          ExpectSymbol(L")", L"Expected: )");
          // The parenthesis is already consumed, so this must return before the Advance below,
          // which takes the single token of the other cases. The parentheses leave no node of
          // their own.
          return e;
        }
        Fail(L"Expected: expression");
      default:
        Fail(L"Expected: expression");
    }
    Advance();
    return e;
  }

  ExprPtr NewExpr(Expr::Kind kind) const {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = Cur().line;
    return e;
  }

  ExprPtr Measure(ExprPtr e) const {
    Measure(*e);
    return e;
  }
  // Reads the heights stored in the children, so they must be measured before their parent; a
  // plain leaf keeps its initial 1.
  void Measure(Expr& e) const {
    int height = 0;
    for (const ExprPtr* child : {&e.left, &e.right})
      if (*child) height = std::max(height, (*child)->height);
    for (const ExprPtr& arg : e.args) height = std::max(height, arg->height);
    e.height = height + 1;
    if (e.height > kMaxHeight) throw CompileFault{e.line, L"Expression too complex"};
  }

  // A bare name called as a statement must be a Sub or a declared DLL function of the module, which
  // take no arguments, or a built-in function.
  static void CheckCalls(const Module& module, const Block& block) {
    for (const Stmt& s : block) {
      // Member calls are left to run time, since the object is not known here. Names used inside
      // expressions are not checked either.
      if (s.kind == Stmt::Kind::Call && s.target->kind == Expr::Kind::Name) {
        const std::wstring& name = s.target->name;
        const bool ownProcedure = module.Find(name) || module.FindDeclare(name);
        if (!ownProcedure && !IsBuiltin(name) && name != kMsgBox)
          throw CompileFault{s.line, L"Sub or Function not defined"};
        if (ownProcedure && !s.target->args.empty())
          throw CompileFault{s.line, L"Wrong number of arguments or invalid property assignment"};
      }
      // For keeps its statements in `body` and If in `branches`; for other kinds both are empty.
      // The recursion is no deeper than the nesting ParseStatement allowed.
      CheckCalls(module, s.body);
      for (const Branch& branch : s.branches) CheckCalls(module, branch.body);
    }
  }

  const std::vector<Token>& t_;
  size_t pos_ = 0;
  int blocks_ = 0;  // statements inside one another
  int depth_ = 0;   // expressions inside one another
  int loops_ = 0;   // For blocks around the statement, for Exit For
  int inLine_ = 0;  // inside a single-line If
};

}  // namespace

Module ParseModule(const std::vector<Token>& tokens) { return Parser(tokens).Run(); }

}  // namespace wordhost::macro
