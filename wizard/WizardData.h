// The record every page of the wizard shares, and the run's process-wide flags.
#pragma once

#include <windows.h>

#include "DeviceCatalog.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/ScopedGdi.h>

#include <memory>

namespace wizard {

class InputSource;

// User texts are kept in buffers of this size: at most 249 characters and a terminator.
constexpr size_t kTextSize = 250;

// Copies at most kTextSize - 1 characters of `text` into `buffer`, always terminated.
void CopyText(char (&buffer)[kTextSize], const char* text);

// True when `text` holds nothing but spaces and tabs (or nothing at all).
bool IsBlank(const char* text);

// Flags of one run, set by the pages and never reset.
struct PageFlags {
  bool scannerFileChanged = false;
  bool passwordChanged = false;
  bool confirmationChanged = false;
  bool fileNameChanged = false;
};

struct WizardData {
  WizardData();
  ~WizardData();
  WizardData(const WizardData&) = delete;
  WizardData& operator=(const WizardData&) = delete;

  // Fills the six texts with zero bytes, so that the password does not outlive the run.
  void ZeroTexts();
  // Ends the capture source and lets the image go; both hold COM objects, so this comes before
  // COM stops.
  void ReleaseCapture();

  HFONT titleFont = nullptr;  // not owned: see TitleFont
  char userName[kTextSize];
  char password[kTextSize];
  char signatureFilePath[kTextSize];
  char signatureFolder[kTextSize];
  char deviceFilePath[kTextSize];
  char email[kTextSize];
  std::unique_ptr<InputSource> inputSource;  // the capture source of the signature input page
  marlin::ComPtr<IVekSigImage> image;        // the captured signature, held until shutdown
  DWORD deleteDeviceFile = 0;                // delete deviceFilePath once the file is saved
  DeviceCatalog devices;                     // the device page's plug-ins, loaded once a run
  PageFlags pageFlags;
  // While true, cancelling from a page that asks first shows the quit confirmation. Only a fatal
  // capture error clears it, so that the wizard then closes without asking.
  bool confirmQuit = true;
};

// The 12-point bold title font of the welcome and finish pages, made from the system's message
// font; deleted when it goes.
class TitleFont {
 public:
  TitleFont();

  HFONT Get() const { return font_.Get(); }

 private:
  marlin::ScopedFont font_;
};

}  // namespace wizard
