// Documents in the Rich Text Format, which Word opens whatever the file is called (forms shipped
// as ".doc" files among them). What the host keeps of one: the text of the body with its
// paragraphs, their alignment and page breaks; bold, italic, underline, strikethrough, hidden text,
// capitals, sub- and superscript, the font and its size; tabs, line and page breaks, and the
// bookmarks. The rest is read past: font tables only name fonts, and pictures, styles, colours,
// headers, footers, field codes and whatever the host does not know are skipped with their groups;
// a field's result stays as plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DocumentContent.h"

namespace wordhost {

// Whether the bytes start as an RTF file does ("{\rtf").
bool IsRtf(const uint8_t* bytes, size_t size);

// Reads the document the RTF bytes hold. False, with what is wrong as a phrase in *problem
// ("it ends before its groups close"), when the bytes are not well-formed RTF: unbalanced braces,
// an escape cut short, a number out of range, a bookmark that ends without starting or never ends.
// The content needs FindProblem's check like any other before a document is built from it.
bool ReadRtf(const uint8_t* bytes, size_t size, DocumentContent* content, std::wstring* problem);

}  // namespace wordhost
