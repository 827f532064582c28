// The wizard's command line: a signature file to view, an input file to start from, or switches.
//
//   SigWizard                      the wizard from its welcome page
//   SigWizard <name>.gly           the viewer on that signature file
//   SigWizard <name>.pps|.glyi     the wizard at its signature input page, on that input file
//   SigWizard -h                   accepted and ignored
//   SigWizard -d "PalmPilot"       start from the signature a handheld delivered, or at the page
//   SigWizard -d "WinCE"           that installs the handheld's signature application
//
// A file name outside quotation marks ends at the first '-' or '/', which separate switches.
#pragma once

#include <string>

namespace wizard {

struct WizardData;

enum class Handheld { kPalm, kWinCE };

// What the command line needs from the rest of the wizard.
class StartServices {
 public:
  virtual ~StartServices() = default;
  // The handheld's signature application is installed on this machine.
  virtual bool HandheldApplicationInstalled(Handheld device) = 0;
  // Looks for a point file the handheld delivered; found: its path is in data.deviceFilePath.
  virtual bool FindDeliveredSignature(Handheld device, WizardData& data) = 0;
  // Loads a point file or an intermediate signature file as the input page's capture source.
  virtual bool LoadInputFile(const char* path, WizardData& data) = 0;
  // Shows the signature file viewer; its result is the program's exit code.
  virtual int RunViewer(const char* path) = 0;
};

// Page indexes the sheet can start at.
enum StartPage {
  kWelcomePage = 0,
  kPalmInstallPage = 2,
  kWinCEInstallPage = 5,
  kSignatureInputPage = 9,
};

struct StartChoice {
  bool runWizard = true;  // false: the program ends with exitCode
  int exitCode = 0;
  int startPage = kWelcomePage;
  unsigned messageId = 0;  // a warning to show before ending, 0 for none
};

// Command lines are parsed from a buffer of this size; longer ones are cut.
constexpr size_t kCommandLineSize = 512;

// Works through the command line (the text after the program name) as the user meant it, calling
// the services where it names a device or a file.
StartChoice ProcessCommandLine(const char* text, WizardData& data, StartServices& services);

// The path of the signature file made from an input file: everything from the last '.' replaced
// by ".gly", or ".gly" appended when the name has no '.'.
std::string SignatureFileFor(const std::string& inputPath);

}  // namespace wizard
