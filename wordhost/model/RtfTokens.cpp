#include "RtfTokens.h"

#include <cstdint>

namespace wordhost {

namespace {

// RTF's own limit on the letters of a control word.
constexpr size_t kMaxWordLetters = 32;
// Numbers are signed 32-bit; a longer run of digits than this is too large either way.
constexpr size_t kMaxDigits = 10;

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLineBreak(uint8_t c) { return c == '\r' || c == '\n'; }

int HexValue(uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view RtfTokens::Rest() const {
  if (!Ok()) return {};
  return {reinterpret_cast<const char*>(bytes_ + position_), size_ - position_};
}

RtfToken RtfTokens::Fail(const wchar_t* problem) {
  if (problem_.empty()) problem_ = problem;
  return {};
}

RtfToken RtfTokens::Next() {
  if (!Ok()) return {};
  // Line breaks in the file are not text: writers break long lines where they like.
  while (position_ < size_ && IsLineBreak(bytes_[position_])) ++position_;
  if (position_ == size_) return {};
  RtfToken token;
  switch (bytes_[position_]) {
    case '{':
      ++position_;
      token.kind = RtfToken::Kind::kGroupStart;
      return token;
    case '}':
      ++position_;
      token.kind = RtfToken::Kind::kGroupEnd;
      return token;
    case '\\':
      ++position_;
      if (position_ == size_) return Fail(L"it ends inside an escape");
      return IsLetter(bytes_[position_]) ? ControlWord() : ControlSymbol();
    default:
      return Text();
  }
}

RtfToken RtfTokens::ControlWord() {
  RtfToken token;
  token.kind = RtfToken::Kind::kControlWord;
  const size_t start = position_;
  while (position_ < size_ && IsLetter(bytes_[position_])) ++position_;
  if (position_ - start > kMaxWordLetters) return Fail(L"a control word in it is too long");
  token.word = {reinterpret_cast<const char*>(bytes_ + start), position_ - start};
  if (!ReadParameter(&token)) return {};
  // One space ends the word and belongs to it; any other delimiter is the next token's.
  if (position_ < size_ && bytes_[position_] == ' ') ++position_;
  // \binN: N bytes of binary data follow, braces and backslashes among them.
  if (token.word == "bin" && token.hasParameter) {
    if (token.parameter < 0 || static_cast<size_t>(token.parameter) > size_ - position_)
      return Fail(L"its binary data is cut short");
    position_ += static_cast<size_t>(token.parameter);
  }
  return token;
}

bool RtfTokens::ReadParameter(RtfToken* token) {
  size_t at = position_;
  const bool negative = at < size_ && bytes_[at] == '-';
  if (negative) ++at;
  const size_t digitsStart = at;
  int64_t value = 0;
  while (at < size_ && IsDigit(bytes_[at])) {
    if (at - digitsStart == kMaxDigits) {
      Fail(L"a number in it is too large");
      return false;
    }
    value = value * 10 + (bytes_[at] - '0');
    ++at;
  }
  if (at == digitsStart) return true;  // no number: a lone '-' is the next token's
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) {
    Fail(L"a number in it is too large");
    return false;
  }
  token->hasParameter = true;
  token->parameter = static_cast<int32_t>(value);
  position_ = at;
  return true;
}

RtfToken RtfTokens::ControlSymbol() {
  RtfToken token;
  const uint8_t symbol = bytes_[position_++];
  if (symbol != '\'') {
    token.kind = RtfToken::Kind::kControlSymbol;
    token.byte = symbol;
    return token;
  }
  if (size_ - position_ < 2) return Fail(L"it ends inside an escape");
  const int high = HexValue(bytes_[position_]);
  const int low = HexValue(bytes_[position_ + 1]);
  if (high < 0 || low < 0) return Fail(L"an escaped byte in it is not hexadecimal");
  position_ += 2;
  token.kind = RtfToken::Kind::kHexByte;
  token.byte = static_cast<uint8_t>(high * 16 + low);
  return token;
}

RtfToken RtfTokens::Text() {
  RtfToken token;
  token.kind = RtfToken::Kind::kText;
  const size_t start = position_;
  while (position_ < size_) {
    const uint8_t c = bytes_[position_];
    if (c == '{' || c == '}' || c == '\\' || IsLineBreak(c)) break;
    ++position_;
  }
  token.word = {reinterpret_cast<const char*>(bytes_ + start), position_ - start};
  return token;
}

}  // namespace wordhost
