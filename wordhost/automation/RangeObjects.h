// Helpers shared by the objects that work on a document's text.
#pragma once

#include "DocumentObject.h"

#include <optional>
#include <string>

namespace wordhost {

// A text handed out as a new BSTR.
HRESULT CopyText(const std::wstring& text, BSTR* out);
// A BSTR's text; a null BSTR is the empty text.
std::wstring FromBstr(BSTR text);
// An optional argument as text: nothing when it is left out or does not convert.
std::optional<std::wstring> OptionalText(const VARIANT* argument);
// The part of a path after its last backslash or slash.
std::wstring FileNameOf(const std::wstring& path);

// An optional numeric argument: false when it is given but not a number.
bool OptionalLong(const VARIANT* argument, long fallback, long* value);

// The paragraphs that `span` of `story` overlaps, as a collection object.
IWordParagraphs* NewParagraphs(DocumentObject* document, Story& story, Span span);

}  // namespace wordhost
