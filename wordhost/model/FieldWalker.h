// Follows the nesting of fields while a story is read from its start, to tell which characters
// show when field codes are hidden: those outside every field's code, but not the delimiters.
#pragma once

#include <cstddef>
#include <vector>

namespace wordhost {

class FieldWalker {
 public:
  // Takes the next character; whether it shows with field codes hidden.
  bool ShowsWithoutCodes(wchar_t c);

 private:
  std::vector<bool> pastSeparator_;  // one per open field, innermost last
  size_t fieldsInCode_ = 0;          // open fields still in their code
};

}  // namespace wordhost
