// The host's printer: a folder that receives each print job as one enhanced metafile per page.
#pragma once

#include <Document.h>

#include <string>

namespace wordhost {

// Prints every page of the document as a new job "Job<n>" below `folder` (page1.emf, page2.emf,
// ...); the folder is made when missing. False, with a message, when the pages cannot be written.
bool PrintDocument(Document& document, const std::wstring& folder, std::wstring* error);

}  // namespace wordhost
