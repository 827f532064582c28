// Modules imported from files into the normal template, and the host's Macros dialog: opened from
// the menu or with Alt+F8, it lists the public Subs and runs the one picked on the active document.
#include "GuiDriver.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "MacrosDialogDriver.h"
#include "word_test_support.h"

#include <string>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::MacrosInput;
using wordhost_testing::Object;
using wordhost_testing::Variant;
using wordhost_testing::Wide;

class ImportedModules : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Set("NormalTemplate", folder_.File("Normal.dot")));
    WordTest::SetUp();
  }

  ComPtr<IDispatch> Components() {
    ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
    return Object(
        marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
  }
  // Writes `text` as a module file and imports it; the new component.
  ComPtr<IDispatch> Import(const std::string& fileName, const std::string& text) {
    const std::string path = folder_.File(fileName);
    EXPECT_TRUE(
        marlin_testing::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    return Object(marlin::Call(Components().Get(), L"Import", {Variant(Wide(path))}));
  }
  static std::wstring Name(IDispatch* component) {
    return marlin::Get(component, L"Name").value.AsText();
  }
  static std::wstring Code(IDispatch* component) {
    ComPtr<IDispatch> code = Object(marlin::Get(component, L"CodeModule"));
    const long lines = marlin::Get(code.Get(), L"CountOfLines").value.AsLong();
    return marlin::Get(code.Get(), L"Lines", {Variant(1L), Variant(lines)}).value.AsText();
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{"Software\\Lumeda\\WordHost"};
};

TEST_F(ImportedModules, TakeTheirNameFromVbNameAndLeaveTheAttributesOut) {
  const std::string file =
      "Attribute VB_Name = \"Signing\"\r\nAttribute VB_Description = \"x\"\r\n"
      "Public Sub Sign()\r\nAttribute Sign.VB_Description = \"Signs\"\r\nEnd Sub\r\n";
  ComPtr<IDispatch> first = Import("Signing.bas", file);
  ASSERT_TRUE(first);
  EXPECT_EQ(Name(first.Get()), L"Signing");
  EXPECT_EQ(marlin::Get(first.Get(), L"Type").value.AsLong(), 1) << "a standard module";
  EXPECT_EQ(Code(first.Get()),
            L"Public Sub Sign()\r\nAttribute Sign.VB_Description = \"Signs\"\r\nEnd Sub");

  // Imported again, as the editor does, under the name with a number.
  ComPtr<IDispatch> second = Import("again.bas", file);
  ASSERT_TRUE(second);
  EXPECT_EQ(Name(second.Get()), L"Signing1");
  EXPECT_EQ(marlin::Get(Components().Get(), L"Count").value.AsLong(), 3);

  // Without a name it is a ModuleN; a missing file is an error and adds nothing.
  ComPtr<IDispatch> unnamed = Import("plain.bas", "Sub A()\r\nEnd Sub\r\n");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(Name(unnamed.Get()), L"Module1");
  EXPECT_FALSE(
      marlin::Call(Components().Get(), L"Import", {Variant(Wide(folder_.File("missing.bas")))})
          .Ok());
  EXPECT_EQ(marlin::Get(Components().Get(), L"Count").value.AsLong(), 4);
}

// Two documents, the second active; modules with Subs to list and run.
class MacrosDialog : public ImportedModules {
 protected:
  void SetUp() override {
    ImportedModules::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Import("marks.bas",
                       "Attribute VB_Name = \"Marks\"\r\n"
                       "Public Sub MarkDocument()\r\n"
                       "  ActiveDocument.Content.InsertBefore \"marked \"\r\n"
                       "End Sub\r\n"
                       "Private Sub Hidden()\r\nEnd Sub\r\n"
                       "Sub Another()\r\n"
                       "  ActiveDocument.Content.InsertBefore \"another \"\r\n"
                       "End Sub\r\n"));
    ASSERT_TRUE(
        Import("other.bas", "Attribute VB_Name = \"Other\"\r\nSub Another()\r\nEnd Sub\r\n"));
    for (ComPtr<IDispatch>* document : {&inactive_, &active_}) {
      *document = NewDocument();
      ASSERT_TRUE(*document);
      ASSERT_TRUE(marlin::Call(Object(marlin::Get(document->Get(), L"Content")).Get(),
                               L"InsertBefore", {Variant(L"Body")})
                      .Ok());
    }
    ASSERT_TRUE(marlin::Put(word_.Get(), L"Visible", Variant(true)).Ok());
    host_ = wordhost_testing::HostWindow();
    ASSERT_NE(host_, nullptr);
  }
  void ReleaseObjects() override {
    inactive_.Reset();
    active_.Reset();
  }
  static std::wstring Text(IDispatch* document) {
    return marlin::Get(Object(marlin::Get(document, L"Content")).Get(), L"Text").value.AsText();
  }
  // The active document's text once it is no longer `before`, or `before` after 5 s.
  std::wstring TextAfterChange(const std::wstring& before) {
    std::wstring text = Text(active_.Get());
    for (int i = 0; i < 50 && text == before; ++i) {
      marlin_testing::PumpMessages(100);
      text = Text(active_.Get());
    }
    return text;
  }

  ComPtr<IDispatch> inactive_, active_;
  HWND host_ = nullptr;
};

const std::vector<std::wstring> kListed = {L"MarkDocument", L"Marks.Another", L"Other.Another"};

TEST_F(MacrosDialog, OpensFromTheMenuAndTheAcceleratorWithThePublicSubsSorted) {
  for (const MacrosInput input : {MacrosInput::kMenu, MacrosInput::kAccelerator}) {
    HWND dialog = wordhost_testing::OpenMacrosDialog(host_, input);
    ASSERT_NE(dialog, nullptr) << static_cast<int>(input);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), host_) << "modal over the document window";
    EXPECT_EQ(wordhost_testing::ListedMacros(dialog), kListed);
    marlin_testing::Click(GetDlgItem(dialog, IDCANCEL));
    EXPECT_TRUE(marlin_testing::WaitUntilGone(dialog, 5000));
  }
}

TEST_F(MacrosDialog, RunRunsThePickedMacroOnTheActiveDocumentAndCancelRunsNothing) {
  HWND dialog = wordhost_testing::OpenMacrosDialog(host_, MacrosInput::kAccelerator);
  ASSERT_NE(dialog, nullptr);
  marlin_testing::Click(GetDlgItem(dialog, IDCANCEL));
  ASSERT_TRUE(marlin_testing::WaitUntilGone(dialog, 5000));
  marlin_testing::PumpMessages(500);
  EXPECT_EQ(Text(active_.Get()), L"Body\r") << "Cancel runs nothing";

  dialog = wordhost_testing::OpenMacrosDialog(host_, MacrosInput::kAccelerator);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(wordhost_testing::ClickListItem(dialog, 1), 1);
  marlin_testing::Click(GetDlgItem(dialog, IDOK));
  ASSERT_TRUE(marlin_testing::WaitUntilGone(dialog, 5000));
  EXPECT_EQ(TextAfterChange(L"Body\r"), L"another Body\r") << "Marks.Another ran";
  EXPECT_EQ(Text(inactive_.Get()), L"Body\r");
}

// Application.Run takes a macro by the name the dialog lists, or by Module.Name; a name that is no
// public macro is refused with Word's words and runs nothing.
TEST_F(MacrosDialog, ApplicationRunRunsAMacroByItsListedOrItsFullName) {
  const struct {
    const wchar_t* name;
    bool runs;
    const wchar_t* text;  // the active document's afterwards
  } cases[] = {{L"markdocument", true, L"marked Body\r"},
               {L"Marks.Another", true, L"another marked Body\r"},
               {L"Another", false, L"another marked Body\r"},  // two modules have it
               {L"Hidden", false, L"another marked Body\r"},   // private
               {L"Marks.Missing", false, L"another marked Body\r"}};
  for (const auto& c : cases) {
    const marlin::CallResult result = marlin::Call(word_.Get(), L"Run", {Variant(c.name)});
    EXPECT_EQ(result.Ok(), c.runs) << c.name;
    if (!c.runs) {
      EXPECT_EQ(result.error, L"Unable to run the specified macro") << c.name;
    }
    EXPECT_EQ(Text(active_.Get()), c.text) << c.name;
    EXPECT_EQ(Text(inactive_.Get()), L"Body\r") << c.name;
  }
}

}  // namespace
