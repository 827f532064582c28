// normpatch.exe: installs the macro module that makes every document Word opens activate its
// signing controls. Started without arguments when the control registers; windowless: it does its
// work at start-up, talking to the user through message boxes only, and ends.
#include "AutoPreference.h"
#include "Messages.h"
#include "TemplatePatch.h"
#include <marlin/word/WordSession.h>

#include <windows.h>
#include <ole2.h>

namespace {

// OLE for the length of the program.
class OleScope {
 public:
  OleScope() : hr_(OleInitialize(nullptr)) {}
  ~OleScope() {
    if (SUCCEEDED(hr_)) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;
  bool Ok() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

// Checks for the module, asks when there is no standing answer, installs, and starts the open
// document's control when Word was already running. Word's refusals end it with the message that
// asks the user to reopen the document.
void PatchNormalTemplate(const marlin::word::WordSession& word) {
  using normpatch::TemplatePatch;
  TemplatePatch patch(word.Application());
  bool installed = false;
  if (FAILED(patch.Inspect(&installed))) {
    normpatch::ShowMessage(normpatch::kReopenDocument);
    return;
  }
  const normpatch::AutoPreference preference = normpatch::ReadAutoPreference();
  // The question comes whenever there is no standing answer, also when nothing is left to do.
  const bool wanted = preference == normpatch::AutoPreference::kAsk
                          ? normpatch::AskToInstall()
                          : preference == normpatch::AutoPreference::kInstall;
  if (!wanted || installed) return;
  if (FAILED(patch.Install())) {
    normpatch::ShowMessage(normpatch::kReopenDocument);
    return;
  }
  if (!word.WasRunning()) return;
  TemplatePatch::Activation activation = TemplatePatch::Activation::kNoControl;
  if (FAILED(patch.ActivateFirstControl(&activation)))
    normpatch::ShowMessage(normpatch::kReopenDocument);
  else if (activation == TemplatePatch::Activation::kNoDocument)
    normpatch::ShowMessage(normpatch::kReopenNoDocument);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  OleScope ole;
  if (!ole.Ok()) {
    normpatch::ShowMessage(normpatch::kOleFailed);
    return 1;
  }
  marlin::word::WordSession word;
  if (FAILED(word.Open())) {
    normpatch::ShowMessage(normpatch::kWordFailed);
    return 1;
  }
  PatchNormalTemplate(word);
  return 0;
}
