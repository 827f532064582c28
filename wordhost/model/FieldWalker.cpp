/*
 * Keeps the list of open fields and the count of those still in their code in step as begin,
 * separator and end characters arrive.
 */
#include "FieldWalker.h"

namespace wordhost {

void FieldWalker::TakeDelimiter(wchar_t c) {
  switch (c) {
    case kFieldBegin:
      pastSeparator_.push_back(false);
      ++fieldsInCode_;
      break;
    case kFieldSeparator:
      if (!pastSeparator_.empty() && !pastSeparator_.back()) {
        pastSeparator_.back() = true;
        --fieldsInCode_;
      }
      break;
    case kFieldEnd:
      if (!pastSeparator_.empty()) {
        // A field that ends without a separator is still counted as code.
        if (!pastSeparator_.back()) --fieldsInCode_;
        pastSeparator_.pop_back();
      }
      break;
    default:
      break;
  }
}

}  // namespace wordhost
