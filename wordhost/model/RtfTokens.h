// Splits the bytes of an RTF file into its tokens: group braces, control words with their
// numbers, control symbols, escaped bytes and runs of plain text. Every read is checked against the
// end of the bytes; the first malformed token stops the reader for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wordhost {

struct RtfToken {
  enum class Kind {
    kEnd,            // no more bytes, or the reader failed
    kGroupStart,     // {
    kGroupEnd,       // }
    kControlWord,    // \word or \word-123, its delimiting space taken
    kControlSymbol,  // \ and one character that is not a letter: \~ \* \{ ...
    kHexByte,        // \'hh
    kText,           // plain bytes, without the line breaks RTF ignores
  };
  Kind kind = Kind::kEnd;
  std::string_view word;      // kControlWord: its letters; kText: the bytes
  bool hasParameter = false;  // kControlWord: whether a number follows the letters
  int32_t parameter = 0;
  uint8_t byte = 0;  // kControlSymbol: the character; kHexByte: the byte
};

class RtfTokens {
 public:
  RtfTokens(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  RtfToken Next();

  bool Ok() const { return problem_.empty(); }
  // What is wrong with the bytes, as a phrase ("an escape is cut short").
  const std::wstring& Problem() const { return problem_; }
  // The bytes not read yet; none once the reader failed.
  std::string_view Rest() const;

 private:
  RtfToken ControlWord();
  RtfToken ControlSymbol();
  RtfToken Text();
  bool ReadParameter(RtfToken* token);
  RtfToken Fail(const wchar_t* problem);

  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
  std::wstring problem_;
};

}  // namespace wordhost
