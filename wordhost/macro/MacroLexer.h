// Splits macro text into tokens; line ends are tokens because VBA statements end with them.
#pragma once

#include <string>
#include <vector>

namespace wordhost::macro {

struct Token {
  enum class Kind { Identifier, Integer, Decimal, String, Symbol, Newline, Colon, End };
  Kind kind = Kind::End;
  std::wstring text;    // identifiers without their type suffix; strings without quotes
  std::wstring folded;  // of an identifier, for matching keywords and names
  wchar_t suffix = 0;   // $ % & of an identifier
  double number = 0;
  int line = 0;
};

// Thrown by the lexer and the parser: a compile error at a line.
struct CompileFault {
  int line;
  std::wstring message;
};

// Throws CompileFault on text that is not a token.
std::vector<Token> Tokenize(const std::wstring& source);

}  // namespace wordhost::macro
