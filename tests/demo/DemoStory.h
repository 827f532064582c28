// The system's whole job as one story on an installed system: a signature file made with the
// wizard, a letter signed with it in the Word stand-in, and what every later reader sees when the
// letter opens, unchanged, changed, and where the control is not installed.
#pragma once

#include "ControlFaces.h"
#include "StandInSession.h"

#include <windows.h>

#include <string>

namespace demo {

struct DemoPaths {
  std::string install;   // the installation folder (the settings' InstallPath)
  std::string letter;    // the sample letter, signed in place
  std::string pictures;  // where each step's screenshot goes, as a BMP file
};

class DemoStory {
 public:
  explicit DemoStory(DemoPaths paths) : paths_(std::move(paths)) {}

  // Runs the steps in order, one line each, up to the first that does not show what it should
  // (the later ones stand on it); 0 when all did.
  int Run();

 private:
  // A step's result: empty when it showed what it should, otherwise what it showed instead.
  using Outcome = std::string;

  Outcome MakeSignatureFile();
  Outcome ViewTheSignatureFile();
  Outcome PatchTheTemplate();
  Outcome OpenTheLetter();
  Outcome ImportTheSigningMacro();
  Outcome StartSigning();
  Outcome ChooseTheSignatureFile();
  Outcome SeeTheSignedLetter();
  Outcome ReopenUnchanged();
  Outcome ShowTheSignatureInfo();
  Outcome ReopenWithAChangedWord();
  Outcome ShowTheModifiedInfo();
  Outcome ReopenChangedBack();
  Outcome ReopenWithoutTheControl();

  // Saves, closes and opens the letter again, and tells whether its control then shows `face`.
  Outcome ReopenAndExpect(marlin_testing::Face face);
  // Opens the active control's menu with a right click (a picture of it) and chooses Signature
  // Info; the dialog, or null with the reason in *why.
  HWND OpenSignatureInfo(std::string* why);
  // Replaces the first `from` in the letter with `to`.
  Outcome ChangeText(const wchar_t* from, const wchar_t* to);
  // The reason a step failed, with a picture of the screen as it stands.
  Outcome Failed(const std::string& why);
  // Saves what `window` shows as a picture of this step, named after its number and `name`.
  void Picture(HWND window, const char* name);

  DemoPaths paths_;
  std::string signatureFile_;
  StandInSession word_;
  HWND macrosDialog_ = nullptr;
  // Where the control showed itself when it last ran: where the stand-in draws its picture when
  // it cannot run it.
  RECT controlPlace_ = {};
  std::string picture_;  // the current step's picture, for its line
  int step_ = 0;
};

}  // namespace demo
