// Helpers shared by the objects that work on a document's text.
#pragma once

#include "DocumentObject.h"

namespace wordhost {

// A text handed out as a new BSTR.
HRESULT CopyText(const std::wstring& text, BSTR* out);

// An optional numeric argument: false when it is given but not a number.
bool OptionalLong(const VARIANT* argument, long fallback, long* value);

// The paragraphs that `span` of `story` overlaps, as a collection object.
IWordParagraphs* NewParagraphs(DocumentObject* document, Story& story, Span span);

}  // namespace wordhost
