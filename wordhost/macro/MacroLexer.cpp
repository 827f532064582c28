/*
 * Splits macro source into tokens in a single forward pass. The first character at the current
 * position picks a reader, which moves past what it consumes and appends at most one token. Blanks
 * and comments leave no token, while line ends and colons do, since they separate statements. Some
 * choices look back at the last token: whether a dot begins a number, and whether Rem begins a
 * comment. Text that fits no reader throws CompileFault with the current line.
 */
#include "MacroLexer.h"

#include <cwchar>
#include <cwctype>

#include "MacroSyntax.h"

namespace wordhost::macro {
namespace {

bool IsIdentifierStart(wchar_t c) { return std::iswalpha(c) != 0; }
bool IsIdentifierPart(wchar_t c) { return std::iswalnum(c) != 0 || c == L'_'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

class Lexer {
 public:
  explicit Lexer(const std::wstring& source) : s_(source) {}

  std::vector<Token> Run() {
    while (pos_ < s_.size()) {
      const wchar_t c = s_[pos_];
      if (c == L'\r' || c == L'\n') {
        // CR LF, LF and a lone CR each end one line.
        pos_ += (c == L'\r' && Peek(1) == L'\n') ? 2 : 1;
        Add(Token::Kind::Newline, L"");
        ++line_;
      } else if (c == L' ' || c == L'\t') {
        ++pos_;
      } else if (c == L'\'') {
        SkipToLineEnd();
      } else if (c == L'"') {
        String();
      } else if (IsDigit(c) || (c == L'.' && IsDigit(Peek(1)) && !AfterOperand())) {
        Number();
      } else if (IsIdentifierStart(c) || c == L'_') {
        Identifier();
      } else if (c == L':') {
        ++pos_;
        Add(Token::Kind::Colon, L":");
      } else {
        Symbol();
      }
    }
    // The closing Newline ends the last statement even when the source has no final line break.
    Add(Token::Kind::Newline, L"");
    Add(Token::Kind::End, L"");
    // The tokens are moved out, so a Lexer is good for one Run.
    return std::move(tokens_);
  }

 private:
  // Past the end this gives a null character, which is no digit, letter or line break, so the
  // readers can look ahead without checking the length.
  wchar_t Peek(size_t ahead) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : L'\0'; }
  bool AtStatementStart() const {
    return tokens_.empty() || tokens_.back().kind == Token::Kind::Newline ||
           tokens_.back().kind == Token::Kind::Colon;
  }
  // `a.5` never occurs, but `x = .5` does: a dot after a name or `)` is member access.
  bool AfterOperand() const {
    if (tokens_.empty()) return false;
    const Token& t = tokens_.back();
    return t.kind == Token::Kind::Identifier || (t.kind == Token::Kind::Symbol && t.text == L")");
  }
  void SkipToLineEnd() {
    while (pos_ < s_.size() && s_[pos_] != L'\r' && s_[pos_] != L'\n') ++pos_;
  }
  // The returned reference lets the caller fill in further fields; it holds only until the next
  // Add, which may reallocate the vector.
  Token& Add(Token::Kind kind, std::wstring text) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.line = line_;
    tokens_.push_back(std::move(t));
    return tokens_.back();
  }
  [[noreturn]] void Fail() const { throw CompileFault{line_, L"Syntax error"}; }

  void String() {
    std::wstring text;
    for (++pos_;; ++pos_) {
      // A string cannot span lines, so a line break or the end of the source before the closing
      // quote is an error.
      if (pos_ >= s_.size() || s_[pos_] == L'\r' || s_[pos_] == L'\n') Fail();
      if (s_[pos_] == L'"') {
        if (Peek(1) != L'"') break;
        ++pos_;  // a doubled quote stands for one
      }
      text += s_[pos_];
    }
    ++pos_;
    Add(Token::Kind::String, std::move(text));
  }

  void Number() {
    const size_t start = pos_;
    bool decimal = false;
    while (IsDigit(Peek(0))) ++pos_;
    // The dot is taken only with a digit after it; otherwise it is left to become a symbol. For
    // `.5` the loop above consumes nothing and the number starts here.
    if (Peek(0) == L'.' && IsDigit(Peek(1))) {
      decimal = true;
      for (++pos_; IsDigit(Peek(0));) ++pos_;
    }
    if ((Peek(0) == L'e' || Peek(0) == L'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == L'+' || Peek(1) == L'-') && IsDigit(Peek(2))))) {
      decimal = true;
      // Two characters are skipped: the e and either a sign or the first digit, both checked
      // above. In `1e+5` the loop then takes the 5, in `1e5` nothing is left.
      for (pos_ += 2; IsDigit(Peek(0));) ++pos_;
    }
    // A letter or underscore directly after the digits, as in `12ab`, is an error and not the
    // start of a new token.
    if (IsIdentifierPart(Peek(0))) Fail();
    std::wstring text = s_.substr(start, pos_ - start);
    const double value = std::wcstod(text.c_str(), nullptr);
    // Whole numbers beyond a Long are Doubles, as in VBA.
    const bool integer = !decimal && value <= 2147483647.0;
    // 2147483647 is still an Integer token; 2147483648, `1.0` and `1e3` are Decimal.
    Add(integer ? Token::Kind::Integer : Token::Kind::Decimal, std::move(text)).number = value;
  }

  void Identifier() {
    const size_t start = pos_;
    while (IsIdentifierPart(Peek(0))) ++pos_;
    std::wstring text = s_.substr(start, pos_ - start);
    // Only a lone underscore continues a line; in `x_` it belongs to the name. No Newline token is
    // added, but the line count still advances, so later tokens carry their own line.
    if (text == L"_") {
      // A line continuation: the statement goes on after the line end.
      while (Peek(0) == L' ' || Peek(0) == L'\t') ++pos_;
      if (Peek(0) != L'\r' && Peek(0) != L'\n') Fail();
      pos_ += (Peek(0) == L'\r' && Peek(1) == L'\n') ? 2 : 1;
      ++line_;
      return;
    }
    // Elsewhere in a statement `rem` stays an ordinary identifier, and a longer word such as
    // `Remark` never matches.
    if (AtStatementStart() && Fold(text) == L"rem") {
      SkipToLineEnd();
      return;
    }
    wchar_t suffix = 0;
    const wchar_t next = Peek(0);
    // `name&` is a Long, `a&b` a concatenation.
    if (next == L'$' || next == L'%' ||
        (next == L'&' && !IsIdentifierPart(Peek(1)) && Peek(1) != L'"' && Peek(1) != L'(')) {
      suffix = next;
      ++pos_;
    }
    Token& token = Add(Token::Kind::Identifier, std::move(text));
    // The name is stored both as written and folded; the suffix is in neither.
    token.folded = Fold(token.text);
    token.suffix = suffix;
  }

  void Symbol() {
    // Pairs are tried first, or `<=` would come out as `<` and `=`.
    static const wchar_t* const kTwo[] = {L"<>", L"<=", L">="};
    for (const wchar_t* two : kTwo) {
      if (s_.compare(pos_, 2, two) == 0) {
        pos_ += 2;
        Add(Token::Kind::Symbol, two);
        return;
      }
    }
    const wchar_t c = s_[pos_];
    // wcschr also finds the terminator of its list, so a null character in the source needs its
    // own check.
    if (std::wcschr(L"&+-*/\\=<>(),.", c) == nullptr || c == L'\0') Fail();
    ++pos_;
    Add(Token::Kind::Symbol, std::wstring(1, c));
  }

  // Held by reference: the source must outlive the lexer, as it does within Tokenize.
  const std::wstring& s_;
  size_t pos_ = 0;
  int line_ = 1;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(const std::wstring& source) { return Lexer(source).Run(); }

}  // namespace wordhost::macro
