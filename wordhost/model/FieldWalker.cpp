#include "FieldWalker.h"

#include "StoryChars.h"

namespace wordhost {

bool FieldWalker::ShowsWithoutCodes(wchar_t c) {
  switch (c) {
    case kFieldBegin:
      pastSeparator_.push_back(false);
      ++fieldsInCode_;
      return false;
    case kFieldSeparator:
      if (!pastSeparator_.empty() && !pastSeparator_.back()) {
        pastSeparator_.back() = true;
        --fieldsInCode_;
      }
      return false;
    case kFieldEnd:
      if (!pastSeparator_.empty()) {
        if (!pastSeparator_.back()) --fieldsInCode_;
        pastSeparator_.pop_back();
      }
      return false;
    default:
      return fieldsInCode_ == 0;
  }
}

}  // namespace wordhost
