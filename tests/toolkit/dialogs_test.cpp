// The toolkit's dialogs in real windows under the X server, driven as a user drives them: the
// signature file dialog, InputBox and the open-file dialog.
#include "GuiDriver.h"
#include "ResultText.h"
#include "MarlinTk.h"
#include "TempDir.h"
#include "TestImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace marlin_testing;

constexpr char kDialogCaption[] = "Lumeda Signature File Selection";
// Control ids in the dialog's template. They are looked up with GetDlgItem on the dialog window,
// so they must match the ids the toolkit gives its controls.
constexpr int kFileName = 1002, kSelect = 1001, kPassword = 1003, kRemember = 1004;

// Each test starts the dialog through ModalCall, finds its window by caption and works the
// controls from the test's own thread while the call is still open. They share one file, jane.gly,
// whose password is "secret".
class SignatureFileDialog : public ::testing::Test {
 protected:
  // COM has to be up before the image class is registered and NewTestImage creates an object, so
  // the order of these steps matters.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dir_ = new ScopedTempDir;
    imageClass_ = new ScopedTestImageClass;
    VekGLYFile file;
    file.SetUserName("Jane Doe");
    IVekPersistMem* image = NewTestImage(MakeImageBlob(1, 40));
    file.SetImage(image);
    // Gives up the test's own reference before Save runs; the pointer must not be used after this
    // line.
    image->Release();
    SYSTEMTIME now;
    GetSystemTime(&now);
    // Both ends of the validity are the same moment, so the period has no length. The tests below
    // still expect the file to be accepted, so they do not depend on a certificate that is
    // currently valid.
    ASSERT_EQ(file.m_pDigId->CreateSelfSigned("Jane Doe", now, now), MTK_OK);
    ASSERT_EQ(file.Save(dir_->File("jane.gly").c_str(), "secret", ""), MTK_OK);
  }
  // Takes things down in the opposite order: the image class goes while COM is still running.
  static void TearDownTestSuite() {
    delete imageClass_;
    delete dir_;
    CoUninitialize();
  }

  // The caller's buffers as the control passes them, with guard bytes behind each.
  struct Buffers {
    char path[520 + 16];
    char password[250 + 16];
    int remember = 0;
    Buffers(const std::string& initialPath, const char* rememberedPassword, int rememberFlag) {
      // The fill comes before the copies, so the bytes behind each terminator keep 0x7E. A stray
      // write there shows up when a test looks for that value or compares whole arrays.
      std::memset(path, 0x7E, sizeof path);
      std::memset(password, 0x7E, sizeof password);
      std::strcpy(path, initialPath.c_str());
      std::strcpy(password, rememberedPassword);
      remember = rememberFlag;
    }
  };

  // Runs on the dialog's own thread: the test image class must be registered in the apartment
  // that opens the file.
  static int Show(Buffers* b, int passwordCapacity = 250) {
    ScopedTestImageClass imageClass;
    // The password capacity is a parameter so that a test can state less room than the buffer
    // really has.
    return GetValidatedGLYFile(nullptr, b->path, 250, b->password, passwordCapacity, &b->remember);
  }

  // Waits for a message box, checks its caption and text, and dismisses it with its OK button.
  static void ExpectMessage(const char* caption, const char* text) {
    HWND box = WaitForWindow(caption);
    // An ASSERT in a helper returns from the helper only; the calling test goes on with its next
    // line.
    ASSERT_NE(box, nullptr) << "no message box " << caption;
    EXPECT_EQ(MessageBoxText(box), text);
    Click(GetDlgItem(box, IDOK));
    // The box must be gone before the test clicks on, or the next click could meet the box instead
    // of the dialog.
    EXPECT_TRUE(WaitUntilGone(box));
  }

  static std::string Jane() { return dir_->File("jane.gly"); }

  static ScopedTempDir* dir_;
  static ScopedTestImageClass* imageClass_;
};

ScopedTempDir* SignatureFileDialog::dir_;
ScopedTestImageClass* SignatureFileDialog::imageClass_;

TEST_F(SignatureFileDialog, RightPasswordReturnsThePathAndPassword) {
  Buffers b(Jane(), "", 0);
  // The lambda holds the buffers by reference and runs on another thread. They are declared before
  // the call object so that they outlive it, and the test reads them only after Result().
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, kFileName), "jane.gly");
  EXPECT_EQ(ItemText(dialog, kPassword), "");
  Click(GetDlgItem(dialog, kPassword));
  TypeText("secret");
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0);
  EXPECT_EQ(std::string(b.path), Jane());
  EXPECT_STREQ(b.password, "secret");
  EXPECT_EQ(b.remember, 0);
}

TEST_F(SignatureFileDialog, WrongPasswordIsShownAndTheDialogStays) {
  Buffers b(Jane(), "", 0);
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  Click(GetDlgItem(dialog, kPassword));
  TypeText("wrong");
  Click(GetDlgItem(dialog, IDOK));
  // The toolkit's own text for a wrong password (its wording is pinned by the result-text table).
  ExpectMessage("Lumeda Error", marlintk::ResultText(MTK_E_BADPASSWORD));
  ASSERT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open";

  // The rejected text may still be in the field, so it is cleared first; otherwise the new
  // password could be appended to "wrong".
  ClearEdit(GetDlgItem(dialog, kPassword));
  TypeText("secret");
  Click(GetDlgItem(dialog, kRemember));
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0);
  EXPECT_STREQ(b.password, "secret");
  EXPECT_EQ(b.remember, 1);
}

TEST_F(SignatureFileDialog, EmptyPasswordAsksForBothEntries) {
  Buffers b(Jane(), "", 0);
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  // The path is filled in and only the password is missing, yet the one message names both
  // entries.
  Click(GetDlgItem(dialog, IDOK));
  ExpectMessage("Lumeda Warning",
                "You must enter a Signature filename and a password to continue.");
  EXPECT_TRUE(IsWindowVisible(dialog));
  Click(GetDlgItem(dialog, IDCANCEL));
  // Cancel gives -1 here, while an accepted file gives 0.
  EXPECT_EQ(call.Result(), -1);
}

TEST_F(SignatureFileDialog, RememberedPasswordIsShownAsAsterisksAndUsed) {
  Buffers b(Jane(), "secret", 1);
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  // The field shows ten asterisks although "secret" has six characters, so neither the password
  // nor its length can be read from it. The result must still be the real password, not the
  // asterisks.
  EXPECT_EQ(ItemText(dialog, kPassword), "**********");
  EXPECT_EQ(SendDlgItemMessageA(dialog, kRemember, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0);
  EXPECT_STREQ(b.password, "secret");
  EXPECT_EQ(b.remember, 1);
}

TEST_F(SignatureFileDialog, TypingReplacesTheRememberedPassword) {
  // "old password" does not open jane.gly, so a result of 0 proves that the typed text was used in
  // place of the remembered one.
  Buffers b(Jane(), "old password", 1);
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  ClearEdit(GetDlgItem(dialog, kPassword));
  TypeText("secret");
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0);
  EXPECT_STREQ(b.password, "secret");
}

TEST_F(SignatureFileDialog, TypedFullPathIsReturnedExactly) {
  Buffers b("C:\\Sig", "", 0);
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, kFileName), "") << "a folder fills no file name";
  Click(GetDlgItem(dialog, kFileName));
  TypeText(Jane());
  Click(GetDlgItem(dialog, kPassword));
  TypeText("secret");
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0);
  // The typed path is already complete, so it must come back as it is and not joined to the
  // starting folder C:\Sig.
  EXPECT_EQ(std::string(b.path), Jane());
}

TEST_F(SignatureFileDialog, CancelLeavesTheCallersBuffersAlone) {
  Buffers b(Jane(), "remembered", 1);
  // A copy of the whole struct, guard bytes included. The memcmp calls below therefore also catch
  // writes behind the terminators, which a string comparison would miss.
  const Buffers before = b;
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  ClearEdit(GetDlgItem(dialog, kPassword));
  TypeText("typed");
  Click(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(call.Result(), -1);
  EXPECT_EQ(std::memcmp(b.path, before.path, sizeof b.path), 0);
  EXPECT_EQ(std::memcmp(b.password, before.password, sizeof b.password), 0);
  EXPECT_EQ(b.remember, 1);
}

TEST_F(SignatureFileDialog, SelectButtonPicksTheFileWithTheOpenFileDialog) {
  Buffers b(dir_->Path(), "", 0);
  ModalCall call([&] { return Show(&b); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  Click(GetDlgItem(dialog, kSelect));
  HWND open = WaitForWindow("Please select your Signature File.");
  ASSERT_NE(open, nullptr) << "the open-file dialog";
  // Nothing is clicked first, so this relies on the open-file dialog starting with the focus in
  // its file name field.
  TypeText("jane.gly");
  PressKey(VK_RETURN);
  // The keystrokes for the password go wherever the focus is, so the open-file dialog has to be
  // gone before they are sent.
  ASSERT_TRUE(WaitUntilGone(open));
  EXPECT_EQ(ItemText(dialog, kFileName), "jane.gly");
  TypeText("secret");  // the focus moved to the password
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0);
  EXPECT_EQ(std::string(b.path), Jane());
}

// The dialog never writes more than the capacity the caller states.
TEST_F(SignatureFileDialog, SmallPasswordCapacityIsNeverOverrun) {
  Buffers b(Jane(), "", 0);
  // A capacity of 7 leaves six characters and the terminator. "secret-and-more" is cut to
  // "secret", which happens to be the file's password, so the call succeeds and the bytes from
  // index 7 on must still hold 0x7E.
  ModalCall call([&] { return Show(&b, 7); });
  HWND dialog = WaitForWindow(kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  Click(GetDlgItem(dialog, kPassword));
  TypeText("secret-and-more");  // only 6 characters fit with the terminator
  Click(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(call.Result(), 0) << "the 6 characters that fit are the password";
  EXPECT_STREQ(b.password, "secret");
  for (size_t i = 7; i < sizeof b.password; ++i) ASSERT_EQ(b.password[i], 0x7E) << i;
}

TEST_F(SignatureFileDialog, NullArguments) {
  char path[520] = "x", password[250] = "";
  int remember = 0;
  // These calls run directly on the test's thread without ModalCall, so they must return before a
  // dialog opens; otherwise the test would hang with nobody to close it.
  EXPECT_EQ(GetValidatedGLYFile(nullptr, nullptr, 250, password, 250, &remember), -3);
  EXPECT_EQ(GetValidatedGLYFile(nullptr, path, 250, nullptr, 250, &remember), -3);
  EXPECT_EQ(GetValidatedGLYFile(nullptr, path, 250, password, 250, nullptr), -3);
}

// ---------------------------------------------------------------------------------------------
// InputBox

TEST(InputBox, OneMaskedField) {
  char text[16] = "initial";
  // The last member is the buffer's capacity, terminator included.
  InputField field = {1, "Your PIN:", text, 1, sizeof text};
  ModalCall call([&] { return InputBox(nullptr, &field, nullptr, "PIN", "Go", "Stop"); });
  HWND dialog = WaitForWindow("PIN");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, 1014), "Your PIN:");
  EXPECT_EQ(ItemText(dialog, IDOK), "Go");
  EXPECT_EQ(ItemText(dialog, IDCANCEL), "Stop");
  EXPECT_EQ(SendDlgItemMessageA(dialog, 1000, EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(GetDlgItem(dialog, 1011), nullptr) << "dialog 103 has one field";
  ClearEdit(GetDlgItem(dialog, 1000));
  TypeText("1234");
  Click(GetDlgItem(dialog, IDOK));
  // InputBox answers 1 for OK, 0 for Cancel and -1 when it gets no field. The signature dialog
  // uses other values, with 0 for success.
  EXPECT_EQ(call.Result(), 1);
  EXPECT_STREQ(text, "1234");
}

TEST(InputBox, TwoMaskedFields) {
  char first[16] = "", second[16] = "";
  InputField one = {1, "New password:", first, 1, sizeof first};
  InputField two = {1, "Confirm:", second, 1, sizeof second};
  ModalCall call([&] { return InputBox(nullptr, &one, &two, "Change password", "OK", "Cancel"); });
  HWND dialog = WaitForWindow("Change password");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, 1015), "Confirm:");
  EXPECT_EQ(SendDlgItemMessageA(dialog, 1011, EM_GETPASSWORDCHAR, 0, 0), '*');
  Click(GetDlgItem(dialog, 1000));
  TypeText("abc");
  Click(GetDlgItem(dialog, 1011));
  // The two entries differ on purpose. InputBox still returns 1 and hands back both, so comparing
  // a password with its confirmation is left to the caller.
  TypeText("abd");
  Click(GetDlgItem(dialog, IDOK));
  EXPECT_EQ(call.Result(), 1);
  EXPECT_STREQ(first, "abc");
  EXPECT_STREQ(second, "abd");
}

TEST(InputBox, SecondFieldAloneTakesTheFirstPlaceAndCapacityIsKept) {
  char text[8] = "zzzzzzz";
  // States a capacity of 4 for an 8-byte buffer. Typing "abcdef" may then store "abc" and a
  // terminator in bytes 0 to 3, and bytes 4 to 6 must keep their "zzz".
  InputField field = {0, "Name:", text, 1, 4};
  ModalCall call([&] { return InputBox(nullptr, nullptr, &field, "Who", nullptr, nullptr); });
  HWND dialog = WaitForWindow("Who");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, 1014), "Name:");
  ClearEdit(GetDlgItem(dialog, 1000));
  TypeText("abcdef");
  Click(GetDlgItem(dialog, IDOK));
  EXPECT_EQ(call.Result(), 1);
  EXPECT_STREQ(text, "abc") << "at most capacity - 1 characters";
  EXPECT_EQ(std::string(text + 4, 3), "zzz");
}

TEST(InputBox, CancelAndNoFields) {
  char text[16] = "unchanged";
  InputField field = {0, "Name:", text, 1, sizeof text};
  ModalCall call([&] { return InputBox(nullptr, &field, nullptr, "Ask", "OK", "Cancel"); });
  HWND dialog = WaitForWindow("Ask");
  ASSERT_NE(dialog, nullptr);
  Click(GetDlgItem(dialog, 1000));
  TypeText("typed");
  Click(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(call.Result(), 0);
  EXPECT_STREQ(text, "unchanged");
  // With neither field given the call returns at once, so it needs no ModalCall.
  EXPECT_EQ(InputBox(nullptr, nullptr, nullptr, "Ask", "OK", "Cancel"), -1);
}

TEST(GrabFileName, CancelledLeavesTheBufferAlone) {
  char file[64] = "previous.gly";
  ModalCall call([&] {
    // The filter is a list of strings, each ended by a zero, with an empty string at the end. The
    // literal's own terminator supplies that last zero.
    return GrabFileName(nullptr, "Pick one", "C:\\", "Signature Files (*.gly)\0*.gly\0", file,
                        sizeof file);
  });
  HWND open = WaitForWindow("Pick one");
  ASSERT_NE(open, nullptr);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(call.Result(), -1);
  EXPECT_STREQ(file, "previous.gly");
}

}  // namespace
