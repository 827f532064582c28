/*
 * Carries the data the pages share from one step to the next, with the wiping of its texts and the
 * release of its capture objects, and makes the wizard's title font.
 */
#include "WizardData.h"

#include "InputSource.h"

#include <cstring>

namespace wizard {

void CopyText(char (&buffer)[kTextSize], const char* text) {
  // A null `text` counts as empty. A text of 300 characters is cut to 249, leaving room for the
  // terminator.
  const size_t length = text ? strnlen(text, kTextSize - 1) : 0;
  std::memcpy(buffer, text ? text : "", length);
  buffer[length] = '\0';
}

bool IsBlank(const char* text) { return text[std::strspn(text, " \t")] == '\0'; }

WizardData::WizardData() { ZeroTexts(); }

WizardData::~WizardData() { ZeroTexts(); }

void WizardData::ZeroTexts() {
  // SecureZeroMemory is used because the compiler may drop a plain memset on memory about to be
  // destroyed.
  for (char* text : {userName, password, signatureFilePath, signatureFolder, deviceFilePath, email})
    SecureZeroMemory(text, kTextSize);
}

void WizardData::ReleaseCapture() {
  inputSource.reset();
  image.Reset();
}

TitleFont::TitleFont() {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    // Windows before Vista knows the structure without its last member.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  }
  LOGFONTA font = metrics.lfMessageFont;
  font.lfWeight = FW_BOLD;
  lstrcpynA(font.lfFaceName, "Verdana Bold", LF_FACESIZE);
  HDC screen = GetDC(nullptr);
  // Points to pixels: 12 points at 96 dpi give 96 * 12 / 72 = 16. The minus sign asks for
  // character height, not cell height.
  font.lfHeight = -(GetDeviceCaps(screen, LOGPIXELSY) * 12 / 72);
  ReleaseDC(nullptr, screen);
  font_.Reset(CreateFontIndirectA(&font));
}

}  // namespace wizard
