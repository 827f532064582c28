// SigWizard.exe walked as a user walks it, in real windows with real mouse and keyboard input:
// the signature drawn with the mouse, the name and passwords typed, the file saved and opened
// again with the toolkit.
#include "GuiDriver.h"
#include "RecordingBrowser.h"
#include "Resource.h"
#include "ScopedUserKey.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "VectorImage.h"
#include "WizardDriver.h"
#include "wizard_walk.h"

#include <MarlinTk.h>
#include <VekComponents.h>
#include <WintabPlugin.h>
#include <marlin/ComPtr.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace wizard_walk;

TEST_F(WizardWalk, CreatesASignatureFileFromMouseInput) {
  const ULONGLONG before = NowSeconds();
  ChildProcess wizard("SigWizard.exe", "");
  ASSERT_TRUE(wizard.Started());
  const WizardSheet sheet = Sheet(wizard);
  HWND input = ToInputPage(sheet);
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(input, IDC_CLEAR)));
  EXPECT_EQ(marlin_testing::ItemText(input, IDC_SIGNATURE_LABEL), "Enter your signature:");
  EXPECT_EQ(marlin_testing::ItemText(input, IDC_USER_NAME), "Jane Doe");
  EXPECT_FALSE(IsWindowEnabled(sheet.Button(WizardSheet::kBack)));

  const Stroke first = Zigzag(20, 20), second = {{40, 90}, {90, 95}, {150, 92}};
  sheet.DrawStroke(first);
  sheet.DrawStroke(second);
  HWND saving = ToSavingPage(sheet, "Jane Q. Doe");
  ASSERT_NE(saving, nullptr);
  // The proposed name comes from the user name known at start-up.
  EXPECT_EQ(marlin_testing::ItemText(saving, IDC_FILE_NAME), "Jane Doe.gly");
  FillSavingPage(sheet, "my.sig.file", "s3cret", "s3cret");
  sheet.Press(WizardSheet::kNext);

  HWND success = sheet.WaitForPage(IDC_VISIT_US, 30000);
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(marlin_testing::ItemText(success, IDC_TITLE),
            "You have successfully created your Lumeda electronic signature.");
  EXPECT_EQ(marlin_testing::WindowText(sheet.Button(WizardSheet::kFinish)), "OK");
  EXPECT_FALSE(IsWindowEnabled(sheet.Button(WizardSheet::kCancel)));
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
  const ULONGLONG after = NowSeconds();

  const std::string path = SignatureFile("my.sig.gly");
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), path);
  EXPECT_EQ(settings_.Get("GLYPath"), "");

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile file;
    EXPECT_NE(file.Open(path.c_str(), "wrong", ""), MTK_OK) << "the password protects the file";
    VekGLYFile reopened;
    ASSERT_EQ(reopened.Open(path.c_str(), "s3cret", ""), MTK_OK);
    char name[250] = {};
    ASSERT_EQ(reopened.GetUserNameA(name, sizeof name), MTK_OK);
    EXPECT_STREQ(name, "Jane Q. Doe");

    marlin::ComPtr<IVekVecImage> image;
    ASSERT_EQ(reopened.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
    EXPECT_SAME_POINTS(marlin_testing::ImagePoints(image.Get()), Recorded({first, second}))
        << "the image holds the drawn points";

    char subject[256] = {};
    ASSERT_EQ(reopened.m_pDigId->GetCertSubject(subject, sizeof subject), MTK_OK);
    EXPECT_STREQ(subject, "CN=Jane Q. Doe");
    SYSTEMTIME notBefore, notAfter;
    ASSERT_EQ(reopened.m_pDigId->GetCertValidityPeriod(&notBefore, &notAfter), MTK_OK);
    EXPECT_GE(Seconds(notBefore), before);
    EXPECT_LE(Seconds(notBefore), after);
    EXPECT_EQ(Seconds(notAfter) - Seconds(notBefore), 157766400u);
  }
  CoUninitialize();
}

TEST_F(WizardWalk, AnEmptyNameIsRefusedAndTheCaptureGoesOn) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToInputPage(sheet), nullptr);
  const Stroke first = Zigzag(10, 10), second = {{60, 80}, {120, 85}};
  sheet.DrawStroke(first);
  // A name of spaces is no name either.
  for (const char* blank : {"", "   "}) {
    sheet.TypeInto(IDC_USER_NAME, blank);
    sheet.Press(WizardSheet::kNext);
    EXPECT_EQ(Answer(wizard, kWarning), "The user name specified is invalid.")
        << '"' << blank << '"';
    ASSERT_NE(sheet.WaitForPage(IDC_CAPTURE_FRAME), nullptr) << "the page stays";
  }

  sheet.DrawStroke(second);
  ASSERT_NE(ToSavingPage(sheet, "Jane Doe"), nullptr);
  FillSavingPage(sheet, "jane", "pw", "pw");
  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_VISIT_US, 30000), nullptr);
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile file;
    ASSERT_EQ(file.Open(SignatureFile("jane.gly").c_str(), "pw", ""), MTK_OK);
    marlin::ComPtr<IVekVecImage> image;
    ASSERT_EQ(file.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
    EXPECT_SAME_POINTS(marlin_testing::ImagePoints(image.Get()), Recorded({first, second}))
        << "the stroke drawn before the refusal is kept";
  }
  CoUninitialize();
}

TEST_F(WizardWalk, SavingPageRefusesWhatCannotBeSaved) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToInputPage(sheet), nullptr);
  sheet.DrawStroke(Zigzag(10, 10));
  HWND saving = ToSavingPage(sheet, "Jane Doe");
  ASSERT_NE(saving, nullptr);
  EXPECT_FALSE(IsWindowEnabled(sheet.Button(WizardSheet::kNext)))
      << "Next waits for both passwords";

  // Passwords that differ: nothing is written.
  FillSavingPage(sheet, "jane", "one", "two");
  EXPECT_TRUE(IsWindowEnabled(sheet.Button(WizardSheet::kNext)));
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "The supplied passwords don't match.");
  EXPECT_FALSE(Exists(SignatureFile("jane.gly")));

  // No file name.
  sheet.TypeInto(IDC_FILE_NAME, "");
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "The filename specified is invalid.");

  // An existing file and Enter, which answers the question with its default, No: the file stays
  // as it was.
  CreateDirectoryA((install_.Path() + "\\Gly").c_str(), nullptr);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  ASSERT_TRUE(marlin_testing::WriteFileBytes(SignatureFile("jane.gly"), old));
  FillSavingPage(sheet, "jane.gly", "same", "same");
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning, kEnter), "The file " + SignatureFile("jane.gly") +
                                                  " already exists.\nDo you want to replace it?");
  EXPECT_EQ(marlin_testing::ReadFileBytes(SignatureFile("jane.gly")), old);
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), "<missing>");
  ASSERT_NE(sheet.WaitForPage(IDC_FILE_NAME), nullptr);
  EXPECT_TRUE(FocusComesTo(GetDlgItem(saving, IDC_FILE_NAME)));

  // Yes replaces it.
  sheet.Press(WizardSheet::kNext);
  Answer(wizard, kWarning, IDYES);
  ASSERT_NE(sheet.WaitForPage(IDC_VISIT_US, 30000), nullptr);
  EXPECT_NE(marlin_testing::ReadFileBytes(SignatureFile("jane.gly")), old);
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), SignatureFile("jane.gly"));
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

// Names that would put the file outside the "Gly" folder, or that Windows refuses or changes, are
// refused with message 20 before a key is made (a save that fails says something else), and
// nothing is saved.
TEST_F(WizardWalk, FileNamesThatAreNotPlainNamesAreRefused) {
  const char* const refused[] = {"..\\..\\x", "a<b", "c:x",      "a/b",  "x|y",
                                 "CON",       "aux", "lpt1.sig", ".gly", "jane."};
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToInputPage(sheet), nullptr);
  sheet.DrawStroke(Zigzag(10, 10));
  HWND saving = ToSavingPage(sheet, "Jane Doe");
  ASSERT_NE(saving, nullptr);
  FillSavingPage(sheet, refused[0], "pw", "pw");
  for (const char* name : refused) {
    sheet.TypeInto(IDC_FILE_NAME, name);
    sheet.Press(WizardSheet::kNext);
    ASSERT_EQ(Answer(wizard, kWarning), "The filename specified is invalid.") << name;
    EXPECT_TRUE(FocusComesTo(GetDlgItem(saving, IDC_FILE_NAME))) << name;
    EXPECT_EQ(Saved(), "") << name;
  }

  // An ordinary name with dots still loses only its last part.
  sheet.TypeInto(IDC_FILE_NAME, "my.sig.file");
  sheet.Press(WizardSheet::kNext);
  Finish(wizard, sheet);
  EXPECT_EQ(Saved(), "Gly\\my.sig.gly DefaultGLYFile GLYPath ");
}

// Next with nothing in the signature box, or with what was drawn cleared away, keeps the page and
// the capture; what is drawn afterwards is the signature saved.
TEST_F(WizardWalk, AnEmptySignatureIsRefusedAndTheCaptureGoesOn) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND input = ToInputPage(sheet);
  ASSERT_NE(input, nullptr);
  for (bool drawAndClear : {false, true}) {
    if (drawAndClear) {
      sheet.DrawStroke(Zigzag(10, 10));
      marlin_testing::Click(GetDlgItem(input, IDC_CLEAR));
    }
    sheet.Press(WizardSheet::kNext);
    EXPECT_EQ(Answer(wizard, kWarning), "Please sign in the box before continuing.")
        << (drawAndClear ? "drawn and cleared" : "nothing drawn");
    ASSERT_NE(sheet.WaitForPage(IDC_CAPTURE_FRAME), nullptr) << "the page stays";
    EXPECT_EQ(Saved(), "");
  }

  const Stroke stroke = Zigzag(30, 20);
  sheet.DrawStroke(stroke);
  ASSERT_NE(ToSavingPage(sheet, "Jane Doe"), nullptr);
  FillSavingPage(sheet, "jane", "pw", "pw");
  sheet.Press(WizardSheet::kNext);
  Finish(wizard, sheet);

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile file;
    ASSERT_EQ(file.Open(SignatureFile("jane.gly").c_str(), "pw", ""), MTK_OK);
    marlin::ComPtr<IVekVecImage> image;
    ASSERT_EQ(file.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
    EXPECT_SAME_POINTS(marlin_testing::ImagePoints(image.Get()), Recorded({stroke}));
  }
  CoUninitialize();
}

// The name and file-name boxes take no more than is stored, so nothing typed is cut off unseen:
// the file holds the name the box showed, and a file name too long for the folder is refused.
TEST_F(WizardWalk, TheBoxesTakeNoMoreThanIsStored) {
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  const std::string kept = typed.substr(0, 249);

  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND input = ToInputPage(sheet);
  ASSERT_NE(input, nullptr);
  sheet.DrawStroke(Zigzag(10, 10));
  sheet.TypeInto(IDC_USER_NAME, typed);
  EXPECT_EQ(marlin_testing::ItemText(input, IDC_USER_NAME), kept);
  sheet.Press(WizardSheet::kNext);
  HWND saving = sheet.WaitForPage(IDC_FILE_NAME);
  ASSERT_NE(saving, nullptr);

  FillSavingPage(sheet, typed, "pw", "pw");
  EXPECT_EQ(marlin_testing::ItemText(saving, IDC_FILE_NAME), kept);
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "The filename specified is invalid.");
  EXPECT_EQ(Saved(), "");

  sheet.TypeInto(IDC_FILE_NAME, "long");
  sheet.Press(WizardSheet::kNext);
  Finish(wizard, sheet);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile file;
    ASSERT_EQ(file.Open(SignatureFile("long.gly").c_str(), "pw", ""), MTK_OK);
    char name[250] = {};
    ASSERT_EQ(file.GetUserNameA(name, sizeof name), MTK_OK);
    EXPECT_EQ(name, kept);
  }
  CoUninitialize();
}

// An empty password stays possible, but only on a Yes to the question whose default is No.
TEST_F(WizardWalk, AnEmptyPasswordIsSavedOnlyOnTheUsersWord) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToInputPage(sheet), nullptr);
  sheet.DrawStroke(Zigzag(10, 10));
  HWND saving = ToSavingPage(sheet, "Jane Doe");
  ASSERT_NE(saving, nullptr);
  // Typed and taken away again, so that the boxes have changed and Next is offered.
  FillSavingPage(sheet, "open", "x", "x");
  sheet.TypeInto(IDC_PASSWORD, "");
  sheet.TypeInto(IDC_CONFIRMATION, "");

  const std::string question =
      "You have not supplied a password.  Without a password, anyone who gets your signature file "
      "can sign with your name.\nDo you want to save it without a password?";
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning, kEnter), question);
  EXPECT_TRUE(FocusComesTo(GetDlgItem(saving, IDC_PASSWORD)));
  EXPECT_EQ(Saved(), "");

  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning, IDYES), question);
  Finish(wizard, sheet);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile file;
    EXPECT_EQ(file.Open(SignatureFile("open.gly").c_str(), "", ""), MTK_OK);
  }
  CoUninitialize();
}

// The welcome page, and the success page that follows the interior pages, are white to their
// right and bottom edges.
TEST_F(WizardWalk, ExteriorPagesAreWhiteToTheirEdges) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND welcome = sheet.WaitForPage(IDC_TITLE);
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(OffWhiteEdgePixel(welcome), "") << "welcome page";

  HWND success = ToSuccessPage(sheet);
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(OffWhiteEdgePixel(success), "") << "success page";
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(WizardWalk, WithoutTheSettingsKeyNothingIsSaved) {
  marlin_testing::ScopedUserKey noSettings(marlin::kSettingsKeyPath);
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToInputPage(sheet), nullptr);
  sheet.DrawStroke(Zigzag(10, 10));
  ASSERT_NE(ToSavingPage(sheet, "Jane Doe"), nullptr);
  FillSavingPage(sheet, "jane", "pw", "pw");
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "An error occurred while saving the file.");
  ASSERT_NE(sheet.WaitForPage(IDC_FILE_NAME), nullptr) << "the page stays";
  EXPECT_TRUE(install_.Files().empty());
  EXPECT_FALSE(Exists("\\Gly\\jane.gly"));
  EXPECT_EQ(settings_.Get("DefaultGLYFile"), "<missing>") << "the key is not created";

  sheet.Press(WizardSheet::kCancel);
  EXPECT_EQ(Answer(wizard, kInfo, IDYES),
            "You haven't finished the creation of your Lumeda signature. \n Are you sure that you "
            "want to quit?");
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(WizardWalk, CancelAsksOnInteriorPagesOnly) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(sheet.WaitForPage(IDC_TITLE), nullptr);
  sheet.Press(WizardSheet::kNext);
  ASSERT_NE(sheet.WaitForPage(IDC_DEVICE_LIST), nullptr);
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDNO);
  EXPECT_NE(sheet.WaitForPage(IDC_DEVICE_LIST), nullptr) << "No keeps the page";
  EXPECT_EQ(wizard.WaitForExit(300), ChildProcess::kStillRunning);

  sheet.Press(WizardSheet::kBack);
  ASSERT_NE(sheet.WaitForPage(IDC_TITLE), nullptr);
  sheet.Press(WizardSheet::kCancel);
  EXPECT_EQ(wizard.WaitForExit(10000), 0) << "the welcome page closes without asking";
}

TEST_F(WizardWalk, OnlyOneWizardRuns) {
  ChildProcess first("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(first);
  ASSERT_NE(sheet.WaitForPage(IDC_TITLE), nullptr);

  ChildProcess second("SigWizard.exe", "");
  EXPECT_EQ(Answer(second, kInfo),
            "Only one instance of the Wizard can run.  Close the active session before starting a "
            "new session.");
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(IsWindowVisible(sheet.Get())) << "the first wizard is unaffected";
  sheet.Press(WizardSheet::kCancel);
  EXPECT_EQ(first.WaitForExit(), 0);
}

// "Visit us..." on the success page starts the user's web browser on the vendor's site.
TEST_F(WizardWalk, VisitUsOpensTheWebSiteInTheBrowser) {
  const marlin_testing::ScopedTempDir logs;
  const marlin_testing::ScopedRecordingBrowser browser(logs.File("browser.txt"));
  ASSERT_TRUE(browser.Registered());
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND success = ToSuccessPage(sheet);
  ASSERT_NE(success, nullptr);
  marlin_testing::Click(GetDlgItem(success, IDC_VISIT_US));
  const std::vector<std::string> starts = browser.Starts(1);
  ASSERT_EQ(starts.size(), 1u) << "the browser was started once";
  EXPECT_TRUE(marlin_testing::EndsWith(starts[0], "https://www.lumeda.example/")) << starts[0];
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(WizardWalk, CommandLines) {
  // Lines that end the program before any page shows, with their message (empty: none).
  const struct {
    const char* arguments;
    long long exitCode;
    const char* message;
  } ending[] = {
      {"-x", -1, ""},
      {"/h -q", -1, ""},
      {"C:\\nowhere\\sig.pps", -1, "Fail to open the signature file."},
      {"C:\\nowhere\\SIG.GLY", -1, "Fail to open the signature file."},
  };
  for (const auto& c : ending) {
    ChildProcess wizard("SigWizard.exe", c.arguments);
    if (c.message[0]) {
      EXPECT_EQ(Answer(wizard, kWarning), c.message) << c.arguments;
    }
    EXPECT_EQ(wizard.WaitForExit(), c.exitCode) << c.arguments;
  }

  // Lines that start the wizard, and the page it starts at.
  const struct {
    const char* arguments;
    const char* firstText;
  } starting[] = {
      {"-h", "Welcome to the Lumeda Signature Wizard!"},
      {"-d PalmPilot", "Welcome to the Lumeda Signature Wizard!"},
      {"-d \"WinCE\"", "Lumeda will install the signature application on your Windows CE device."},
      {"-d \"PalmPilot\"",
       "Lumeda will install the signature application on your Palm computing device."},
  };
  for (const auto& c : starting) {
    ChildProcess wizard("SigWizard.exe", c.arguments);
    const WizardSheet sheet = Sheet(wizard);
    HWND page = sheet.WaitForPage(IDC_TITLE);
    ASSERT_NE(page, nullptr) << c.arguments;
    EXPECT_EQ(marlin_testing::ItemText(page, IDC_TITLE), c.firstText) << c.arguments;
    sheet.Press(WizardSheet::kCancel);
    if (page && marlin_testing::ItemText(page, IDC_TITLE).rfind("Welcome", 0) != 0)
      Answer(wizard, kInfo, IDYES);
    EXPECT_EQ(wizard.WaitForExit(), 0) << c.arguments;
  }
}

// ---------------------------------------------------------------------------------------------
// Signatures from files: a scanned bitmap picked on the scanned image page, and the input files
// a command line names.

TEST_F(SignatureFromFile, AScannedBitmapPickedWithBrowseIsShownAndSaved) {
  const std::string bitmap = install_.File("scan.bmp");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(bitmap, SignatureBmp(240, 80, 240, 80)));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND scanner = ToScannerPage(sheet);
  ASSERT_NE(scanner, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(scanner, IDC_EXISTING_BITMAP), BST_CHECKED);

  marlin_testing::Click(GetDlgItem(scanner, IDC_BROWSE));
  HWND open = wizard.WaitForWindow("Select File");
  ASSERT_NE(open, nullptr);
  SetForegroundWindow(open);
  marlin_testing::TypeText(bitmap);
  marlin_testing::PressKey(VK_RETURN);
  marlin_testing::WaitUntilGone(open);
  EXPECT_EQ(marlin_testing::ItemText(scanner, IDC_SCANNER_FILE), bitmap);

  // The other choice disables the file box; coming back enables it again.
  HWND fileBox = GetDlgItem(scanner, IDC_SCANNER_FILE);
  marlin_testing::Click(GetDlgItem(scanner, IDC_NEW_BITMAP));
  EXPECT_TRUE(Eventually([fileBox] { return !IsWindowEnabled(fileBox); }));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(scanner, IDC_BROWSE)));
  marlin_testing::Click(GetDlgItem(scanner, IDC_EXISTING_BITMAP));
  EXPECT_TRUE(Eventually([fileBox] { return IsWindowEnabled(fileBox) != FALSE; }));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(scanner, IDC_BROWSE)));
  EXPECT_EQ(IsDlgButtonChecked(scanner, IDC_NEW_BITMAP), BST_UNCHECKED) << "one choice at a time";

  sheet.Press(WizardSheet::kNext);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr);
  ExpectShownNotDrawn(input);
  SaveAs(wizard, sheet, "scanned", "pw1");

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile saved;
    ASSERT_EQ(saved.Open(SignatureFile("scanned.gly").c_str(), "pw1", ""), MTK_OK);
    marlin::ComPtr<IVekStaticImage> image;
    EXPECT_EQ(saved.GetImage(IID_IVekStaticImage, image.ReceiveVoid()), MTK_OK)
        << "the file holds a bitmap image";
    marlin::ComPtr<IVekVecImage> vector;
    EXPECT_NE(saved.GetImage(IID_IVekVecImage, vector.ReceiveVoid()), MTK_OK);
  }
  CoUninitialize();
  EXPECT_TRUE(Exists(bitmap)) << "a bitmap the user picked is never deleted";
}

TEST_F(SignatureFromFile, ABitmapThatLiesAboutItsSizeIsRefusedOnItsPage) {
  const std::string bitmap = install_.File("liar.bmp");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(bitmap, SignatureBmp(240, 80, 4000, 4000)));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND scanner = ToScannerPage(sheet);
  ASSERT_NE(scanner, nullptr);
  sheet.TypeInto(IDC_SCANNER_FILE, bitmap);
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "An error occured while initializing the signature input.");
  EXPECT_EQ(sheet.Page(), scanner) << "the page stays";
  // No name at all is refused before anything is read.
  sheet.TypeInto(IDC_SCANNER_FILE, "");
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "The filename specified is invalid.");
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDYES);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(SignatureFromFile, AnIntermediateFileBringsItsImageAndItsName) {
  const std::vector<VekPenPoint> points = {
      {100, 200, 0}, {100, 200, 0x8000}, {300, 400, 0x8000}, {500, 250, 0x8000},
      {700, 500, 0}, {700, 500, 0x8000}, {900, 300, 0x8000}};
  const std::string intermediate = install_.File("from-fax.glyi");
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    marlin::ComPtr<IVekPersistMem> image;
    *image.Receive() = marlin_testing::NewVectorImage(points);
    ASSERT_TRUE(image);
    VekGLYFile file;
    ASSERT_EQ(file.SetUserName("Jim Faxed"), MTK_OK);
    ASSERT_EQ(file.SetImage(image.Get()), MTK_OK);
    ASSERT_EQ(file.Save(intermediate.c_str(), "", ""), MTK_OK);
  }
  CoUninitialize();

  ChildProcess wizard("SigWizard.exe", "\"" + intermediate + "\"");
  const WizardSheet sheet = Sheet(wizard);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr);
  ExpectShownNotDrawn(input);
  EXPECT_EQ(marlin_testing::ItemText(input, IDC_USER_NAME), "Jim Faxed")
      << "the file's name, not the Windows user's";
  sheet.Press(WizardSheet::kNext);
  HWND saving = sheet.WaitForPage(IDC_FILE_NAME);
  ASSERT_NE(saving, nullptr);
  EXPECT_EQ(marlin_testing::ItemText(saving, IDC_FILE_NAME), "from-fax.gly")
      << "the signature file is named after the input file";
  FillSavingPage(sheet, "from-fax", "pw2", "pw2");
  sheet.Press(WizardSheet::kNext);
  Finish(wizard, sheet);

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile saved;
    ASSERT_EQ(saved.Open(SignatureFile("from-fax.gly").c_str(), "pw2", ""), MTK_OK);
    char name[250] = {};
    saved.GetUserNameA(name, sizeof name);
    EXPECT_STREQ(name, "Jim Faxed");
    marlin::ComPtr<IVekVecImage> image;
    ASSERT_EQ(saved.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
    EXPECT_SAME_POINTS(marlin_testing::ImagePoints(image.Get()), points);
  }
  CoUninitialize();
  EXPECT_TRUE(Exists(intermediate)) << "an intermediate file is not the handheld's to delete";
}

TEST_F(SignatureFromFile, APointFileIsShownSavedAndThenDeleted) {
  // y points up in the file; the image has it pointing down, the smallest x moved to 0.
  const std::vector<VekPenPoint> inFile = {
      {1200, 900, 0}, {1200, 900, 1}, {1400, 700, 1}, {1700, 850, 1}, {1900, 600, 1}};
  const std::string pointFile = install_.File("delivered.pps");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(pointFile, PointFile(inFile)));
  ChildProcess wizard("SigWizard.exe", "\"" + pointFile + "\"");
  const WizardSheet sheet = Sheet(wizard);
  HWND input = sheet.WaitForPage(IDC_CAPTURE_FRAME);
  ASSERT_NE(input, nullptr);
  ExpectShownNotDrawn(input);
  EXPECT_TRUE(Exists(pointFile)) << "kept until the signature file is saved";
  sheet.TypeInto(IDC_USER_NAME, "Jane Doe");
  SaveAs(wizard, sheet, "handheld", "pw3");
  EXPECT_FALSE(Exists(pointFile)) << "a delivered point file goes once it is saved";

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    VekGLYFile saved;
    ASSERT_EQ(saved.Open(SignatureFile("handheld.gly").c_str(), "pw3", ""), MTK_OK);
    marlin::ComPtr<IVekVecImage> image;
    ASSERT_EQ(saved.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
    std::vector<VekPenPoint> expected;
    for (const VekPenPoint& p : inFile)
      expected.push_back({p.x - 1200, 900 - p.y, p.down ? LONG{0x8000} : LONG{0}});
    EXPECT_SAME_POINTS(marlin_testing::ImagePoints(image.Get()), expected);
  }
  CoUninitialize();
}

TEST_F(SignatureFromFile, ADamagedPointFileIsRefusedAndKept) {
  Bytes damaged = PointFile({{10, 10, 1}, {20, 20, 1}, {30, 10, 1}});
  damaged.resize(damaged.size() - 5);
  const std::string pointFile = install_.File("damaged.pps");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(pointFile, damaged));
  ChildProcess wizard("SigWizard.exe", "\"" + pointFile + "\"");
  EXPECT_EQ(Answer(wizard, kWarning), "Fail to open the signature file.");
  EXPECT_EQ(wizard.WaitForExit(), -1);
  EXPECT_TRUE(Exists(pointFile)) << "nothing is deleted";
}

// ---------------------------------------------------------------------------------------------
// The device page: the plug-ins the plug-in manager lists, the handhelds by their software.

// Texts of a list box in another process, top to bottom.
std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> texts;
  // Wide: the system carries the text between the processes as UTF-16.
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 256)
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    char ansi[512] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    texts.push_back(ansi);
  }
  return texts;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& t : texts) joined += (joined.empty() ? "" : " | ") + t;
  return joined;
}

// A plug-in of the category "Input", registered for one test.
class ScopedInputPlugin {
 public:
  ScopedInputPlugin(const CLSID& clsid, const char* name) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    char ansi[40] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    path_ = std::string(kCategory) + "\\" + ansi;
    HKEY category = nullptr;
    createdCategory_ =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCategory, 0, KEY_READ, &category) != ERROR_SUCCESS;
    if (category) RegCloseKey(category);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
      return;
    for (const auto& value : {std::pair<const char*, std::string>{"Name", name},
                              {"Maker", "Test Maker"},
                              {"FullName", std::string(name) + " (test)"}})
      RegSetValueExA(key, value.first, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.second.c_str()),
                     static_cast<DWORD>(value.second.size() + 1));
    RegCloseKey(key);
  }
  ~ScopedInputPlugin() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str());
    if (createdCategory_) RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCategory);
  }
  ScopedInputPlugin(const ScopedInputPlugin&) = delete;
  ScopedInputPlugin& operator=(const ScopedInputPlugin&) = delete;

 private:
  static constexpr char kCategory[] = "Software\\Lumeda\\TOOLKIT\\Input";
  std::string path_;
  bool createdCategory_ = false;
};

// The tablet plug-in's class, as the device page knows it, and a class no device page looks for.
constexpr const CLSID& kTabletPlugin = CLSID_WintabInputDevice;
constexpr CLSID kOtherPlugin = {
    0x2f6c1b0e, 0x94d3, 0x4a57, {0x8e, 0x21, 0x5c, 0x0b, 0x7a, 0x93, 0xd4, 0x16}};

class DeviceList : public WizardWalk {
 protected:
  HWND ToDevicePage(const WizardSheet& sheet) const {
    if (!sheet.WaitForPage(IDC_TITLE)) return nullptr;
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(IDC_DEVICE_LIST);
  }
  static void ShowAll(HWND page, bool on) {
    HWND box = GetDlgItem(page, IDC_SHOW_ALL);
    if ((IsDlgButtonChecked(page, IDC_SHOW_ALL) == BST_CHECKED) != on) marlin_testing::Click(box);
    Eventually(
        [page, on] { return (IsDlgButtonChecked(page, IDC_SHOW_ALL) == BST_CHECKED) == on; });
    Sleep(200);
  }
  static std::string Selected(HWND list) {
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    const std::vector<std::string> texts = ListTexts(list);
    return at >= 0 && at < static_cast<LRESULT>(texts.size()) ? texts[at] : "<none>";
  }
  void Quit(ChildProcess& wizard, const WizardSheet& sheet) const {
    sheet.Press(WizardSheet::kCancel);
    Answer(wizard, kInfo, IDYES);
    EXPECT_EQ(wizard.WaitForExit(), 0);
  }

  marlin_testing::ScopedUserKey palm_{"Software\\U.S. Robotics\\Pilot Desktop\\Core"};
  marlin_testing::ScopedUserKey winCE_{"Software\\Microsoft\\Windows CE Services\\Partners"};
};

TEST_F(DeviceList, PlugInsWithoutTheirDriverAreListedOnlyWhenAllAreShown) {
  // The tablet plug-in is registered, but this machine has no tablet driver that answers.
  const ScopedInputPlugin tablet(kTabletPlugin, "Wintab Tablet");
  const ScopedInputPlugin otherPlugin(kOtherPlugin, "Other Pad");
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND page = ToDevicePage(sheet);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, IDC_DEVICE_LIST);
  EXPECT_EQ(Joined(ListTexts(list)), "Fax | Scanned Image | Mouse");
  EXPECT_EQ(Selected(list), "Fax");

  ShowAll(page, true);
  const std::vector<std::string> all = ListTexts(list);
  ASSERT_EQ(all.size(), 7u) << Joined(all);
  EXPECT_EQ(Joined({all.begin(), all.begin() + 5}),
            "Windows CE Device | Palm Computing Device | Fax | Scanned Image | Mouse");
  // The plug-ins follow in the reverse of the manager's order, whichever that is.
  EXPECT_EQ(Joined({all.begin() + 5, all.end()}).find("Wintab Tablet") != std::string::npos &&
                Joined({all.begin() + 5, all.end()}).find("Other Pad") != std::string::npos,
            true)
      << Joined(all);
  EXPECT_EQ(Selected(list), "Windows CE Device");

  ShowAll(page, false);
  EXPECT_EQ(Joined(ListTexts(list)), "Fax | Scanned Image | Mouse");

  // A listed plug-in whose class is not installed cannot be started: message 21, no page change.
  ShowAll(page, true);
  const std::vector<std::string> texts = ListTexts(list);
  const int other =
      static_cast<int>(std::find(texts.begin(), texts.end(), "Other Pad") - texts.begin());
  marlin_testing::Click(list);
  marlin_testing::PressKey(VK_HOME);
  if (other > 0) marlin_testing::PressKey(VK_DOWN, other);
  EXPECT_TRUE(Eventually([list] { return Selected(list) == "Other Pad"; }));
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(
      Answer(wizard, kWarning),
      "Unable to initialize the device.  You might want to check the device properties if any.");
  EXPECT_EQ(sheet.Page(), page);
  Quit(wizard, sheet);
}

TEST_F(DeviceList, HandheldsAreListedWhenTheirDesktopSoftwareIsInstalled) {
  ASSERT_TRUE(palm_.Set("Path", "C:\\Palm"));
  ASSERT_TRUE(winCE_.Set("Kind", "partner"));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND page = ToDevicePage(sheet);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, IDC_DEVICE_LIST);
  EXPECT_EQ(Joined(ListTexts(list)),
            "Windows CE Device | Palm Computing Device | Fax | Scanned Image | Mouse");
  EXPECT_EQ(Selected(list), "Windows CE Device");
  Quit(wizard, sheet);
}

}  // namespace
