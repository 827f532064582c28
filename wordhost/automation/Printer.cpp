/*
 * Prints by replaying PageRenderer's drawing into one metafile per page, inside a job folder newly
 * made for each call. A failure stops the job and leaves the pages already written in place.
 */
#include "Printer.h"

#include "PageRenderer.h"

#include <Layout.h>

#include <windows.h>

namespace wordhost {
namespace {

// Metafile frames are measured in hundredths of a millimetre: 72 points are one inch, or 2540
// units.
constexpr float kHundredthsOfMmPerPoint = 2540.0f / 72.0f;

// The first "Job<n>" below folder that does not exist yet, made now.
bool NewJobFolder(const std::wstring& folder, std::wstring* job) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int n = 1; n < 100000; ++n) {
    *job = folder + L"\\Job" + std::to_wstring(n);
    // Creating the folder is itself the test for a free number, so two jobs cannot both take it.
    // With Job1 and Job3 present, Job2 is made.
    if (CreateDirectoryW(job->c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace

bool PrintDocument(Document& document, const std::wstring& folder,
                   const PageRenderer::ObjectPainter& paintObject, std::wstring* error) {
  std::wstring job;
  if (!NewJobFolder(folder, &job)) {
    *error = L"The printer's folder cannot be written.";
    return false;
  }
  const Layout& layout = document.CurrentLayout();
  const PageSetup& setup = document.pageSetup();
  const RECT frame = {0, 0, static_cast<LONG>(setup.pageWidth * kHundredthsOfMmPerPoint),
                      static_cast<LONG>(setup.pageHeight * kHundredthsOfMmPerPoint)};
  for (int page = 1; page <= layout.PageCount(); ++page) {
    const std::wstring path = job + L"\\page" + std::to_wstring(page) + L".emf";
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), &frame, L"Word host\0page\0");
    if (!dc) {
      *error = L"The printer cannot make its pages.";
      return false;
    }
    // The metafile's device is the screen it is made on: scale points to its pixels.
    const float scale = GetDeviceCaps(dc, LOGPIXELSX) / 72.0f;
    PageRenderer(document, layout, scale, paintObject).DrawPage(dc, page, {0, 0});
    HENHMETAFILE made = CloseEnhMetaFile(dc);
    if (!made) {
      *error = L"The printer cannot make its pages.";
      return false;
    }
    // Frees only the handle; the page's file stays on disk.
    DeleteEnhMetaFile(made);
  }
  return true;
}

}  // namespace wordhost
