/*
 * Paints one page of a finished layout onto a device context. Positions stay in points, as the
 * layout gives them, until Px turns them into device units at the moment of drawing. DrawPage
 * fills the sheet, sends the page's lines through DrawStoryLines, which hands object glyphs to
 * DrawInlineShape, and then lays the floating shapes over the text. Text inside a floating shape
 * is measured and broken here and goes through the same DrawStoryLines. Device context state is
 * shared along this path, so each step that changes clipping or alignment for its own use puts it
 * back.
 */
#include "PageRenderer.h"

#include <EmbeddedPayload.h>
#include <StoryChars.h>

#include <marlin/ScopedGdi.h>

#include <algorithm>
#include <cwctype>

namespace wordhost {
namespace {

// The factor of the line height above the baseline.
constexpr float kAscent = 0.8f / kLineSpacing;

// A negative lfHeight asks for the character height rather than the cell height. With 12 points at
// 4/3 units per point it is -16; in small or raised text 12 * 0.7 * 4/3 = 11.2 gives -11. A
// `width` of 0 leaves the font its natural proportions.
marlin::ScopedFont MakeFont(const CharFormat& format, float scale, bool small, LONG width = 0) {
  LOGFONTW font = {};
  font.lfWidth = width;
  const float size = format.size * (small || format.subscript || format.superscript ? 0.7f : 1.0f);
  font.lfHeight = -static_cast<LONG>(size * scale + 0.5f);
  font.lfWeight = format.bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = format.italic;
  font.lfUnderline = format.underline != 0;
  font.lfStrikeOut = format.strikeThrough || format.doubleStrikeThrough;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = ANTIALIASED_QUALITY;
  lstrcpynW(font.lfFaceName, format.fontName.c_str(), LF_FACESIZE);
  return marlin::ScopedFont(CreateFontIndirectW(&font));
}

// A picture the host can draw: a BMP file's bytes with a bitmap header that fits them.
bool DrawBmp(HDC dc, const std::vector<uint8_t>& bytes, const RECT& box) {
  if (bytes.size() < 14 + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
    return false;
  // The file stores the offset with its low byte first. The top byte is widened to unsigned before
  // the shift, since a value of 128 or more would not fit a signed int.
  const uint32_t bitsAt = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | uint32_t(bytes[13]) << 24;
  if (bitsAt >= bytes.size()) return false;
  BITMAPINFOHEADER header;
  memcpy(&header, bytes.data() + 14, sizeof header);
  if (header.biSize < sizeof header || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biCompression != BI_RGB || header.biWidth > 20000 || header.biHeight > 20000 ||
      header.biHeight < -20000)
    return false;
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 = 3
  // units, or 12 bytes. The sum is done in 64 bits so that large dimensions do not wrap.
  const uint64_t stride = ((uint64_t(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  // A negative height marks a bitmap stored from the top row down; the number of rows is its
  // absolute value.
  const uint64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
  if (bitsAt + stride * rows > bytes.size() || 14 + header.biSize > bitsAt) return false;
  return StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0,
                       header.biWidth, static_cast<int>(rows), bytes.data() + bitsAt,
                       reinterpret_cast<const BITMAPINFO*>(bytes.data() + 14), DIB_RGB_COLORS,
                       SRCCOPY) != 0;
}

// The picture an embedded object left the last time it ran.
bool DrawPicture(HDC dc, const std::vector<uint8_t>& payload, const RECT& box) {
  EmbeddedPayload embedded;
  // False here lets DrawInlineShape go on and try the same payload as a BMP.
  if (!EmbeddedPayload::Parse(payload, &embedded) || embedded.picture.empty()) return false;
  HENHMETAFILE picture =
      SetEnhMetaFileBits(static_cast<UINT>(embedded.picture.size()), embedded.picture.data());
  if (!picture) return false;
  const bool played = PlayEnhMetaFile(dc, picture, &box) != FALSE;
  DeleteEnhMetaFile(picture);
  return played;
}

}  // namespace

COLORREF ColorOfIndex(int index) {
  static const COLORREF kColors[17] = {
      RGB(0, 0, 0),       RGB(0, 0, 0),      RGB(0, 0, 255),   RGB(0, 255, 255),   RGB(0, 255, 0),
      RGB(255, 0, 255),   RGB(255, 0, 0),    RGB(255, 255, 0), RGB(255, 255, 255), RGB(0, 0, 128),
      RGB(0, 128, 128),   RGB(0, 128, 0),    RGB(128, 0, 128), RGB(128, 0, 0),     RGB(128, 128, 0),
      RGB(128, 128, 128), RGB(192, 192, 192)};
  return index >= 0 && index < 17 ? kColors[index] : kColors[0];
}

SIZE PageRenderer::PageSize() const {
  const PageSetup& setup = document_.pageSetup();
  return {Px(setup.pageWidth), Px(setup.pageHeight)};
}

void PageRenderer::DrawPage(HDC dc, int page, POINT origin) const {
  const SIZE size = PageSize();
  RECT sheet = {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  DrawStoryLines(dc, layout_.story(), layout_.Glyphs(), layout_.Lines(), page, origin);
  // Drawn after the text, so a floating shape's white box covers the lines beneath it.
  if (page == 1) DrawFloatingShapes(dc, origin);
  RestoreDC(dc, saved);
}

// A glyph's index is also its character's index in `story`, so both must come from the same text.
// Alignment and colour are left changed on return; callers wrap the call in SaveDC and RestoreDC.
void PageRenderer::DrawStoryLines(HDC dc, const Story& story, const std::vector<Glyph>& glyphs,
                                  const std::vector<LineBox>& lines, int page, POINT origin) const {
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  for (const LineBox& line : lines) {
    if (line.page != page) continue;
    const float baseline = line.top + line.height * kAscent;
    float x = line.left;
    size_t i = line.start;
    while (i < line.end && i < glyphs.size()) {
      const Glyph& glyph = glyphs[i];
      if (glyph.kind == Glyph::Kind::kText) {
        // A word in one format is drawn in one go, so the font spaces its letters; the word
        // starts where the layout placed it.
        const CharFormat& format = story.FormatAt(i);
        std::wstring word;
        float width = 0.0f;
        size_t j = i;
        for (; j < line.end && j < glyphs.size(); ++j) {
          // A glyph of kind kNone neither shows nor ends the word, so letters on both sides of it
          // are still drawn together.
          if (glyphs[j].kind == Glyph::Kind::kNone) continue;
          if (glyphs[j].kind != Glyph::Kind::kText || story.FormatAt(j) != format) break;
          wchar_t c = story.Characters()[j];
          if (format.allCaps || format.smallCaps) c = static_cast<wchar_t>(std::towupper(c));
          word += c;
          width += glyphs[j].width;
        }
        const bool small = format.smallCaps && !format.allCaps;
        marlin::ScopedFont font = MakeFont(format, scale_, small);
        HGDIOBJ old = SelectObject(dc, font.Get());
        // The layout measures characters by simple factors; a font that runs wider is narrowed
        // so that the word keeps to the room the layout gave it.
        SIZE extent = {};
        TEXTMETRICW metrics = {};
        const int room = Px(width);
        if (GetTextExtentPoint32W(dc, word.c_str(), static_cast<int>(word.size()), &extent) &&
            extent.cx > room && room > 0 && GetTextMetricsW(dc, &metrics)) {
          // lfWidth sets the average character width. If that is 8 and a word is 120 units wide
          // with room for 100, the new width is 8 * 9200 / 12000, rounded to 6. Aiming at 92
          // percent leaves some slack, and the minimum of 1 matters because 0 would mean the
          // natural width again.
          const LONG narrowed =
              std::max<LONG>(1, MulDiv(metrics.tmAveCharWidth, room * 92, extent.cx * 100));
          // The first font must leave the device context before the assignment replaces it, as GDI
          // does not delete a font that is still selected.
          SelectObject(dc, old);
          font = MakeFont(format, scale_, small, narrowed);
          old = SelectObject(dc, font.Get());
        }
        SetTextColor(dc, ColorOfIndex(format.colorIndex));
        float y = baseline;
        // y grows downwards: a 12 point superscript rises 4.2 points and a subscript drops 1.8,
        // both taken from the full size, not the reduced one.
        if (format.superscript) y -= format.size * 0.35f;
        if (format.subscript) y += format.size * 0.15f;
        TextOutW(dc, origin.x + Px(x), origin.y + Px(y), word.c_str(),
                 static_cast<int>(word.size()));
        SelectObject(dc, old);
        // Advances by the layout's width, not the drawn one, so differences between fonts do not
        // add up along the line.
        x += width;
        i = j;
        continue;
      }
      if (glyph.kind == Glyph::Kind::kObject) {
        // An object stands on the bottom of its line, not on the baseline: in a line at 100 that
        // is 50 high, an object 30 high spans 120 to 150.
        const RECT box = {origin.x + Px(x), origin.y + Px(line.top + line.height - glyph.height),
                          origin.x + Px(x + glyph.width), origin.y + Px(line.top + line.height)};
        DrawInlineShape(dc, i, box);
      }
      if (glyph.kind != Glyph::Kind::kNone) x += glyph.width;
      ++i;
    }
  }
}

void PageRenderer::DrawInlineShape(HDC dc, size_t position, RECT box) const {
  const InlineShapes& shapes = document_.inlineShapes();
  for (size_t i = 0; i < shapes.Count(); ++i) {
    const auto shape = shapes.At(i);
    if (shape->Start() != position) continue;
    // Objects and their pictures draw with the device context's defaults, not the text's, and
    // inside their box alone: what a picture draws beyond its frame does not show, as in Word.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    // The order matters: a running object paints its current state, and the stored payload is
    // tried only when it does not.
    const bool drawn = (paintObject_ && paintObject_(*shape, dc, box)) ||
                       DrawPicture(dc, shape->data().payload, box) ||
                       DrawBmp(dc, shape->data().payload, box);
    RestoreDC(dc, saved);
    if (drawn) return;
    // Something the host cannot show: a framed box with its class.
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SetTextColor(dc, RGB(96, 96, 96));
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    DrawTextW(dc, shape->data().progId.c_str(), -1, &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The caller goes on drawing words at their baseline, so its alignment is set again; the
    // colour needs no such care, as each word sets its own.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    return;
  }
}

void PageRenderer::DrawFloatingShapes(HDC dc, POINT origin) const {
  const FloatingShapes& shapes = document_.floatingShapes();
  for (size_t i = 0; i < shapes.Count(); ++i) {
    const FloatingShape& shape = *shapes.At(i);
    const RECT box = {origin.x + Px(shape.box.left), origin.y + Px(shape.box.top),
                      origin.x + Px(shape.box.left + shape.box.width),
                      origin.y + Px(shape.box.top + shape.box.height)};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!shape.hasTextFrame) continue;
    // The frame's text, wrapped inside the box with a small inner margin.
    constexpr float kInset = 7.2f;
    const std::vector<Glyph> glyphs = MeasureStory(shape.textFrame, {});
    // The margin is taken from both sides: a box 200 points wide wraps its text at 185.6.
    std::vector<LineBox> lines = BreakLines(glyphs, shape.box.width - 2 * kInset);
    float top = shape.box.top + kInset;
    for (LineBox& line : lines) {
      // The lines get page coordinates and the page number passed to DrawStoryLines below, which
      // skips lines of another page. Lines that run past the box are cut off by the clip region.
      line.page = 1;
      line.top = top;
      line.left = shape.box.left + kInset;
      top += line.height;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    DrawStoryLines(dc, shape.textFrame, glyphs, lines, 1, origin);
    RestoreDC(dc, saved);
  }
}

}  // namespace wordhost
