// Draws the pages of a laid-out document on any device context: the host's window and its
// printer use the same drawing.
#pragma once

#include <windows.h>

#include <Document.h>
#include <Layout.h>

#include <functional>

namespace wordhost {

class PageRenderer {
 public:
  // Draws an embedded object that runs; false when it does not (its picture is drawn instead).
  using ObjectPainter = std::function<bool(const InlineShape&, HDC, const RECT&)>;

  // `scale`: device units per point.
  PageRenderer(Document& document, const Layout& layout, float scale,
               ObjectPainter paintObject = nullptr)
      : document_(document), layout_(layout), scale_(scale), paintObject_(std::move(paintObject)) {}

  // Draws page `page` (1-based) with its top-left corner at `origin` in device units: the white
  // sheet, the text of its lines with their formatting, inline shapes, and on the first page the
  // floating shapes with their text.
  void DrawPage(HDC dc, int page, POINT origin) const;

  // A page's size in device units.
  SIZE PageSize() const;

 private:
  int Px(float points) const { return static_cast<int>(points * scale_ + 0.5f); }
  void DrawStoryLines(HDC dc, const Story& story, const std::vector<Glyph>& glyphs,
                      const std::vector<LineBox>& lines, int page, POINT origin) const;
  void DrawInlineShape(HDC dc, size_t position, RECT box) const;
  void DrawFloatingShapes(HDC dc, POINT origin) const;

  Document& document_;
  const Layout& layout_;
  float scale_;
  ObjectPainter paintObject_;
};

// The 17 colours of Word's colour index (0 is automatic, drawn black).
COLORREF ColorOfIndex(int index);

}  // namespace wordhost
