// Comparisons of UTF-16 text ignoring case, the way Windows compares names.
#pragma once

#include <cstddef>
#include <string>

namespace wordhost {

bool EqualIgnoringCase(const wchar_t* a, const wchar_t* b, size_t length);
// Negative, zero or positive as a sorts before, with or after b.
int CompareIgnoringCase(const std::wstring& a, const std::wstring& b);

}  // namespace wordhost
