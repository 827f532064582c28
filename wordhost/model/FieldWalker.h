// Follows the nesting of fields while a story is read from its start, to tell which characters
// show when field codes are hidden: those outside every field's code, but not the delimiters.
#pragma once

#include <cstddef>
#include <vector>

#include "StoryChars.h"

namespace wordhost {

class FieldWalker {
 public:
  // Takes the next character; whether it shows with field codes hidden.
  bool ShowsWithoutCodes(wchar_t c) {
    // Inline for the characters that are no delimiter: nearly all of them.
    if (!IsDelimiter(c)) return fieldsInCode_ == 0;
    TakeDelimiter(c);
    return false;
  }
  // Whether the characters taken so far leave the walk inside a field's code.
  bool InCode() const { return fieldsInCode_ != 0; }
  static bool IsDelimiter(wchar_t c) {
    static_assert(kFieldSeparator == kFieldBegin + 1 && kFieldEnd == kFieldBegin + 2,
                  "the delimiters are three characters in a row");
    return static_cast<unsigned>(c) - kFieldBegin <= 2u;
  }

 private:
  void TakeDelimiter(wchar_t c);

  std::vector<bool> pastSeparator_;  // one per open field, innermost last
  size_t fieldsInCode_ = 0;          // open fields still in their code
};

}  // namespace wordhost
