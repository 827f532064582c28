// The sample letter the demo signs: a short business letter for the Word stand-in with a title,
// bold and coloured words and a text box, whose last paragraph is left empty for the signature.
#pragma once

#include <string>

namespace demo {

// The words the demo changes after signing, and what it changes them to.
constexpr wchar_t kSignedTerm[] = L"within 30 days";
constexpr wchar_t kForgedTerm[] = L"within 90 days";

// Writes the letter as a stand-in document file; false, with the reason, when it cannot.
bool WriteSampleLetter(const std::wstring& path, std::wstring* error);

}  // namespace demo
