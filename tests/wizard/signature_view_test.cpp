// The signature file viewer: the wizard started with a signature file asks for its password and
// shows the file's facts, its signature and its certificate, and gives the file a new password.
// The dialogs run inside this test program (with the wizard's resources) where their lists can be
// read, and once in SigWizard.exe as a user starts it.
#include "ChooserDriver.h"
#include "ControlFaces.h"
#include "GuiDriver.h"
#include "PixelGrid.h"
#include "Resource.h"
#include "SignatureFileFixture.h"
#include "SignatureView.h"
#include "TempDir.h"
#include "WizardDriver.h"

#include <CertificateRecord.h>
#include <MarlinTk.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using marlin_testing::Click;
using marlin_testing::ItemText;
using marlin_testing::WaitForWindow;
using marlin_testing::WaitUntilGone;

constexpr char kViewCaption[] = "Lumeda Signature View";
constexpr char kViewErrorCaption[] = "Lumeda Signature View Error";
constexpr char kCertificateCaption[] = "Certificate Information";
constexpr char kNewPasswordCaption[] = "Enter your new password";
constexpr char kPassword[] = "Correct-Horse-7";
// The toolkit's two-field question.
constexpr int kFirstField = 1000, kSecondField = 1011;

using Rows = std::vector<std::pair<std::string, std::string>>;

// The two columns of every row of a list view of this process.
Rows ListRows(HWND list) {
  Rows rows;
  const int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    char field[256] = {}, value[256] = {};
    ListView_GetItemText(list, i, 0, field, sizeof field);
    ListView_GetItemText(list, i, 1, value, sizeof value);
    rows.emplace_back(field, value);
  }
  return rows;
}

std::string ValueOf(const Rows& rows, const std::string& field) {
  for (const auto& row : rows)
    if (row.first == field) return row.second;
  return "(no row " + field + ")";
}

BOOL CALLBACK CollectVisible(HWND window, LPARAM list) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// Runs `call` (which shows the dialogs) on this thread while `drive` acts as the user from a
// thread of its own: the capture components' objects, the signature image among them, live on the
// program's first thread, which must therefore be the one that shows the view. Whatever the user
// left open is closed afterwards, the innermost window first, so that the call returns.
int RunDriven(const std::function<int()>& call, const std::function<void()>& drive) {
  const DWORD dialogThread = GetCurrentThreadId();
  std::atomic<bool> returned{false};
  std::thread user([&] {
    drive();
    while (!returned) {
      std::vector<HWND> windows;
      EnumThreadWindows(dialogThread, CollectVisible, reinterpret_cast<LPARAM>(&windows));
      if (!windows.empty()) PostMessageA(windows.front(), WM_CLOSE, 0, 0);
      Sleep(200);
    }
  });
  const int result = call();
  returned = true;
  user.join();
  return result;
}

class SignatureView : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    path_ = folder_.File("jane.gly");
    ASSERT_EQ(marlin_testing::WriteSignatureFile(path_, kPassword), 0);
  }
  void TearDown() override { CoUninitialize(); }

  // The viewer on the test's file, opened with `password`, while `drive` acts as the user.
  int ShowView(const std::string& password, const std::function<void()>& drive) {
    return RunDriven(
        [&] {
          return wizard::ShowSignatureView(GetModuleHandleA(nullptr), nullptr, path_.c_str(),
                                           password.c_str());
        },
        drive);
  }

  // Answers the toolkit's two-field question with `first` and `second`.
  static void AnswerNewPassword(const std::string& first, const std::string& second) {
    HWND question = WaitForWindow(kNewPasswordCaption);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(ItemText(question, kFirstField), "") << "the fields start empty";
    EXPECT_EQ(ItemText(question, kSecondField), "");
    Click(GetDlgItem(question, kFirstField));
    marlin_testing::TypeText(first);
    Click(GetDlgItem(question, kSecondField));
    marlin_testing::TypeText(second);
    Click(GetDlgItem(question, IDOK));
    EXPECT_TRUE(WaitUntilGone(question, 5000));
  }

  static int OpenWith(const std::string& path, const char* password) {
    VekGLYFile file;
    return file.Open(path.c_str(), password, "");
  }

  marlin_testing::ScopedTempDir folder_;
  std::string path_;
};

TEST_F(SignatureView, ShowsTheFilesFactsAndItsSignature) {
  VekGLYFile file;
  ASSERT_EQ(file.Open(path_.c_str(), kPassword, ""), MTK_OK);
  VekGLYFile::VekGLYFileParams params;
  ASSERT_EQ(file.GetParams(&params), MTK_OK);
  const std::string created = marlin::certinfo::LongLocalTime(VekTime(params.stTime, -1).GetTime());
  // A long English date with a 12-hour clock.
  EXPECT_TRUE(
      created.find(", 20") != std::string::npos &&
      (created.substr(created.size() - 2) == "AM" || created.substr(created.size() - 2) == "PM"))
      << created;

  Rows rows;
  int ink = 0;
  const int result = ShowView(kPassword, [&] {
    HWND dialog = WaitForWindow(kViewCaption);
    if (!dialog) return;
    rows = ListRows(GetDlgItem(dialog, IDC_VIEW_LIST));
    // The signature's green ink inside the frame.
    Sleep(300);
    RECT frame = {};
    GetWindowRect(GetDlgItem(dialog, IDC_VIEW_FRAME), &frame);
    ink = marlin_testing::PixelGrid::OfScreen(
              {frame.left + 6, frame.top + 12, frame.right - 6, frame.bottom - 6})
              .Count(marlin_testing::Hue::kGreen);
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(result, 0);
  const Rows expected = {
      {"GLY File Version", "5.00"}, {"User Name", "Jane Doe"}, {"Creation Date", created}};
  EXPECT_EQ(rows, expected);
  EXPECT_GE(ink, marlin_testing::kMarkPixels);
}

TEST_F(SignatureView, TheCertificateDialogShowsTheIdentitysCertificate) {
  Rows rows;
  bool owned = false, noneSelected = false, viewStayed = false, escapeClosed = false,
       certificateOnEscape = false;
  std::string shownFirst, issuerValue, lastValue;
  ShowView(kPassword, [&] {
    HWND dialog = WaitForWindow(kViewCaption);
    if (!dialog) return;
    Click(GetDlgItem(dialog, IDC_VIEW_CERTIFICATE));
    HWND certificate = WaitForWindow(kCertificateCaption);
    if (!certificate) return;
    owned = GetWindow(certificate, GW_OWNER) == dialog;
    HWND list = GetDlgItem(certificate, IDC_CERTIFICATE_LIST);
    rows = ListRows(list);
    noneSelected = ListView_GetSelectedCount(list) == 0;
    shownFirst = ItemText(certificate, IDC_CERTIFICATE_VALUE);
    // Choosing a row with the keyboard shows its value below the list.
    Click(list);
    marlin_testing::PressKey(VK_HOME);
    marlin_testing::PressKey(VK_DOWN);
    Sleep(200);
    issuerValue = ItemText(certificate, IDC_CERTIFICATE_VALUE);
    marlin_testing::PressKey(VK_END);
    Sleep(200);
    lastValue = ItemText(certificate, IDC_CERTIFICATE_VALUE);
    Click(GetDlgItem(certificate, IDOK));
    WaitUntilGone(certificate);
    viewStayed = IsWindowVisible(dialog) != FALSE;
    // The certificate button has the id Escape sends; the key still closes the view.
    SetForegroundWindow(dialog);
    marlin_testing::PressKey(VK_ESCAPE);
    escapeClosed = WaitUntilGone(dialog, 5000);
    certificateOnEscape = WaitForWindow(kCertificateCaption, "#32770", 0) != nullptr;
  });
  EXPECT_TRUE(owned) << "owned by the view";
  std::vector<std::string> fields;
  for (const auto& row : rows) fields.push_back(row.first);
  EXPECT_EQ(fields, (std::vector<std::string>{"Serial Number", "Issuer", "Valid From", "Valid To",
                                              "Subject", "Thumbprint"}));
  EXPECT_EQ(ValueOf(rows, "Issuer"), "CN=Jane Doe");
  EXPECT_EQ(ValueOf(rows, "Subject"), "CN=Jane Doe");
  EXPECT_EQ(ValueOf(rows, "Serial Number").size(), 39u) << ValueOf(rows, "Serial Number");
  EXPECT_EQ(ValueOf(rows, "Thumbprint").size(), 50u) << ValueOf(rows, "Thumbprint");
  EXPECT_TRUE(noneSelected) << "no row is selected at first";
  EXPECT_EQ(shownFirst, "");
  EXPECT_EQ(issuerValue, "CN=Jane Doe") << "the issuer's row";
  EXPECT_EQ(lastValue, ValueOf(rows, "Thumbprint"));
  EXPECT_TRUE(viewStayed) << "the view stays";
  EXPECT_TRUE(escapeClosed) << "Escape closes the view";
  EXPECT_FALSE(certificateOnEscape);
}

TEST_F(SignatureView, ANewPasswordIsAskedTwiceUntilBothMatchAndThenOpensTheFile) {
  int mismatches = 0;
  std::string mismatchText;
  bool viewStayed = false;
  ShowView(kPassword, [&] {
    HWND dialog = WaitForWindow(kViewCaption);
    if (!dialog) return;
    Click(GetDlgItem(dialog, IDC_CHANGE_PASSWORD));
    {
      marlin_testing::MessageBoxDismisser mismatch(kViewErrorCaption);
      AnswerNewPassword("Battery-9", "Battery-8");
      // The question comes again, empty, after the mismatch message.
      AnswerNewPassword("Battery-9", "Battery-9");
      Sleep(500);
      mismatches = mismatch.Dismissed();
      mismatchText = mismatch.LastText();
    }
    viewStayed = IsWindowVisible(dialog) != FALSE;
    Click(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(mismatches, 1);
  EXPECT_EQ(mismatchText, "The supplied passwords don't match.\nPlease try again.");
  EXPECT_TRUE(viewStayed) << "the view stays open";

  EXPECT_EQ(OpenWith(path_, "Battery-9"), MTK_OK);
  EXPECT_EQ(OpenWith(path_, kPassword), MTK_E_BADPASSWORD);
  VekGLYFile file;
  ASSERT_EQ(file.Open(path_.c_str(), "Battery-9", ""), MTK_OK);
  char name[64] = {};
  file.GetUserNameA(name, sizeof name);
  EXPECT_STREQ(name, "Jane Doe") << "the file keeps its name";
}

TEST_F(SignatureView, CancellingThePasswordQuestionShowsNoView) {
  char path[wizard::kViewPathSize] = {};
  path_.copy(path, path_.size());
  control_testing::ChooserDriver chooser(control_testing::ChooserPlan::Cancelling());
  marlin_testing::ModalCall view(
      [&path] { return wizard::ViewSignatureFile(GetModuleHandleA(nullptr), path, nullptr); });
  EXPECT_EQ(view.Result(20000), -1);
  const control_testing::ChooserSeen& seen = chooser.Finish();
  EXPECT_TRUE(seen.shown) << "the file's password was asked for";
  EXPECT_EQ(WaitForWindow(kViewCaption, "#32770", 500), nullptr);
}

TEST_F(SignatureView, AFileThatCannotBeOpenedIsReported) {
  const std::string broken = folder_.File("broken.gly");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(broken, std::vector<uint8_t>(40, 0x5A)));
  char path[wizard::kViewPathSize] = {};
  broken.copy(path, broken.size());
  marlin_testing::MessageBoxDismisser failure("Lumeda Signature Wizard Error");
  marlin_testing::ModalCall view(
      [&path] { return wizard::ViewSignatureFile(GetModuleHandleA(nullptr), path, ""); });
  EXPECT_EQ(view.Result(20000), -1);
  EXPECT_EQ(failure.Dismissed(), 1);
  EXPECT_EQ(failure.LastText(), "Fail to open the signature file.");
}

// SigWizard.exe started on a signature file: a wrong password is refused with the toolkit's
// message, the right one shows the view, whose certificate button shows the certificate.
TEST_F(SignatureView, TheWizardStartedWithAFileShowsItAfterItsPassword) {
  marlin_testing::ChildProcess wizard("SigWizard.exe", "\"" + path_ + "\"");
  ASSERT_TRUE(wizard.Started());
  HWND chooser = wizard.WaitForWindow(control_testing::kChooserCaption, "#32770", 30000);
  ASSERT_NE(chooser, nullptr) << wizard.Describe();
  const std::string offered = ItemText(chooser, control_testing::kFileNameEdit);
  EXPECT_NE(offered.find("jane.gly"), std::string::npos)
      << "the dialog offers the file: " << offered;

  marlin_testing::ClearEdit(GetDlgItem(chooser, control_testing::kPasswordEdit));
  marlin_testing::TypeText("wrong-password");
  Click(GetDlgItem(chooser, IDOK));
  HWND refusal = wizard.WaitForWindow(control_testing::kErrorCaption);
  ASSERT_NE(refusal, nullptr) << wizard.Describe();
  EXPECT_FALSE(marlin_testing::MessageBoxText(refusal).empty());
  Click(GetDlgItem(refusal, IDOK));
  ASSERT_TRUE(WaitUntilGone(refusal));
  EXPECT_EQ(wizard.WaitForWindow(kViewCaption, "#32770", 500), nullptr) << "no view yet";

  marlin_testing::ClearEdit(GetDlgItem(chooser, control_testing::kPasswordEdit));
  marlin_testing::TypeText(kPassword);
  Click(GetDlgItem(chooser, IDOK));
  HWND view = wizard.WaitForWindow(kViewCaption, "#32770", 20000);
  ASSERT_NE(view, nullptr) << wizard.Describe();
  EXPECT_EQ(ItemText(view, IDC_CHANGE_PASSWORD), "&Password...");
  Click(GetDlgItem(view, IDC_VIEW_CERTIFICATE));
  HWND certificate = wizard.WaitForWindow(kCertificateCaption);
  ASSERT_NE(certificate, nullptr) << wizard.Describe();
  Click(GetDlgItem(certificate, IDOK));
  ASSERT_TRUE(WaitUntilGone(certificate));
  Click(GetDlgItem(view, IDOK));
  EXPECT_EQ(wizard.WaitForExit(10000), 0);
}

}  // namespace
