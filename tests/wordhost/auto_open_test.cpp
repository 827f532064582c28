// The normal template's AutoOpen procedure runs when the host opens a document: the stored text is
// what runs, and a procedure that does not compile is reported while the document still opens.
#include "GuiDriver.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "word_test_support.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

using wordhost_testing::Wide;

class AutoOpen : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Set("NormalTemplate", folder_.File("Normal.dot")));
    WordTest::SetUp();
    if (HasFatalFailure()) return;
    // A document to open, saved with a new host before any macro exists.
    ComPtr<IDispatch> document = NewDocument();
    marlin::Call(Object(marlin::Call(document.Get(), L"Range", {Variant(0), Variant(0)})).Get(),
                 L"InsertBefore", {Variant(L"Body")});
    ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(DocumentPath())}).Ok());
    marlin::Call(document.Get(), L"Close", {Variant(0)});
  }

  std::wstring DocumentPath() const { return Wide(folder_.File("letter.whd")); }

  // Adds a module with `source` to the normal template.
  void AddModule(const wchar_t* source) {
    ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
    ComPtr<IDispatch> components =
        Object(marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
    ComPtr<IDispatch> module = Object(marlin::Call(components.Get(), L"Add", {Variant(1)}));
    ComPtr<IDispatch> code = Object(marlin::Get(module.Get(), L"CodeModule"));
    ASSERT_TRUE(marlin::Call(code.Get(), L"AddFromString", {Variant(source)}).Ok());
  }

  ComPtr<IDispatch> Open() {
    return Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Open",
                               {Variant(DocumentPath())}));
  }
  static std::wstring Text(IDispatch* document) {
    return marlin::Get(Object(marlin::Get(document, L"Content")).Get(), L"Text").value.AsText();
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{"Software\\Lumeda\\WordHost"};
};

TEST_F(AutoOpen, TheStoredProcedureRunsWhenADocumentOpens) {
  AddModule(
      L"Sub AutoOpen()\n"
      L"  Dim r\n"
      L"  Set r = ActiveDocument.Content\n"
      L"  If Mid(r.Text, 1, 4) = \"Body\" Then r.InsertBefore \"Seen: \"\n"
      L"End Sub\n");
  ComPtr<IDispatch> document = Open();
  ASSERT_TRUE(document);
  EXPECT_EQ(Text(document.Get()), L"Seen: Body\r");
}

TEST_F(AutoOpen, ChangingTheTextChangesWhatRuns) {
  AddModule(
      L"Sub AutoOpen()\n"
      L"  If Mid(ActiveDocument.Content.Text, 1, 4) = \"Other\" Then\n"
      L"    ActiveDocument.Content.InsertBefore \"Seen: \"\n"
      L"  End If\n"
      L"End Sub\n");
  ComPtr<IDispatch> document = Open();
  ASSERT_TRUE(document);
  EXPECT_EQ(Text(document.Get()), L"Body\r") << "the comparison no longer matches";
}

TEST_F(AutoOpen, AProcedureThatDoesNotCompileIsReportedAndTheDocumentOpens) {
  AddModule(
      L"Sub AutoOpen()\n"
      L"  If True Then\n"
      L"    ActiveDocument.Content.InsertBefore \"never\"\n"
      L"End Sub\n");
  marlin_testing::MessageBoxDismisser reports("Microsoft Visual Basic", 0);
  ComPtr<IDispatch> document = Open();
  ASSERT_TRUE(document);
  EXPECT_EQ(Text(document.Get()), L"Body\r");
  EXPECT_EQ(reports.Dismissed(), 1);
  EXPECT_EQ(reports.LastText().rfind("Compile error:", 0), 0u) << reports.LastText();
}

// A program reading documents someone else made switches the auto macros off for its opens
// (msoAutomationSecurityForceDisable) and puts the setting back; Activate then picks the document
// the next reader of ActiveDocument works on.
TEST_F(AutoOpen, ForceDisabledAutomationSecurityOpensWithoutTheMacro) {
  AddModule(
      L"Sub AutoOpen()\n"
      L"  ActiveDocument.Content.InsertBefore \"Seen: \"\n"
      L"End Sub\n");
  EXPECT_EQ(marlin::Get(word_.Get(), L"AutomationSecurity").value.AsLong(), 1L) << "the default";
  ASSERT_TRUE(marlin::Put(word_.Get(), L"AutomationSecurity", Variant(3)).Ok());
  ComPtr<IDispatch> quiet = Open();
  ASSERT_TRUE(quiet);
  EXPECT_EQ(Text(quiet.Get()), L"Body\r");
  marlin::Call(quiet.Get(), L"Close", {Variant(0)});

  for (const long refused : {0L, 4L})
    EXPECT_FALSE(marlin::Put(word_.Get(), L"AutomationSecurity", Variant(refused)).Ok()) << refused;
  EXPECT_EQ(marlin::Get(word_.Get(), L"AutomationSecurity").value.AsLong(), 3L);
  ASSERT_TRUE(marlin::Put(word_.Get(), L"AutomationSecurity", Variant(1)).Ok());
  ComPtr<IDispatch> document = Open();
  ASSERT_TRUE(document);
  EXPECT_EQ(Text(document.Get()), L"Seen: Body\r") << "the macro runs again";

  ComPtr<IDispatch> other = NewDocument();
  ASSERT_TRUE(other);
  const auto activeName = [this] {
    return marlin::Get(Object(marlin::Get(word_.Get(), L"ActiveDocument")).Get(), L"FullName")
        .value.AsText();
  };
  EXPECT_NE(activeName(), DocumentPath());
  ASSERT_TRUE(marlin::Call(document.Get(), L"Activate").Ok());
  EXPECT_EQ(activeName(), DocumentPath());
}

// The verification macro as the template patcher installs it, for the test control's ProgID.
std::string MacroText(int prefixLength) {
  return "Sub AutoOpen()\n"
         "Dim tmp$\n"
         "On Error Resume Next\n"
         "For Each s In ActiveDocument.InlineShapes\n"
         "If s.Type = wdInlineShapeEmbeddedOLEObject Then\n"
         "If Mid(s.OLEFormat.ProgID, 1, " +
         std::to_string(prefixLength) +
         ") = \"Marlin.TestControl\" Then\n"
         "s.Activate\n"
         "End If\n"
         "End If\n"
         "Next\n"
         "On Error GoTo 0\n"
         "End Sub\n";
}

class VerificationMacro : public AutoOpen,
                          public ::testing::WithParamInterface<std::pair<int, bool>> {};

// Opening a document with the control embedded activates it when the macro's prefix length
// matches the prefix it compares, and not otherwise.
TEST_P(VerificationMacro, ActivatesTheMatchingControlsOfEveryOpenedDocument) {
  const int prefixLength = GetParam().first;
  const bool activates = GetParam().second;
  {
    ComPtr<IDispatch> document = NewDocument();
    ComPtr<IDispatch> shapes = Object(marlin::Get(document.Get(), L"InlineShapes"));
    ASSERT_TRUE(
        Object(marlin::Call(shapes.Get(), L"AddOLEObject", {Variant(L"Marlin.TestControl.1")})));
    const std::wstring path = Wide(folder_.File("control.whd"));
    ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(path)}).Ok());
    ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());
  }
  const std::string source = folder_.File("lmr.txt");
  const std::string macro = MacroText(prefixLength);
  ASSERT_TRUE(
      marlin_testing::WriteFileBytes(source, std::vector<uint8_t>(macro.begin(), macro.end())));
  ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
  ComPtr<IDispatch> components =
      Object(marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
  ComPtr<IDispatch> module = Object(marlin::Call(components.Get(), L"Add", {Variant(1)}));
  ASSERT_TRUE(marlin::Put(module.Get(), L"Name", Variant(L"LumedaReceive")).Ok());
  ASSERT_TRUE(marlin::Call(Object(marlin::Get(module.Get(), L"CodeModule")).Get(), L"AddFromFile",
                           {Variant(Wide(source))})
                  .Ok());

  ComPtr<IDispatch> opened =
      Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Open",
                          {Variant(Wide(folder_.File("control.whd")))}));
  ASSERT_TRUE(opened);
  ComPtr<IDispatch> shape = Object(marlin::Call(
      Object(marlin::Get(opened.Get(), L"InlineShapes")).Get(), L"Item", {Variant(1)}));
  ComPtr<IDispatch> control =
      Object(marlin::Get(Object(marlin::Get(shape.Get(), L"OLEFormat")).Get(), L"Object"));
  ASSERT_TRUE(control);
  EXPECT_EQ(marlin::Get(control.Get(), L"WindowCreated").value.AsBool(), activates)
      << "prefix length " << prefixLength;
}

INSTANTIATE_TEST_SUITE_P(PrefixLengths, VerificationMacro,
                         ::testing::Values(std::make_pair(18, true), std::make_pair(17, false)));

}  // namespace
