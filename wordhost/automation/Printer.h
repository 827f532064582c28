// The host's printer: a folder that receives each print job as one enhanced metafile per page.
#pragma once

#include "PageRenderer.h"

#include <Document.h>

#include <string>

namespace wordhost {

// Prints every page of the document as a new job "Job<n>" below `folder` (page1.emf, page2.emf,
// ...); the folder is made when missing. False, with a message, when the pages cannot be written.
// Embedded objects that run draw themselves into the printer's pages.
bool PrintDocument(Document& document, const std::wstring& folder,
                   const PageRenderer::ObjectPainter& paintObject, std::wstring* error);

}  // namespace wordhost
