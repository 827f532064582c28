/*
 * Drives the installed programs through their windows with mouse and keyboard and checks what they
 * show after each action. Run walks a table of steps and stops at the first that returns a
 * non-empty Outcome, because later steps use what earlier ones left: the signature file, the open
 * letter, the open Macros dialog and the control's place on the screen. Steps that reopen the
 * letter share ReopenAndExpect, with ChangeText before it where a word is altered. Failed takes a
 * picture of the whole screen when the step has none of its own yet.
 */
#include "DemoStory.h"

#include "ChooserDriver.h"
#include "DemoCalls.h"
#include "GuiDriver.h"
#include "MacrosDialogDriver.h"
#include "PixelGrid.h"
#include "Resource.h"
#include "SampleLetter.h"
#include "Screenshot.h"
#include "SigningMacro.h"
#include "WizardDriver.h"

#include <marlin/Automation.h>

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <vector>

namespace demo {
namespace {

using marlin_testing::ChildProcess;
using marlin_testing::Face;
using marlin_testing::FaceName;
using marlin_testing::ProgramPath;
using marlin_testing::WizardSheet;

// Typed into the wizard both as the user's name and as the file name, so it also decides the path
// of the signature file and the "CN=" subject expected in its certificate.
constexpr char kSignerName[] = "Dana Whitfield";
// The demo's own signature file password, typed into the wizard and into the signing dialog.
constexpr char kPassword[] = "Oak-Planters-40";

constexpr char kWizardTitle[] = "Lumeda Signature Wizard";
constexpr char kPatcherCaption[] = "Lumeda Installation";
constexpr char kWelcomeCaption[] = "Lumeda Electronic Signature";
constexpr char kAboutCaption[] = "About Lumeda";
constexpr char kMacroCaption[] = "Lumeda";
constexpr wchar_t kSigningMacro[] = L"SignWithLumeda";

// For messages only: a character outside ASCII becomes a question mark, so the result may not
// equal the text it came from.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
  return narrow;
}

// A program of the Windows system folder.
ProgramPath SystemProgram(const char* name) {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  // GetSystemDirectoryA returns 0 when it fails and the size it needs when the buffer is too
  // small. Only a length below MAX_PATH means that the buffer holds the path.
  return ProgramPath{std::string(folder, length < MAX_PATH ? length : 0) + "\\" + name};
}

// A folder of that name does not count as the file.
bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

constexpr char kViewCaption[] = "Lumeda Signature View";
constexpr char kCertificateCaption[] = "Certificate Information";
constexpr char kInfoCaption[] = "Signature Information";
// The items of the certificate dialog and of the Signature Information dialog.
constexpr int kCertificateList = 211, kCertificateValue = 212, kSubjectRow = 4;
constexpr int kCertificateButton = 206, kSignerItem = 207, kDateItem = 208, kStatusItem = 209;

// The value the certificate dialog shows for row `row`, chosen with the keyboard.
std::string CertificateValue(HWND dialog, int row) {
  // The click gives the list the keyboard, Home goes to row 0 whatever was chosen before, and each
  // Down moves one row, so row 4 takes four presses. The pause gives the dialog time to show the
  // value before it is read.
  marlin_testing::Click(GetDlgItem(dialog, kCertificateList));
  marlin_testing::PressKey(VK_HOME);
  marlin_testing::PressKey(VK_DOWN, row);
  marlin_testing::PumpMessages(200);
  return marlin_testing::ItemText(dialog, kCertificateValue);
}

// A signature as a hand writes it, in a 100 x 40 box: a capital D, a run of joined loops, and a
// stroke underneath; laid into `window`'s client area.
std::vector<std::vector<POINT>> Signature(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  // Ten pixels stay free on each side. A client area of 220 x 100 gives sx = 2 and sy = 2, so the
  // box's point (6, 4) lands on the pixel (22, 18).
  const double sx = (client.right - 20) / 100.0, sy = (client.bottom - 20) / 40.0;
  auto at = [&](double x, double y) {
    return POINT{static_cast<LONG>(10 + x * sx), static_cast<LONG>(10 + y * sy)};
  };
  std::vector<std::vector<POINT>> strokes(3);
  // The D: down, then round back up.
  for (int i = 0; i <= 4; ++i) strokes[0].push_back(at(6, 4 + i * 7));
  // The angle goes from a quarter turn down to minus a quarter turn: the bow starts at the top of
  // the stem, (6, 4), is widest at (20, 18) for i = 5, and ends at the foot, (6, 32). It belongs
  // to the same stroke as the stem, so the pen also runs from the foot back up to the top.
  for (int i = 0; i <= 10; ++i) {
    const double a = 3.14159 / 2 - i * 3.14159 / 10;
    strokes[0].push_back(at(6 + 14 * std::cos(a), 18 - 14 * std::sin(a)));
  }
  // The loops of the name.
  for (int i = 0; i <= 40; ++i) {
    // t goes from 0 to 20, which moves the pen 66 units to the right while the sine and cosine,
    // over 40 radians, turn a little more than six times. The loops stay between 14 and 30 in
    // height, inside the box.
    const double t = i * 0.5;
    strokes[1].push_back(at(24 + t * 3.3 + 3 * std::cos(t * 2), 22 - 8 * std::sin(t * 2)));
  }
  // The stroke underneath.
  for (int i = 0; i <= 8; ++i) strokes[2].push_back(at(10 + i * 10, 36 - (i % 2)));
  return strokes;
}

// The first message box or dialog among `captions` that any program shows within `timeoutMs`, and
// the caption it has; null when none came.
HWND FirstOf(std::initializer_list<const char*> captions, DWORD timeoutMs, std::string* which) {
  // Each lookup below returns at once and the captions are tried in turn, so no caption holds up
  // another. The loop looks at least once, which lets a timeout of 0 ask what is on the screen
  // now. The unsigned difference of the tick counts stays right when the counter wraps.
  const DWORD start = GetTickCount();
  do {
    for (const char* caption : captions) {
      if (HWND window = marlin_testing::WaitForWindowOf(0, caption, "#32770", 0)) {
        *which = caption;
        return window;
      }
    }
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

}  // namespace

// Prints one line for each step it runs. The number in that line is also the one in the names of
// the step's pictures.
int DemoStory::Run() {
  struct Step {
    const char* title;
    Outcome (DemoStory::*run)();
  };
  // The order matters. The steps that need the running control come before
  // ReopenWithoutTheControl, which takes its registration away, and the changed word is examined
  // before it is changed back.
  const Step steps[] = {
      {"The signature wizard makes a signature file from a signature drawn with the mouse",
       &DemoStory::MakeSignatureFile},
      {"The wizard's viewer opens the new signature file after its password, with its certificate",
       &DemoStory::ViewTheSignatureFile},
      {"The template patcher asks once and adds the opening macro to the normal template",
       &DemoStory::PatchTheTemplate},
      {"The Word stand-in opens the sample letter", &DemoStory::OpenTheLetter},
      {"The signing module imported into the normal template lists its macro under Macros",
       &DemoStory::ImportTheSigningMacro},
      {"SignWithLumeda runs and welcomes the signer; Sign Now", &DemoStory::StartSigning},
      {"The signing dialog takes the wizard's signature file and its password",
       &DemoStory::ChooseTheSignatureFile},
      {"The letter is signed: the control shows the signature as valid",
       &DemoStory::SeeTheSignedLetter},
      {"Saved, closed and opened again, the letter verifies itself", &DemoStory::ReopenUnchanged},
      {"A right click on the signature: Signature Info names the signer, the date and "
       "\"authentic\", "
       "with the signer's certificate",
       &DemoStory::ShowTheSignatureInfo},
      {"One word changed (\"30 days\" to \"90 days\"), saved and reopened: the invalid picture",
       &DemoStory::ReopenWithAChangedWord},
      {"Signature Info on the changed letter: modified since it was signed",
       &DemoStory::ShowTheModifiedInfo},
      {"The word changed back, saved and reopened: valid again", &DemoStory::ReopenChangedBack},
      {"Opened where the control is not registered: the safe picture",
       &DemoStory::ReopenWithoutTheControl},
  };
  const int total = static_cast<int>(sizeof steps / sizeof steps[0]);
  int passed = 0;
  for (const Step& step : steps) {
    // Cleared for each step, so that Failed can tell whether this step already has a picture and
    // the line does not name one of an earlier step.
    picture_.clear();
    step_ = passed + 1;
    const Outcome outcome = (this->*step.run)();
    const std::string picture = picture_.empty() ? "" : "  [" + picture_ + "]";
    if (!outcome.empty()) {
      std::printf("FAILED %2d. %s: %s%s\n", passed + 1, step.title, outcome.c_str(),
                  picture.c_str());
      break;
    }
    // Counted only after success, so passed + 1 is the number of the step being run. When step 5
    // fails, passed is 4 and the last line reads "4 of 14 steps", stopped at step 5.
    ++passed;
    std::printf("ok     %2d. %s%s\n", passed, step.title, picture.c_str());
    // Shows each line as its step ends, even when the output goes to a file or a pipe and would
    // otherwise be held back.
    std::fflush(stdout);
  }
  // The letter is closed after a failure too. The result is already decided by the steps, so a
  // reason given by Close is dropped.
  std::string ignored;
  word_.Close(&ignored);
  if (passed == total) {
    std::printf("All %d steps showed what they should.\n", total);
    return 0;
  }
  std::printf("%d of %d steps showed what they should; the story stopped at step %d.\n", passed,
              total, passed + 1);
  return 1;
}

DemoStory::Outcome DemoStory::Failed(const std::string& why) {
  // The whole screen as it stands, to see what came instead, unless the step has its picture.
  if (picture_.empty()) Picture(GetDesktopWindow(), "failed");
  // An empty Outcome means success, so a missing reason is replaced by a word.
  return why.empty() ? "failed" : why;
}

void DemoStory::Picture(HWND window, const char* name) {
  // Gives the window time to finish drawing before it is copied.
  marlin_testing::PumpMessages(200);
  char numbered[128] = {};
  // The step's number leads the name: in step 3, "template-patcher" becomes "03-template-patcher".
  // When a step takes several pictures, picture_ keeps the last one that was saved.
  std::snprintf(numbered, sizeof numbered, "%02d-%s", step_, name);
  const std::string file = std::string(numbered) + ".bmp";
  if (window && marlin_testing::SaveWindowBitmap(window, paths_.pictures + "\\" + file))
    picture_ = std::string(numbered) + ".png";
}

// Each page is recognised by one of its items, and input for a page is sent only after that item
// has come. The file made here is opened by ViewTheSignatureFile and used for signing by
// ChooseTheSignatureFile.
DemoStory::Outcome DemoStory::MakeSignatureFile() {
  ChildProcess wizard(ProgramPath{paths_.install + "\\SigWizard.exe"}, "");
  if (!wizard.Started()) return Failed("SigWizard.exe did not start");
  HWND sheetWindow = wizard.WaitForWindow(kWizardTitle);
  if (!sheetWindow) return Failed("the wizard did not show");
  const WizardSheet sheet(sheetWindow);
  if (!sheet.WaitForPage(IDC_TITLE)) return Failed("no welcome page");
  sheet.Press(WizardSheet::kNext);
  HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
  if (!devices) return Failed("no page of input devices");
  // The mouse ends the list of the devices a machine offers.
  marlin_testing::Click(GetDlgItem(devices, IDC_DEVICE_LIST));
  marlin_testing::PressKey(VK_END);
  sheet.Press(WizardSheet::kNext);
  if (!sheet.WaitForPage(IDC_CAPTURE_FRAME)) return Failed("no signature page");
  HWND pad = sheet.SignatureWindow();
  if (!pad) return Failed("no signature window on the signature page");
  // The strokes are laid out for the size this window has now, so they fill it whatever the
  // screen's resolution.
  for (const std::vector<POINT>& stroke : Signature(pad)) sheet.DrawStroke(stroke);
  sheet.TypeInto(IDC_USER_NAME, kSignerName);
  // Taken before Next, while the page with the drawn signature still shows.
  Picture(sheetWindow, "wizard-signature");
  sheet.Press(WizardSheet::kNext);
  if (!sheet.WaitForPage(IDC_FILE_NAME)) return Failed("no saving page");
  sheet.TypeInto(IDC_FILE_NAME, kSignerName);
  sheet.TypeInto(IDC_PASSWORD, kPassword);
  sheet.TypeInto(IDC_CONFIRMATION, kPassword);
  sheet.Press(WizardSheet::kNext);
  // The file is made between the saving page and this one, so this page gets a longer wait.
  if (!sheet.WaitForPage(IDC_VISIT_US, 30000))
    return Failed("the wizard did not say it saved the file");
  sheet.Press(WizardSheet::kFinish);
  if (wizard.WaitForExit() != 0) return Failed("the wizard did not end with 0");
  // Only the bare name was typed. The wizard adds the folder and the extension, and finding the
  // file at exactly this path checks both.
  signatureFile_ = paths_.install + "\\Gly\\" + kSignerName + ".gly";
  if (!FileExists(signatureFile_)) return Failed(signatureFile_ + " is missing");
  return {};
}

DemoStory::Outcome DemoStory::ViewTheSignatureFile() {
  // The shell hands a file to the program it opens with in quotation marks.
  ChildProcess wizard(ProgramPath{paths_.install + "\\SigWizard.exe"},
                      "\"" + signatureFile_ + "\"");
  if (!wizard.Started()) return Failed("SigWizard.exe did not start");
  // The viewer's password dialog has the same caption and items as the control's chooser, so the
  // control tests' constants serve here as well.
  HWND chooser = wizard.WaitForWindow(control_testing::kChooserCaption, "#32770", 30000);
  if (!chooser) return Failed("the viewer did not ask for the file's password");
  marlin_testing::Click(GetDlgItem(chooser, control_testing::kPasswordEdit));
  marlin_testing::TypeText(kPassword);
  marlin_testing::Click(GetDlgItem(chooser, IDOK));
  HWND view = wizard.WaitForWindow(kViewCaption, "#32770", 20000);
  if (!view) return Failed("the viewer did not show the file");
  Picture(view, "viewer");
  marlin_testing::Click(GetDlgItem(view, IDC_VIEW_CERTIFICATE));
  HWND certificate = wizard.WaitForWindow(kCertificateCaption);
  if (!certificate) return Failed("the viewer's certificate button showed no certificate");
  // Read while the dialog is open but judged only at the end, after both dialogs are closed and
  // the program has ended.
  const std::string subject = CertificateValue(certificate, kSubjectRow);
  marlin_testing::Click(GetDlgItem(certificate, IDOK));
  // The view's OK is clicked only once the certificate dialog is gone and no longer in front of
  // it.
  marlin_testing::WaitUntilGone(certificate);
  marlin_testing::Click(GetDlgItem(view, IDOK));
  if (wizard.WaitForExit() != 0) return Failed("the viewer did not end with 0");
  if (subject != std::string("CN=") + kSignerName)
    return Failed("the certificate names \"" + subject + "\"");
  return {};
}

DemoStory::Outcome DemoStory::PatchTheTemplate() {
  ChildProcess patcher(ProgramPath{paths_.install + "\\normpatch.exe"}, "");
  if (!patcher.Started()) return Failed("normpatch.exe did not start");
  HWND question = patcher.WaitForWindow(kPatcherCaption, "#32770", 20000);
  if (!question) return Failed("the patcher did not ask");
  Picture(question, "template-patcher");
  marlin_testing::Click(GetDlgItem(question, IDYES));
  // Anything more it says is a failure to patch.
  const DWORD start = GetTickCount();
  // Waits in slices of a tenth of a second, so that a message from the patcher is noticed while it
  // waits for an answer and not only as a timeout.
  while (patcher.WaitForExit(100) == ChildProcess::kStillRunning) {
    // The question just answered may still be found for a moment. It is known by its handle, so
    // only a different box with the same caption counts as a message.
    if (HWND box = patcher.WaitForWindow(kPatcherCaption, "#32770", 0)) {
      if (box != question)
        return Failed("the patcher said: " + marlin_testing::MessageBoxText(box));
    }
    if (GetTickCount() - start > 30000) return Failed("the patcher did not end");
  }
  if (patcher.WaitForExit(0) != 0) return Failed("the patcher did not end with 0");
  return {};
}

DemoStory::Outcome DemoStory::OpenTheLetter() {
  std::string why;
  if (!word_.Open(paths_.letter, &why)) return Failed(why);
  const std::wstring text =
      marlin::Get(Object(marlin::Get(word_.Document(), L"Content")).Get(), L"Text").value.AsText();
  // ChangeText later looks for these very words, so a letter without them is refused here, before
  // anything is signed.
  if (text.find(kSignedTerm) == std::wstring::npos)
    return Failed("the letter does not read as written");
  Picture(word_.Window(), "letter-opened");
  return {};
}

DemoStory::Outcome DemoStory::ImportTheSigningMacro() {
  std::string why;
  if (!ImportSigningMacro(word_.Application(), paths_.install, &why)) return Failed(why);

  // The signature goes on the letter's last, empty line: the insertion point goes there with the
  // arrow keys.
  marlin_testing::Click(word_.Window());
  // Thirty presses are ample for a letter of ten paragraphs, and the check below confirms where
  // they led.
  marlin_testing::PressKey(VK_DOWN, 30);
  marlin::ComPtr<IDispatch> selection = Object(marlin::Get(word_.Application(), L"Selection"));
  const long end =
      marlin::Get(Object(marlin::Get(word_.Document(), L"Content")).Get(), L"End").value.AsLong();
  const long at = marlin::Get(selection.Get(), L"Start").value.AsLong(-1);
  // Content ends after the final paragraph mark, and the empty last line is the place just before
  // it: with an End of 300 the insertion point must be at 299.
  if (at != end - 1)
    return Failed("the insertion point is at " + std::to_string(at) + ", not on the last line");

  macrosDialog_ = wordhost_testing::OpenMacrosDialog(word_.Window(),
                                                     wordhost_testing::MacrosInput::kAccelerator);
  if (!macrosDialog_) return Failed("Alt+F8 did not open the Macros dialog");
  const std::vector<std::wstring> macros = wordhost_testing::ListedMacros(macrosDialog_);
  for (size_t i = 0; i < macros.size(); ++i) {
    if (macros[i] != kSigningMacro) continue;
    // The position in the listing is also the row in the dialog's list. The dialog is left open
    // with the macro selected, because StartSigning presses its button.
    wordhost_testing::ClickListItem(macrosDialog_, static_cast<int>(i));
    Picture(macrosDialog_, "macros");
    return {};
  }
  return Failed("SignWithLumeda is not listed");
}

DemoStory::Outcome DemoStory::StartSigning() {
  // Runs the macro that ImportTheSigningMacro selected in the dialog it left open.
  marlin_testing::Click(GetDlgItem(macrosDialog_, IDOK));
  if (!marlin_testing::WaitUntilGone(macrosDialog_, 5000))
    return Failed("the Macros dialog stayed");
  // A process of 0 accepts a window of any program, so the step need not know which one shows the
  // dialog.
  HWND welcome = marlin_testing::WaitForWindowOf(0, kWelcomeCaption, "#32770", 15000);
  if (!welcome) return Failed("no welcome dialog");
  Picture(welcome, "welcome");
  marlin_testing::Click(GetDlgItem(welcome, IDOK));  // "Sign Now"
  if (!marlin_testing::WaitUntilGone(welcome, 5000)) return Failed("the welcome dialog stayed");
  return {};
}

DemoStory::Outcome DemoStory::ChooseTheSignatureFile() {
  using control_testing::kChooserCaption;
  using control_testing::kErrorCaption;
  using control_testing::kWarningCaption;
  // A user's first control introduces itself before it asks for the signature file.
  std::string caption;
  HWND window = FirstOf({kAboutCaption, kChooserCaption}, 20000, &caption);
  if (window && caption == kAboutCaption) {
    marlin_testing::Click(GetDlgItem(window, IDOK));
    marlin_testing::WaitUntilGone(window, 5000);
    // The chooser gets its own twenty seconds, counted from the moment the introduction was
    // closed.
    window = FirstOf({kChooserCaption}, 20000, &caption);
  }
  if (!window) return Failed("the control did not ask for the signature file");
  HWND fileName = GetDlgItem(window, control_testing::kFileNameEdit);
  // The dialog may already name the right file. Otherwise the old text is cleared first, so that
  // the typed path does not mix with it.
  if (marlin_testing::ItemText(window, control_testing::kFileNameEdit) != signatureFile_) {
    marlin_testing::ClearEdit(fileName);
    marlin_testing::TypeText(signatureFile_);
  }
  marlin_testing::Click(GetDlgItem(window, control_testing::kPasswordEdit));
  marlin_testing::TypeText(kPassword);
  Picture(window, "signature-file");
  marlin_testing::Click(GetDlgItem(window, IDOK));
  // A dialog that stays usually has a message box to explain it. One look without waiting is
  // enough, since twenty seconds have already passed.
  if (!marlin_testing::WaitUntilGone(window, 20000)) {
    if (HWND box = FirstOf({kErrorCaption, kWarningCaption}, 0, &caption))
      return Failed(caption + ": " + marlin_testing::MessageBoxText(box));
    return Failed("the signing dialog stayed");
  }
  return {};
}

DemoStory::Outcome DemoStory::SeeTheSignedLetter() {
  HWND control = word_.ControlWindow(15000);
  if (!control) return Failed("no signing control in the letter");
  std::string caption;
  // Gives the macro and the control half a second to report an error, whose text says more than a
  // wrong face would.
  if (HWND box = FirstOf({kMacroCaption, control_testing::kErrorCaption}, 500, &caption))
    return Failed(caption + ": " + marlin_testing::MessageBoxText(box));
  marlin_testing::PixelGrid shown;
  const Face face = marlin_testing::ShownFace(control, Face::kVerified, &shown);
  // Taken before the face is judged, so the step has this picture whether it passes or fails.
  Picture(word_.Window(), "signed");
  if (face != Face::kVerified)
    return Failed(std::string("the control shows ") + FaceName(face) + " (" + Describe(shown) +
                  ")");
  return {};
}

DemoStory::Outcome DemoStory::ReopenAndExpect(Face expected) {
  std::string why;
  // The order matters: the change must be in the file before the letter is closed, and the letter
  // must be read from the file again. The first call that fails stops the chain and leaves its
  // reason in `why`.
  if (!word_.Save(&why) || !word_.Close(&why) || !word_.Open(paths_.letter, &why))
    return Failed(why);
  marlin_testing::PixelGrid shown;
  Face face = Face::kOther;
  // The safe picture is expected where no control runs, so a control window that appears within
  // two seconds is itself the failure.
  if (expected == Face::kSafe) {
    // Nothing can run the control: the stand-in draws the picture the control left in the
    // document, where the control's window was.
    if (word_.ControlWindow(2000)) return Failed("the control ran although it is not registered");
    // There is no window to ask, so the place on the screen stored by the last reopening with a
    // running control is examined. One of the other steps must therefore have come before.
    face = marlin_testing::ShownFace(controlPlace_, expected, &shown);
  } else {
    HWND control = word_.ControlWindow(15000);
    if (!control) return Failed("the control did not start as the letter opened");
    // Screen coordinates, kept for the step in which the control has no window of its own.
    GetWindowRect(control, &controlPlace_);
    face = marlin_testing::ShownFace(control, expected, &shown);
  }
  if (face != expected)
    return Failed(std::string("the control shows ") + FaceName(face) + " (" + Describe(shown) +
                  ")");
  return {};
}

DemoStory::Outcome DemoStory::ChangeText(const wchar_t* from, const wchar_t* to) {
  const std::wstring text =
      marlin::Get(Object(marlin::Get(word_.Document(), L"Content")).Get(), L"Text").value.AsText();
  // The index in the text serves as the position in the document. "within 30 days" has 14
  // characters, so found at 200 it is replaced through Range(200, 214). The replacement is equally
  // long, so nothing behind it moves.
  const size_t at = text.find(from);
  if (at == std::wstring::npos) return Failed("\"" + Narrow(from) + "\" is not in the letter");
  marlin::ComPtr<IDispatch> range =
      Object(marlin::Call(word_.Document(), L"Range",
                          {marlin::Variant(static_cast<long>(at)),
                           marlin::Variant(static_cast<long>(at + wcslen(from)))}));
  if (!marlin::Put(range.Get(), L"Text", marlin::Variant(to)).Ok())
    return Failed("the edit failed");
  return {};
}

DemoStory::Outcome DemoStory::ReopenUnchanged() {
  Outcome outcome = ReopenAndExpect(Face::kVerified);
  // Taken on success and failure alike. After a failure the picture of the whole screen is there
  // too, and the step's line names this later one if it was saved.
  Picture(word_.Window(), "reopened-valid");
  return outcome;
}

DemoStory::Outcome DemoStory::ReopenWithAChangedWord() {
  // Only the text is edited and nothing is signed again, so the control has to notice the
  // difference by itself when the letter opens.
  Outcome outcome = ChangeText(kSignedTerm, kForgedTerm);
  if (outcome.empty()) outcome = ReopenAndExpect(Face::kInvalid);
  Picture(word_.Window(), "changed-invalid");
  return outcome;
}

HWND DemoStory::OpenSignatureInfo(std::string* why) {
  HWND control = word_.ControlWindow(15000);
  if (!control) {
    *why = "the signing control is not active";
    return nullptr;
  }
  if (!marlin_testing::RightClickForMenu(control)) {
    *why = "the right click opened no menu";
    return nullptr;
  }
  // The second entry is Signature Info.
  marlin_testing::PressKey(VK_DOWN, 2);
  // The menu closes with the Return key, so its picture has to come first.
  Picture(word_.Window(), "menu");
  marlin_testing::PressKey(VK_RETURN);
  // The dialog is looked for in the process that owns the control's window, so one of the same
  // caption in another program is not taken for it.
  HWND info = marlin_testing::WaitForWindowOf(marlin_testing::ProcessOfWindow(control),
                                              kInfoCaption, "#32770", 10000);
  if (!info) *why = "Signature Info showed no dialog";
  return info;
}

DemoStory::Outcome DemoStory::ShowTheSignatureInfo() {
  std::string why;
  HWND info = OpenSignatureInfo(&why);
  if (!info) return Failed(why);
  // The values are copied first and judged after both dialogs are closed, so a wrong value does
  // not leave a dialog in the way when Run closes the letter.
  const std::string signer = marlin_testing::ItemText(info, kSignerItem);
  const std::string date = marlin_testing::ItemText(info, kDateItem);
  const std::string status = marlin_testing::ItemText(info, kStatusItem);
  Picture(info, "signature-info");
  marlin_testing::Click(GetDlgItem(info, kCertificateButton));
  HWND certificate =
      marlin_testing::WaitForWindowOf(marlin_testing::ProcessOfWindow(info), kCertificateCaption);
  // Without a certificate dialog the subject stays empty and the step goes on to close the
  // information dialog. The missing certificate is reported further down.
  const std::string subject = certificate ? CertificateValue(certificate, kSubjectRow) : "";
  if (certificate) {
    marlin_testing::Click(GetDlgItem(certificate, IDOK));
    marlin_testing::WaitUntilGone(certificate);
  }
  marlin_testing::Click(GetDlgItem(info, IDOK));
  marlin_testing::WaitUntilGone(info);
  if (status != "This document is authentic.") return Failed("the dialog says \"" + status + "\"");
  if (signer != kSignerName) return Failed("the dialog names \"" + signer + "\"");
  // The date differs from run to run, so it is enough that the dialog knows one.
  if (date == "Unknown") return Failed("the dialog knows no signing date");
  if (!certificate) return Failed("the certificate button showed no certificate");
  if (subject != std::string("CN=") + kSignerName)
    return Failed("the certificate names \"" + subject + "\"");
  return {};
}

DemoStory::Outcome DemoStory::ShowTheModifiedInfo() {
  std::string why;
  HWND info = OpenSignatureInfo(&why);
  if (!info) return Failed(why);
  const std::string status = marlin_testing::ItemText(info, kStatusItem);
  // The button's state, like the status text, has to be read before the dialog is closed.
  const bool certificateOffered = IsWindowEnabled(GetDlgItem(info, kCertificateButton)) != FALSE;
  Picture(info, "signature-info-modified");
  marlin_testing::Click(GetDlgItem(info, IDOK));
  marlin_testing::WaitUntilGone(info);
  if (status != "This document was modified since it was signed.")
    return Failed("the dialog says \"" + status + "\"");
  if (certificateOffered) return Failed("the certificate of a broken signature is offered");
  return {};
}

DemoStory::Outcome DemoStory::ReopenChangedBack() {
  // Must give back exactly the words that were signed, because the valid face is expected again
  // without a new signature.
  Outcome outcome = ChangeText(kForgedTerm, kSignedTerm);
  if (outcome.empty()) outcome = ReopenAndExpect(Face::kVerified);
  Picture(word_.Window(), "changed-back-valid");
  return outcome;
}

DemoStory::Outcome DemoStory::ReopenWithoutTheControl() {
  // Out of the user's classes, where the installer put it, and out of the machine's, where an
  // administrator's install (or the demo under Wine) puts it.
  const std::string control = "\"" + paths_.install + "\\MARLIN.ocx\"";
  // With /n and /i:user, regsvr32 calls the control's DllInstall with "user" and leaves
  // DllUnregisterServer alone; the second run, without them, calls DllUnregisterServer. Both must
  // end with 0.
  for (const char* scope : {"/n /i:user ", ""}) {
    ChildProcess unregister(SystemProgram("regsvr32.exe"), std::string("/s /u ") + scope + control);
    if (unregister.WaitForExit() != 0)
      return Failed(std::string("regsvr32 /u ") + scope + "did not end with 0");
  }
  // The letter is still open with its running control at this point. The missing registration
  // shows only when the letter is closed and opened again.
  Outcome outcome = ReopenAndExpect(Face::kSafe);
  Picture(word_.Window(), "unregistered-safe");
  return outcome;
}

}  // namespace demo
