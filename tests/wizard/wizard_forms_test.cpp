// The fax and scanner routes walked as a user walks them: the wizard prints its form through the
// Word host, which writes each printed page to its printer folder, and the tests read the page.
#include "PrintedPage.h"
#include "wizard_walk.h"
#include "word_test_support.h"

#include <FormPrinting.h>
#include <marlin/RegKey.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

namespace {

using namespace wizard_walk;
using marlin_testing::PrintedPagePath;
using marlin_testing::PrintedPageText;
using wordhost_testing::Wide;
using wordhost_testing::WordRunning;

constexpr char kFaxForm[] = "Lumeda Fax Form.doc";
constexpr char kScannerForm[] = "Lumeda Scanner Form.doc";

TEST(EncodeNameAndEmail, HexOfBothWithTheSumOfTheDigits) {
  const struct {
    const char* name;
    const char* email;
    const char* code;
  } cases[] = {
      {"abc", "none", "XXX6162637c6e6f6e657cXX1193X"},
      // "||": 7c7c, digits '7' 'c' '7' 'c' = 55 + 99 + 55 + 99.
      {"", "", "XXX7c7cXX308X"},
      // Bytes above 127 are written as their unsigned value.
      {"\xE9", "a", "XXXe97c617cXX569X"},
  };
  for (const auto& c : cases) {
    std::string code;
    ASSERT_EQ(wizard::EncodeNameAndEmail(c.name, c.email, &code), 0) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
  std::string untouched = "kept";
  EXPECT_EQ(wizard::EncodeNameAndEmail(nullptr, "x", &untouched), -1);
  EXPECT_EQ(wizard::EncodeNameAndEmail("x", nullptr, &untouched), -1);
  EXPECT_EQ(untouched, "kept");
}

// The wizard's installation folder holds the two forms; the Word host prints into a folder of the
// test's own.
class FormWalk : public WizardWalk {
 protected:
  void SetUp() override {
    WizardWalk::SetUp();
    for (const char* form : {kFaxForm, kScannerForm}) {
      const std::string source = std::string(MARLIN_FORMS_DIR) + "\\" + form;
      ASSERT_TRUE(CopyFileA(source.c_str(), install_.File(form).c_str(), TRUE)) << source;
    }
    ASSERT_TRUE(host_.Set("PrinterFolder", printer_.Path()));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_FALSE(WordRunning()) << "no Word runs before the walk";
  }
  void TearDown() override { CoUninitialize(); }

  // The fax page of a fresh wizard: "Fax" is the first device of a machine without handhelds.
  HWND ToFaxPage(const WizardSheet& sheet) const {
    return ToDevicePage(sheet, {VK_HOME}, IDC_EMAIL);
  }

  std::wstring PrintedJob(int job) const {
    return PrintedPageText(PrintedPagePath(printer_.Path(), job));
  }

  marlin_testing::ScopedTempDir printer_;
  marlin_testing::ScopedUserKey host_{"Software\\Lumeda\\WordHost"};
};

TEST_F(FormWalk, TheFaxFormCarriesTheNameTheEmailAndTheirCode) {
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND fax = ToFaxPage(sheet);
  ASSERT_NE(fax, nullptr);
  EXPECT_EQ(marlin_testing::ItemText(fax, IDC_USER_NAME), "Jane Doe") << "the Office user";

  sheet.TypeInto(IDC_USER_NAME, "");
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "The user name specified is invalid.");
  sheet.TypeInto(IDC_USER_NAME, "abc");
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, kWarning), "The e-mail specified is invalid.");
  sheet.TypeInto(IDC_EMAIL, "none");
  sheet.Press(WizardSheet::kNext);

  HWND finish = sheet.WaitForPage(IDC_VISIT_US, 60000);
  ASSERT_NE(finish, nullptr) << wizard.Describe();
  EXPECT_EQ(marlin_testing::ItemText(finish, IDC_TITLE).rfind("You have successfully", 0), 0u);
  const std::wstring page = PrintedJob(1);
  EXPECT_NE(page.find(L"Name:|abc|E-Mail:|none|"), std::wstring::npos)
      << std::string(page.begin(), page.end());
  EXPECT_NE(page.find(L"XXX6162637c6e6f6e657cXX1193X"), std::wstring::npos);
  EXPECT_TRUE(wordhost_testing::WaitUntilWordGone()) << "the Word started for the print is quit";

  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

TEST_F(FormWalk, ARunningWordPrintsTheScannerFormAndKeepsItsDocument) {
  marlin::ComPtr<IDispatch> word = wordhost_testing::StartWord();
  ASSERT_TRUE(word);
  marlin::ComPtr<IDispatch> documents = marlin::Get(word.Get(), L"Documents").value.AsObject();
  marlin::ComPtr<IDispatch> letter = marlin::Call(documents.Get(), L"Add").value.AsObject();
  ASSERT_TRUE(letter);
  marlin::ComPtr<IDispatch> content = marlin::Get(letter.Get(), L"Content").value.AsObject();
  ASSERT_TRUE(marlin::Call(content.Get(), L"InsertAfter", {marlin::Variant(L"Dear Sir")}).Ok());

  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND scanner = ToDevicePage(sheet, {VK_HOME, VK_DOWN}, IDC_SCANNER_FILE);
  ASSERT_NE(scanner, nullptr);
  // The file box does not matter for a new bitmap.
  sheet.TypeInto(IDC_SCANNER_FILE, "C:\\no\\such.bmp");
  marlin_testing::Click(GetDlgItem(scanner, IDC_NEW_BITMAP));
  sheet.Press(WizardSheet::kNext);

  HWND finish = sheet.WaitForPage(IDC_VISIT_US, 60000);
  ASSERT_NE(finish, nullptr) << wizard.Describe();
  EXPECT_EQ(marlin_testing::ItemText(finish, IDC_TITLE).rfind("Congratulations!", 0), 0u);
  const std::wstring page = PrintedJob(1);
  // The page draws word by word.
  EXPECT_NE(page.find(L"Name:|Jane|Doe|E-Mail:|none|"), std::wstring::npos)
      << std::string(page.begin(), page.end());
  std::string code;
  wizard::EncodeNameAndEmail("Jane Doe", "none", &code);
  EXPECT_NE(page.find(Wide(code)), std::wstring::npos);

  EXPECT_TRUE(WordRunning()) << "the user's Word goes on running";
  EXPECT_EQ(marlin::Get(documents.Get(), L"Count").value.AsLong(), 1) << "the form is closed";
  EXPECT_EQ(marlin::Get(content.Get(), L"Text").value.AsText().rfind(L"Dear Sir", 0), 0u);
  sheet.Press(WizardSheet::kFinish);
  EXPECT_EQ(wizard.WaitForExit(), 0);
  content.Reset();
  letter.Reset();
  documents.Reset();
  marlin::Call(word.Get(), L"Quit", {marlin::Variant(0L)});
}

TEST_F(FormWalk, AMissingFormIsNotPrintedAndItsWordIsQuit) {
  ASSERT_TRUE(DeleteFileA(install_.File(kFaxForm).c_str()));
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  ASSERT_NE(ToFaxPage(sheet), nullptr);
  sheet.TypeInto(IDC_EMAIL, "jane@example.com");
  sheet.Press(WizardSheet::kNext);
  EXPECT_NE(Answer(wizard, kWarning).find("unable to print"), std::string::npos);
  EXPECT_NE(sheet.WaitForPage(IDC_EMAIL), nullptr) << "the page stays";
  EXPECT_TRUE(wordhost_testing::WaitUntilWordGone());
  EXPECT_TRUE(marlin_testing::FilesIn(printer_.Path()).empty()) << "nothing printed";
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDYES);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

// Word.Application names a class whose server program is not there, as on a machine where Word's
// installation is broken; the registration comes back whatever the test does.
class BrokenWord {
 public:
  BrokenWord() {
    HKEY classes = HKEY_CLASSES_ROOT;
    if (key_.Open(classes, "Word.Application\\CLSID", KEY_READ | KEY_SET_VALUE) != ERROR_SUCCESS)
      return;
    char value[64] = {};
    if (!key_.ReadText(nullptr, value, sizeof value)) return;
    saved_ = value;
    marlin::RegKey server;
    if (server.Create(classes, (std::string("CLSID\\") + kBroken + "\\LocalServer32").c_str(),
                      KEY_SET_VALUE) != ERROR_SUCCESS ||
        server.WriteText(nullptr, "C:\\no-such-folder\\word.exe") != ERROR_SUCCESS)
      return;
    broken_ = key_.WriteText(nullptr, kBroken) == ERROR_SUCCESS;
  }
  ~BrokenWord() {
    if (!saved_.empty()) key_.WriteText(nullptr, saved_.c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kBroken).c_str());
  }
  BrokenWord(const BrokenWord&) = delete;
  BrokenWord& operator=(const BrokenWord&) = delete;

  bool Broken() const { return broken_; }

 private:
  static constexpr char kBroken[] = "{5B1F0E3A-8C2D-4E67-9A10-3D4C5E6F7A8B}";
  marlin::RegKey key_;
  std::string saved_;
  bool broken_ = false;
};

TEST_F(FormWalk, AWordThatCannotStartIsReportedBeforeTheScannerFormFails) {
  const BrokenWord broken;
  ASSERT_TRUE(broken.Broken());
  ChildProcess wizard("SigWizard.exe", "");
  const WizardSheet sheet = Sheet(wizard);
  HWND scanner = ToDevicePage(sheet, {VK_HOME, VK_DOWN}, IDC_SCANNER_FILE);
  ASSERT_NE(scanner, nullptr);
  marlin_testing::Click(GetDlgItem(scanner, IDC_NEW_BITMAP));
  sheet.Press(WizardSheet::kNext);
  EXPECT_EQ(Answer(wizard, "Lumeda Installation"),
            "MS Word automation failed.  Unable to create the application instance.");
  EXPECT_NE(Answer(wizard, kWarning).find("Lumeda Scanner Form.doc"), std::string::npos);
  EXPECT_NE(sheet.WaitForPage(IDC_SCANNER_FILE), nullptr) << "the page stays";
  sheet.Press(WizardSheet::kCancel);
  Answer(wizard, kInfo, IDYES);
  EXPECT_EQ(wizard.WaitForExit(), 0);
}

}  // namespace
