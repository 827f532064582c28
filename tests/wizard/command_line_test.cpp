// The wizard's command line: which page it starts at, which program branch runs, and its exit
// codes, with the handheld, input-file and viewer services answered by a fake.
#include "CommandLine.h"
#include "Resource.h"
#include "WizardData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wizard::Handheld;
using wizard::StartChoice;

class FakeServices : public wizard::StartServices {
 public:
  bool palmInstalled = false;
  bool winCEInstalled = false;
  std::string delivered;  // the point file a handheld left, empty for none
  bool loadSucceeds = true;
  int viewerResult = 0;
  std::vector<std::string> calls;

  bool HandheldApplicationInstalled(Handheld device) override {
    calls.push_back(device == Handheld::kPalm ? "installed?Palm" : "installed?WinCE");
    return device == Handheld::kPalm ? palmInstalled : winCEInstalled;
  }
  bool FindDeliveredSignature(Handheld, wizard::WizardData& data) override {
    calls.push_back("find");
    if (delivered.empty()) return false;
    wizard::CopyText(data.deviceFilePath, delivered.c_str());
    return true;
  }
  bool LoadInputFile(const char* path, wizard::WizardData&) override {
    calls.push_back(std::string("load:") + path);
    return loadSucceeds;
  }
  int RunViewer(const char* path) override {
    calls.push_back(std::string("view:") + path);
    return viewerResult;
  }
};

struct Case {
  const char* line;
  bool runs;
  int exitCode;
  int startPage;
  unsigned message;
  std::vector<std::string> calls;
  const char* signatureFile;  // the preset path of the signature file, for input files
};

void Check(const Case& c, FakeServices& services) {
  wizard::WizardData data;
  const StartChoice choice = wizard::ProcessCommandLine(c.line, data, services);
  EXPECT_EQ(choice.runWizard, c.runs) << c.line;
  if (c.runs) {
    EXPECT_EQ(choice.startPage, c.startPage) << c.line;
  } else {
    EXPECT_EQ(choice.exitCode, c.exitCode) << c.line;
  }
  EXPECT_EQ(choice.messageId, c.message) << c.line;
  EXPECT_EQ(services.calls, c.calls) << c.line;
  EXPECT_STREQ(data.signatureFilePath, c.signatureFile) << c.line;
}

TEST(CommandLine, SwitchesWithoutHandheldSoftware) {
  const Case cases[] = {
      {"", true, 0, wizard::kWelcomePage, 0, {}, ""},
      {"-h", true, 0, wizard::kWelcomePage, 0, {}, ""},
      {"/H", true, 0, wizard::kWelcomePage, 0, {}, ""},
      {"-x", false, -1, 0, 0, {}, ""},
      {"-h -x", false, -1, 0, 0, {}, ""},
      {"- h", false, -1, 0, 0, {}, ""},  // the letter must follow the dash
      {"-d PalmPilot", true, 0, wizard::kWelcomePage, 0, {}, ""},  // quotation marks required
      {"-d \"palmpilot\"", true, 0, wizard::kWelcomePage, 0, {}, ""},
      {"-d \"PalmPilot\" ", true, 0, wizard::kWelcomePage, 0, {}, ""},  // the value ends the line
      {"-d \"PalmPilot\"", true, 0, wizard::kPalmInstallPage, 0, {"installed?Palm"}, ""},
      {"/D \"WinCE\"", true, 0, wizard::kWinCEInstallPage, 0, {"installed?WinCE"}, ""},
      // Parsing goes on after a device switch; the last one decides the start page.
      {"-d \"WinCE\"-d \"PalmPilot\"",
       true,
       0,
       wizard::kPalmInstallPage,
       0,
       {"installed?WinCE", "installed?Palm"},
       ""},
      {"-d \"WinCE\"-x", false, -1, 0, 0, {"installed?WinCE"}, ""},
  };
  for (const Case& c : cases) {
    FakeServices services;
    Check(c, services);
  }
}

TEST(CommandLine, DeliveredHandheldSignatures) {
  const Case cases[] = {
      {"-d \"PalmPilot\"",
       false,
       -1,
       0,
       IDS_NO_DELIVERED_SIGNATURE,
       {"installed?Palm", "find"},
       ""},
      {"-d \"WinCE\"",
       true,
       0,
       wizard::kSignatureInputPage,
       0,
       {"installed?WinCE", "find", "load:C:\\L\\GLYi\\s1.pps"},
       "C:\\L\\GLYi\\s1.gly"},
  };
  FakeServices none;
  none.palmInstalled = true;
  Check(cases[0], none);

  FakeServices found;
  found.winCEInstalled = true;
  found.delivered = "C:\\L\\GLYi\\s1.pps";
  Check(cases[1], found);

  found.calls.clear();
  found.loadSucceeds = false;
  Check({"-d \"WinCE\"",
         false,
         -1,
         0,
         IDS_OPEN_FILE_FAILED,
         {"installed?WinCE", "find", "load:C:\\L\\GLYi\\s1.pps"},
         ""},
        found);
}

TEST(CommandLine, FileNames) {
  const Case cases[] = {
      {"C:\\Sigs\\jane.gly", false, 7, 0, 0, {"view:C:\\Sigs\\jane.gly"}, ""},
      // A name in quotation marks, as the shell hands a file over, is taken whole without them,
      // switch characters in folder names included.
      {"\"C:\\My Sigs\\jane.gly\"", false, 7, 0, 0, {"view:C:\\My Sigs\\jane.gly"}, ""},
      {"\"C:\\Jean-Paul\\2026/12\\jp.gly\" -h",
       false,
       7,
       0,
       0,
       {"view:C:\\Jean-Paul\\2026/12\\jp.gly"},
       ""},
      {"\"C:\\in\\my-sig.pps\"",
       true,
       0,
       wizard::kSignatureInputPage,
       0,
       {"load:C:\\in\\my-sig.pps"},
       "C:\\in\\my-sig.gly"},
      // The tests are case-sensitive: an upper-case extension is no known file at all.
      {"JANE.GLY", false, -1, 0, IDS_OPEN_FILE_FAILED, {}, ""},
      {"C:\\in\\sig.pps",
       true,
       0,
       wizard::kSignatureInputPage,
       0,
       {"load:C:\\in\\sig.pps"},
       "C:\\in\\sig.gly"},
      {"C:\\in\\my.sig.glyi",
       true,
       0,
       wizard::kSignatureInputPage,
       0,
       {"load:C:\\in\\my.sig.glyi"},
       "C:\\in\\my.sig.gly"},
      {"notes.txt", false, -1, 0, IDS_OPEN_FILE_FAILED, {}, ""},
      // Without quotation marks a '-' ends the name: only "C:\in\my" is tried.
      {"C:\\in\\my-sig.pps", false, -1, 0, IDS_OPEN_FILE_FAILED, {}, ""},
  };
  for (const Case& c : cases) {
    FakeServices services;
    services.viewerResult = 7;
    Check(c, services);
  }
  FakeServices failing;
  failing.loadSucceeds = false;
  Check({"C:\\in\\sig.pps", false, -1, 0, IDS_OPEN_FILE_FAILED, {"load:C:\\in\\sig.pps"}, ""},
        failing);
}

TEST(CommandLine, LongLinesAreCutToTheBuffer) {
  // 600 characters: only the first 511 are parsed, so the switch at the end is never seen.
  const std::string line = "-h" + std::string(520, ' ') + "-x" + std::string(76, ' ');
  FakeServices services;
  Check({line.c_str(), true, 0, wizard::kWelcomePage, 0, {}, ""}, services);
  const std::string seen = "-h" + std::string(505, ' ') + "-x";
  Check({seen.c_str(), false, -1, 0, 0, {}, ""}, services);
}

TEST(CommandLine, SignatureFileForAnInputFile) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {{"C:\\a\\b.pps", "C:\\a\\b.gly"},
               {"C:\\a\\b.c.glyi", "C:\\a\\b.c.gly"},
               {"C:\\a\\noext", "C:\\a\\noext.gly"},
               {"", ".gly"}};
  for (const auto& c : cases) EXPECT_EQ(wizard::SignatureFileFor(c.input), c.expected) << c.input;
}

}  // namespace
