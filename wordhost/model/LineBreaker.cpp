#include "LineBreaker.h"

#include <algorithm>

namespace wordhost {

namespace {

size_t LineEnd(const std::vector<Glyph>& glyphs, size_t start, float textWidth) {
  float x = 0.0f;
  size_t afterBlank = start;  // where the line may break; start while it may not
  for (size_t i = start; i < glyphs.size(); ++i) {
    const Glyph& glyph = glyphs[i];
    if (EndsLine(glyph.kind)) return i + 1;
    if (glyph.kind == Glyph::Kind::kSpace) {
      afterBlank = i + 1;
    } else if (x > 0.0f && x + glyph.width > textWidth) {
      return afterBlank > start ? afterBlank : i;
    }
    x += glyph.width;
  }
  return glyphs.size();
}

LineBox Measure(const std::vector<Glyph>& glyphs, size_t start, size_t end) {
  LineBox line;
  line.start = start;
  line.end = end;
  float x = 0.0f;
  for (size_t i = start; i < end; ++i) {
    const Glyph& glyph = glyphs[i];
    if (EndsLine(glyph.kind)) continue;
    x += glyph.width;
    if (glyph.kind != Glyph::Kind::kSpace && glyph.width > 0.0f) line.width = x;
    line.height = std::max(line.height, glyph.height);
  }
  // A line with nothing else on it is as tall as its mark or break.
  if (line.height == 0.0f) line.height = glyphs[end - 1].height;
  return line;
}

}  // namespace

std::vector<LineBox> BreakLines(const std::vector<Glyph>& glyphs, float textWidth) {
  std::vector<LineBox> lines;
  for (size_t start = 0; start < glyphs.size();) {
    size_t end = LineEnd(glyphs, start, textWidth);
    lines.push_back(Measure(glyphs, start, end));
    start = end;
  }
  return lines;
}

}  // namespace wordhost
