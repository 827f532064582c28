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

#include <MarlinTk.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using marlin_testing::ChildProcess;
using marlin_testing::WizardSheet;

constexpr char kWizardTitle[] = "Lumeda Signature Wizard";
constexpr char kWarning[] = "Lumeda Signature Wizard Warning";
constexpr char kInfo[] = "Lumeda Signature Wizard Info";
constexpr char kOfficeUser[] = "Software\\Microsoft\\MS Setup (ACME)\\User Info";

using Stroke = std::vector<POINT>;

// A signature stroke in the signature window's client coordinates.
Stroke Zigzag(int left, int top) {
  Stroke stroke;
  for (int i = 0; i < 8; ++i) stroke.push_back({left + i * 15, top + (i % 2) * 25 + i});
  return stroke;
}

// What the signature window records for these strokes: each stroke starts with a move to its first
// point and a pen-down dot there, and the whole signature is moved so that its smallest point is
// at (0, 0).
std::vector<VekPenPoint> Recorded(const std::vector<Stroke>& strokes) {
  std::vector<VekPenPoint> points;
  LONG minX = LONG_MAX, minY = LONG_MAX;
  for (const Stroke& s : strokes) {
    for (const POINT& p : s) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
    }
  }
  for (const Stroke& s : strokes) {
    points.push_back({s[0].x - minX, s[0].y - minY, 0});
    for (const POINT& p : s) points.push_back({p.x - minX, p.y - minY, 0x8000});
  }
  return points;
}

std::string Text(const std::vector<VekPenPoint>& points) {
  std::string text;
  for (const VekPenPoint& p : points)
    text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.down ? ",down) " : ") ");
  return text;
}

// Compares as text, so that a failure shows both point lists.
#define EXPECT_SAME_POINTS(actual, expected) EXPECT_EQ(Text(actual), Text(expected))

ULONGLONG Seconds(const SYSTEMTIME& time) {
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000000;
}

ULONGLONG NowSeconds() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return Seconds(now);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Answers the message box the wizard shows next: returns its text and presses `button`, or with
// kEnter the Enter key, which takes the box's default button.
constexpr int kEnter = 0;
std::string Answer(const ChildProcess& wizard, const char* caption, int button = IDOK) {
  HWND box = wizard.WaitForWindow(caption);
  if (!box) return "<no message box>";
  const std::string text = marlin_testing::MessageBoxText(box);
  if (button == kEnter) {
    SetForegroundWindow(box);
    marlin_testing::PressKey(VK_RETURN);
  } else {
    marlin_testing::Click(GetDlgItem(box, button));
  }
  marlin_testing::WaitUntilGone(box);
  return text;
}

// Waits until `control` has the keyboard focus of the thread that owns it.
bool FocusComesTo(HWND control) {
  const DWORD thread = GetWindowThreadProcessId(control, nullptr);
  const DWORD start = GetTickCount();
  do {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == control) return true;
    Sleep(20);
  } while (GetTickCount() - start < 2000);
  return false;
}

// The first pixel in the strips along the right and bottom edges of `page` (right of its picture)
// that the screen does not show in the window colour, white, as "x,y: colour"; empty when there
// is none. Pages paint after they show, so a page has a moment to get there.
std::string OffWhiteEdgePixel(HWND page) {
  RECT r;
  GetWindowRect(page, &r);
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  const DWORD start = GetTickCount();
  for (;;) {
    std::string found;
    auto check = [&](LONG x, LONG y) {
      const COLORREF colour = marlin_testing::ScreenPixel(x, y);
      if (found.empty() && colour != white)
        found = std::to_string(x - r.left) + "," + std::to_string(y - r.top) + ": " +
                std::to_string(GetRValue(colour)) + " " + std::to_string(GetGValue(colour)) + " " +
                std::to_string(GetBValue(colour));
    };
    for (LONG inset : {1, 6, 11}) {
      for (LONG y = r.top; y < r.bottom; y += 4) check(r.right - inset, y);
      for (LONG x = r.left + 170; x < r.right; x += 4) check(x, r.bottom - inset);
    }
    if (found.empty() || GetTickCount() - start > 2000) return found;
    Sleep(100);
  }
}

class WizardWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Set("InstallPath", install_.Path()));
    ASSERT_TRUE(office_.Set("DefName", "Jane Doe"));
  }

  std::string SignatureFile(const std::string& name) const {
    return install_.Path() + "\\Gly\\" + name;
  }

  // The first window of a program just started: its start may take a while on a busy machine.
  WizardSheet Sheet(const ChildProcess& wizard) const {
    HWND sheet = wizard.WaitForWindow(kWizardTitle, "#32770", 30000);
    EXPECT_NE(sheet, nullptr) << "the wizard's sheet did not appear; the wizard is "
                              << wizard.Describe();
    return WizardSheet(sheet);
  }

  // Welcome page, Next, the mouse on the device page, Next: the signature input page.
  HWND ToInputPage(const WizardSheet& sheet) const {
    if (!sheet.WaitForPage(IDC_TITLE)) return nullptr;
    sheet.Press(WizardSheet::kNext);
    HWND devices = sheet.WaitForPage(IDC_DEVICE_LIST);
    if (!devices) return nullptr;
    // "Mouse" ends the list of devices this machine offers.
    marlin_testing::Click(GetDlgItem(devices, IDC_DEVICE_LIST));
    marlin_testing::PressKey(VK_END);
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(IDC_CAPTURE_FRAME);
  }

  // From the input page with a signature and a name to the saving page.
  HWND ToSavingPage(const WizardSheet& sheet, const std::string& name) const {
    sheet.TypeInto(IDC_USER_NAME, name);
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(IDC_FILE_NAME);
  }

  void FillSavingPage(const WizardSheet& sheet, const std::string& file,
                      const std::string& password, const std::string& confirmation) const {
    sheet.TypeInto(IDC_FILE_NAME, file);
    sheet.TypeInto(IDC_PASSWORD, password);
    sheet.TypeInto(IDC_CONFIRMATION, confirmation);
  }

  // Walks a fresh wizard through a short signature saved as "jane" up to the success page; null
  // when a page does not come.
  HWND ToSuccessPage(const WizardSheet& sheet) const {
    if (!ToInputPage(sheet)) return nullptr;
    sheet.DrawStroke(Zigzag(10, 10));
    if (!ToSavingPage(sheet, "Jane Doe")) return nullptr;
    FillSavingPage(sheet, "jane", "pw", "pw");
    sheet.Press(WizardSheet::kNext);
    return sheet.WaitForPage(IDC_VISIT_US, 30000);
  }

  // Waits for the success page that follows a save, and closes the wizard with its OK.
  void Finish(ChildProcess& wizard, const WizardSheet& sheet) const {
    ASSERT_NE(sheet.WaitForPage(IDC_VISIT_US, 30000), nullptr);
    sheet.Press(WizardSheet::kFinish);
    EXPECT_EQ(wizard.WaitForExit(), 0);
  }

  // What the wizard has saved: the files in the installation folder and its "Gly" folder, and
  // the values it remembers in the settings key. Empty when it saved nothing.
  std::string Saved() const {
    std::string saved;
    for (const std::string& name : install_.Files())
      if (name != "Gly") saved += name + " ";
    for (const std::string& name : marlin_testing::FilesIn(install_.File("Gly")))
      saved += "Gly\\" + name + " ";
    for (const char* value : {"DefaultGLYFile", "GLYPath"})
      if (settings_.Get(value) != "<missing>") saved += std::string(value) + " ";
    return saved;
  }

  marlin_testing::ScopedTempDir install_;
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  marlin_testing::ScopedUserKey office_{kOfficeUser};
};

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

}  // namespace
