// The document's collections other than its text: bookmarks, hyperlinks, floating and inline
// shapes, and its page setup.
#pragma once

#include "DocumentObject.h"

namespace wordhost {

IWordBookmarks* NewBookmarks(DocumentObject* document);
IWordHyperlinks* NewHyperlinks(DocumentObject* document);
IWordPageSetup* NewPageSetup(DocumentObject* document);
IWordShapes* NewShapes(DocumentObject* document);
IWordInlineShapes* NewInlineShapes(DocumentObject* document);

// The positions of a range handed in by a client (possibly from another process): false when the
// object has no Start and End.
bool SpanOf(IDispatch* range, Span* span);

}  // namespace wordhost
