// Characters with a meaning of their own in a story's text.
#pragma once

namespace wordhost {

constexpr wchar_t kParagraphMark = L'\r';
// A field is kFieldBegin, its code, kFieldSeparator, its result, kFieldEnd.
constexpr wchar_t kFieldBegin = 0x13;
constexpr wchar_t kFieldSeparator = 0x14;
constexpr wchar_t kFieldEnd = 0x15;
// Breaks inside a paragraph: a new line (Shift+Enter), a new page (Ctrl+Enter).
constexpr wchar_t kLineBreak = 0x0B;
constexpr wchar_t kPageBreak = 0x0C;
// Stands for one inline shape in the text.
constexpr wchar_t kInlineObject = 0x01;

}  // namespace wordhost
