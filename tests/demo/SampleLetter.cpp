#include "SampleLetter.h"

#include "Document.h"
#include "DocumentFile.h"

#include <memory>

namespace demo {
namespace {

using wordhost::CharFormat;
using wordhost::Story;

// Word's colour indexes.
constexpr int kDarkRed = 13;
constexpr int kTeal = 10;

CharFormat Plain() { return CharFormat(); }

CharFormat Bold() {
  CharFormat format;
  format.bold = true;
  return format;
}

CharFormat Coloured(int colorIndex, bool bold = false) {
  CharFormat format;
  format.colorIndex = colorIndex;
  format.bold = bold;
  return format;
}

// Appends before the final paragraph mark.
void Append(Story& story, const std::wstring& text, const CharFormat& format) {
  // With nothing but the final mark in the story the length is 1, so the first text goes in at 0.
  story.Insert(story.Length() - 1, text, format);
}

}  // namespace

bool WriteSampleLetter(const std::wstring& path, std::wstring* error) {
  auto letter = std::make_unique<wordhost::Document>();
  Story& story = letter->mainStory();

  CharFormat title = Coloured(kTeal, true);
  title.size = 18.0f;
  Append(story, L"Northwind Garden Supplies\r", title);
  wordhost::PartialParagraphFormat centred;
  centred.alignment = wordhost::kAlignCenter;
  // Alignment belongs to the whole paragraph, so a range of one character in the title is enough
  // to centre it.
  story.ApplyParagraphFormat(0, 1, centred);

  Append(story, L"\r12 December 2026\r\rDear Ms Lindqvist,\r\r", Plain());
  Append(story, L"We confirm your order of ", Plain());
  Append(story, L"40 oak planters", Bold());
  Append(story, L" at 18.50 EUR each, delivered to your shop on ", Plain());
  Append(story, L"Tuesday, 5 January 2027", Coloured(kTeal));
  Append(story, L". The total of ", Plain());
  Append(story, L"740.00 EUR", Coloured(kDarkRed, true));
  Append(story, L" is payable ", Plain());
  // The shared constant, so that the demo finds the words again when it changes them.
  Append(story, kSignedTerm, Plain());
  Append(story, L" of delivery.\r\rYours sincerely,\r", Plain());
  // The final, empty paragraph is where the signer puts the insertion point.

  // The order's reference in a text box at the right margin, beside the date.
  wordhost::ShapeBox box;
  box.left = 380.0f;
  box.top = 110.0f;
  box.width = 140.0f;
  box.height = 40.0f;
  std::shared_ptr<wordhost::FloatingShape> reference = letter->floatingShapes().Add(box, true);
  reference->textFrame.Insert(0, L"Order NW-2026-118\rCustomer 5521", Bold());

  wordhost::FileError failure;
  if (wordhost::SaveDocumentFile(*letter, path, &failure)) return true;
  // A caller that does not want the reason may pass null.
  if (error) *error = failure.message;
  return false;
}

}  // namespace demo
