/*
 * Reads the text of a printed page from the records of its metafile, without playing the page:
 * EnumEnhMetaFile hands each record to CollectText, which appends the strings to one result.
 */
#include "PrintedPage.h"

#include <windows.h>

namespace marlin_testing {
namespace {

int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM texts) {
  // Returning 1 continues with the next record. The size is checked before the cast, so that the
  // text fields are read only from a record large enough to hold them.
  if (record->iType != EMR_EXTTEXTOUTW || record->nSize < sizeof(EMREXTTEXTOUTW)) return 1;
  const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
  // offString counts bytes from the start of the record, nChars counts wchar_t units: offset 76
  // with 5 characters ends at 86 and fits a record of 88 bytes. A string reaching past its record
  // is left out.
  const size_t end = static_cast<size_t>(text->emrtext.offString) +
                     static_cast<size_t>(text->emrtext.nChars) * sizeof(wchar_t);
  if (end <= record->nSize) {
    const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                         text->emrtext.offString);
    *reinterpret_cast<std::wstring*>(texts) += std::wstring(chars, text->emrtext.nChars) + L"|";
  }
  return 1;
}

}  // namespace

std::wstring PrintedPageText(const std::string& path) {
  std::wstring texts;
  HENHMETAFILE page = GetEnhMetaFileA(path.c_str());
  // Told apart from a page that draws no text, which gives an empty string.
  if (!page) return L"<no page>";
  EnumEnhMetaFile(nullptr, page, CollectText, &texts, nullptr);
  DeleteEnhMetaFile(page);
  return texts;
}

std::string PrintedPagePath(const std::string& printerFolder, int job) {
  return printerFolder + "\\Job" + std::to_string(job) + "\\page1.emf";
}

}  // namespace marlin_testing
