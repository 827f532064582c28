// The normal template and its VBA project through real COM: modules added, named and filled from
// a file, saved, and found again by the next host.
#include "ScopedUserKey.h"
#include "TempDir.h"

#include "word_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

using wordhost_testing::Wide;

// Runs the host against a template file in a temporary folder. Unlike the shared host fixture it
// starts no host in SetUp, because the setting must be written first and a test may stop the host
// and start another to see what was saved.
class NormalTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(settings_.Set("NormalTemplate", TemplatePath()));
  }
  void TearDown() override {
    // The host must be quit and its pointer released while COM is still initialised on this
    // thread.
    StopWord();
    CoUninitialize();
  }

  std::string TemplatePath() const { return folder_.File("Normal.dot"); }

  ComPtr<IDispatch> StartWord() {
    CLSID clsid = {};
    CLSIDFromProgID(L"Word.Application", &clsid);
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, word_.ReceiveVoid()),
        S_OK);
    return word_;
  }
  // Clears word_ after Quit, so a second call does nothing. TearDown relies on that when a test
  // has already stopped its host.
  void StopWord() {
    if (word_) marlin::Call(word_.Get(), L"Quit");
    word_.Reset();
  }
  // Walks from the running host to the module collection on each call. After a restart it must be
  // called again, since objects from the earlier host do not lead to the new one.
  ComPtr<IDispatch> Components() {
    ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
    ComPtr<IDispatch> project = Object(marlin::Get(normal.Get(), L"VBProject"));
    return Object(marlin::Get(project.Get(), L"VBComponents"));
  }
  static std::wstring Name(IDispatch* component) {
    return marlin::Get(component, L"Name").value.AsText();
  }

  // Members are destroyed in reverse order: the host pointer, then the settings key, then the
  // folder with the template.
  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{"Software\\Lumeda\\WordHost"};
  ComPtr<IDispatch> word_;
};

TEST_F(NormalTemplate, ModulesAddedFromAFileAreSavedAndFoundAgain) {
  StartWord();
  ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
  EXPECT_EQ(marlin::Get(normal.Get(), L"FullName").value.AsText(), Wide(TemplatePath()));
  ComPtr<IDispatch> components = Components();
  // A new template already holds one component, ThisDocument, so each count below is one more than
  // the modules added.
  ASSERT_EQ(marlin::Get(components.Get(), L"Count").value.AsLong(), 1);
  EXPECT_EQ(Name(Object(marlin::Call(components.Get(), L"Item", {Variant(1)})).Get()),
            L"ThisDocument");

  ComPtr<IDispatch> module = Object(marlin::Call(components.Get(), L"Add", {Variant(1)}));
  ASSERT_TRUE(module);
  EXPECT_EQ(Name(module.Get()), L"Module1");
  ASSERT_TRUE(marlin::Put(module.Get(), L"Name", Variant(L"LumedaReceive")).Ok());
  const std::string source = folder_.File("lmr.txt");
  // The file has three lines: an Attribute line naming the module x, then Sub AutoOpen() and End
  // Sub. Two are counted as code, and the module is still found as LumedaReceive later, so the x
  // does not replace the name set above.
  ASSERT_TRUE(marlin_testing::WriteFileBytes(
      source,
      {'A', 't', 't', 'r', 'i', 'b',  'u',  't',  'e', ' ', 'V', 'B', '_', 'N', 'a',  'm', 'e',
       ' ', '=', ' ', '"', 'x', '"',  '\r', '\n', 'S', 'u', 'b', ' ', 'A', 'u', 't',  'o', 'O',
       'p', 'e', 'n', '(', ')', '\r', '\n', 'E',  'n', 'd', ' ', 'S', 'u', 'b', '\r', '\n'}));
  ComPtr<IDispatch> code = Object(marlin::Get(module.Get(), L"CodeModule"));
  ASSERT_TRUE(marlin::Call(code.Get(), L"AddFromFile", {Variant(Wide(source))}).Ok());
  EXPECT_EQ(marlin::Get(code.Get(), L"CountOfLines").value.AsLong(), 2)
      << "the module's name line is not code";
  // The arguments are the first line, counted from 1, and the number of lines. They come back
  // joined by CR LF with none after the last.
  EXPECT_EQ(marlin::Get(code.Get(), L"Lines", {Variant(1), Variant(2)}).value.AsText(),
            L"Sub AutoOpen()\r\nEnd Sub");
  // A file that cannot be read must leave the module's code alone: the next host still finds two
  // lines.
  EXPECT_FALSE(marlin::Call(code.Get(), L"AddFromFile", {Variant(L"C:\\no\\such.txt")}).Ok());
  // The second host is a new process and knows only what this call wrote to the file.
  ASSERT_TRUE(marlin::Call(normal.Get(), L"Save").Ok());
  StopWord();

  StartWord();
  components = Components();
  ASSERT_EQ(marlin::Get(components.Get(), L"Count").value.AsLong(), 2);
  ComPtr<IDispatch> again =
      Object(marlin::Call(components.Get(), L"Item", {Variant(L"LumedaReceive")}));
  ASSERT_TRUE(again);
  EXPECT_EQ(marlin::Get(again.Get(), L"Type").value.AsLong(), 1);
  EXPECT_EQ(marlin::Get(Object(marlin::Get(again.Get(), L"CodeModule")).Get(), L"CountOfLines")
                .value.AsLong(),
            2);
}

// Word keeps its templates folder; in a profile where it never saved a template the folder is
// made with the template.
TEST_F(NormalTemplate, SavingMakesTheFoldersAFreshProfileLacks) {
  const std::string path = folder_.File("Microsoft\\Templates\\Normal.dot");
  // Replaces the path from SetUp, and has to come before StartWord so that the host starts with
  // it. Neither folder in the path has been made.
  ASSERT_TRUE(settings_.Set("NormalTemplate", path));
  StartWord();
  ComPtr<IDispatch> module = Object(marlin::Call(Components().Get(), L"Add", {Variant(1)}));
  ASSERT_TRUE(module);
  ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
  ASSERT_TRUE(marlin::Call(normal.Get(), L"Save").Ok());
  StopWord();
  EXPECT_FALSE(marlin_testing::ReadFileBytes(path).empty());

  StartWord();
  EXPECT_EQ(marlin::Get(Components().Get(), L"Count").value.AsLong(), 2) << "found again";
}

TEST_F(NormalTemplate, NamesMustBeIdentifiersAndUnique) {
  StartWord();
  ComPtr<IDispatch> components = Components();
  ComPtr<IDispatch> first = Object(marlin::Call(components.Get(), L"Add", {Variant(1)}));
  ComPtr<IDispatch> second = Object(marlin::Call(components.Get(), L"Add", {Variant(1)}));
  EXPECT_EQ(Name(second.Get()), L"Module2");
  // Each name is tried on Module2. "module1" clashes with Module1 although the case differs, "2nd"
  // starts with a digit, and the last two hold a space or nothing at all.
  const struct {
    const wchar_t* name;
    const wchar_t* error;
  } refused[] = {{L"module1", L"Name conflicts with existing module."},
                 {L"2nd", L"Invalid module name."},
                 {L"has space", L"Invalid module name."},
                 {L"", L"Invalid module name."}};
  for (const auto& r : refused) {
    const marlin::CallResult result = marlin::Put(second.Get(), L"Name", Variant(r.name));
    EXPECT_FALSE(result.Ok()) << r.name;
    EXPECT_EQ(result.error, r.error) << r.name;
  }
  // Error 9 is Visual Basic's "Subscript out of range"; the control facility lets a script see it
  // as that number.
  EXPECT_EQ(marlin::Call(components.Get(), L"Item", {Variant(L"Nothing")}).hr,
            MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 9));
  EXPECT_FALSE(marlin::Call(components.Get(), L"Add", {Variant(2)}).Ok());
}

TEST_F(NormalTemplate, ADamagedTemplateFileLeavesANewTemplate) {
  // The file has to be there before the host starts. A count of 1 below means nothing was taken
  // from it but a new template's ThisDocument.
  ASSERT_TRUE(marlin_testing::WriteFileBytes(
      TemplatePath(), {'W', 'H', 'D', 'O', 'T', '1', 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1}));
  StartWord();
  ComPtr<IDispatch> components = Components();
  ASSERT_TRUE(components) << "the host runs";
  EXPECT_EQ(marlin::Get(components.Get(), L"Count").value.AsLong(), 1);
}

}  // namespace
