// The page's size and margins, in points; the defaults are a US Letter page with Word's margins.
#pragma once

namespace wordhost {

struct PageSetup {
  float pageWidth = 612.0f;
  float pageHeight = 792.0f;
  float topMargin = 72.0f;
  float bottomMargin = 72.0f;
  float leftMargin = 90.0f;
  float rightMargin = 90.0f;
};

}  // namespace wordhost
