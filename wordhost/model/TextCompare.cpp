/*
 * Both comparisons hand explicit lengths to CompareStringOrdinal, so they do not rely on a
 * terminating null.
 */
#include <windows.h>

#include "TextCompare.h"

namespace wordhost {

bool EqualIgnoringCase(const wchar_t* a, const wchar_t* b, size_t length) {
  int count = static_cast<int>(length);
  return CompareStringOrdinal(a, count, b, count, TRUE) == CSTR_EQUAL;
}

int CompareIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // CompareStringOrdinal answers 1, 2 or 3 on success; taking away CSTR_EQUAL, which is 2, leaves
  // -1, 0 or 1.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) -
         CSTR_EQUAL;
}

}  // namespace wordhost
