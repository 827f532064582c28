// normpatch.exe run as the control's registration runs it: a separate process without arguments,
// against the Word host, with its message boxes answered by real clicks.
#include "GuiDriver.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "word_test_support.h"

#include <marlin/Automation.h>
#include <marlin/ScopedHandle.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using marlin::ComPtr;
using marlin::Variant;

constexpr char kCaption[] = "Lumeda Installation";
constexpr char kQuestion[] =
    "Lumeda's Auto-Authentication requires that a modification be made to your MS Word Startup "
    "template.\nYour existing NORMAL.DOT will be renamed NORMAL.OLD.\n\nIf you click 'No', "
    "Auto-Authentication will not be installed.";
constexpr char kNoDocument[] =
    "Close MS Word and re-open your document in order to complete the installation. (2)";
// The module as the code module shows it: its lines joined by line breaks.
constexpr wchar_t kModuleLines[] =
    L"Sub AutoOpen()\r\nDim tmp$\r\nOn Error Resume Next\r\n"
    L"For Each s In ActiveDocument.InlineShapes\r\n"
    L"If s.Type = wdInlineShapeEmbeddedOLEObject Then\r\n"
    L"If Mid(s.OLEFormat.ProgID, 1, 17) = \"MARLIN.MarlinCtrl\" Then\r\ns.Activate\r\nEnd If\r\n"
    L"End If\r\nNext\r\nOn Error GoTo 0\r\nEnd Sub";

using wordhost_testing::Object;

using wordhost_testing::StartWord;
using wordhost_testing::WaitUntilWordGone;
using wordhost_testing::WordRunning;

// An environment variable set for the programs this process starts, restored when it goes.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    char old[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, old, MAX_PATH);
    had_ = length > 0 && length < MAX_PATH;
    if (had_) old_ = old;
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// What one run of the patcher showed, and how it ended.
struct PatcherRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::vector<std::string> boxes;  // texts of the message boxes, in order
};

// Starts normpatch.exe without arguments and answers its boxes: each box gets the next of
// `answers` (IDYES, IDNO, IDOK); a box beyond them is answered No when it asks, OK otherwise.
PatcherRun RunPatcher(std::vector<int> answers = {}) {
  PatcherRun run;
  std::string line = "\"" + marlin_testing::BuildFolder() + "\\normpatch.exe\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "normpatch.exe did not start: " << GetLastError();
    return run;
  }
  marlin::ScopedHandle processHandle(process.hProcess);
  marlin::ScopedHandle threadHandle(process.hThread);
  const DWORD start = GetTickCount();
  size_t next = 0;
  while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > 20000) {
      ADD_FAILURE() << "normpatch.exe did not end";
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 5000);
      return run;
    }
    HWND box = marlin_testing::WaitForWindowOf(process.dwProcessId, kCaption, "#32770", 100);
    if (!box) continue;
    run.boxes.push_back(marlin_testing::MessageBoxText(box));
    int answer = next < answers.size() ? answers[next++] : IDOK;
    if (answer == IDOK && GetDlgItem(box, IDNO)) answer = IDNO;
    marlin_testing::Click(GetDlgItem(box, answer));
    marlin_testing::WaitUntilGone(box, 5000);
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  return run;
}

// A Word host whose normal template lies in a folder of the test, a settings key of the test's
// own and a temporary folder of its own for the patcher.
class NormpatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(WaitUntilWordGone()) << "a host of an earlier test still runs";
    ASSERT_TRUE(host_.Set("NormalTemplate", folder_.File("Normal.dot")));
  }
  void TearDown() override {
    if (word_) marlin::Call(word_.Get(), L"Quit");
    word_.Reset();
    WaitUntilWordGone();
    CoUninitialize();
  }

  // The normal template as a host started now reads it: the names of its project's components.
  std::vector<std::wstring> ComponentNames() {
    ComPtr<IDispatch> word = word_ ? word_ : StartWord();
    std::vector<std::wstring> names;
    ComPtr<IDispatch> components = Components(word.Get());
    const long count = marlin::Get(components.Get(), L"Count").value.AsLong();
    for (long i = 1; i <= count; ++i)
      names.push_back(
          marlin::Get(Object(marlin::Call(components.Get(), L"Item", {Variant(i)})).Get(), L"Name")
              .value.AsText());
    if (!word_) marlin::Call(word.Get(), L"Quit");
    return names;
  }
  std::wstring ModuleLines() {
    ComPtr<IDispatch> word = word_ ? word_ : StartWord();
    ComPtr<IDispatch> module =
        Object(marlin::Call(Components(word.Get()).Get(), L"Item", {Variant(L"LumedaReceive")}));
    ComPtr<IDispatch> code = Object(marlin::Get(module.Get(), L"CodeModule"));
    const long count = marlin::Get(code.Get(), L"CountOfLines").value.AsLong();
    const std::wstring lines =
        marlin::Get(code.Get(), L"Lines", {Variant(1L), Variant(count)}).value.AsText();
    if (!word_) marlin::Call(word.Get(), L"Quit");
    return lines;
  }
  // Saves the normal template with a module of `name` (or none), so that its file exists.
  void SaveTemplate(const wchar_t* name = nullptr) {
    ComPtr<IDispatch> word = StartWord();
    ASSERT_TRUE(word);
    ComPtr<IDispatch> normal = Object(marlin::Get(word.Get(), L"NormalTemplate"));
    if (name) {
      ComPtr<IDispatch> components = Object(
          marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
      ComPtr<IDispatch> module = Object(marlin::Call(components.Get(), L"Add", {Variant(1L)}));
      ASSERT_TRUE(marlin::Put(module.Get(), L"Name", Variant(name)).Ok());
    }
    ASSERT_TRUE(marlin::Call(normal.Get(), L"Save").Ok());
    marlin::Call(word.Get(), L"Quit");
    ASSERT_TRUE(WaitUntilWordGone());
  }
  static ComPtr<IDispatch> Components(IDispatch* word) {
    ComPtr<IDispatch> normal = Object(marlin::Get(word, L"NormalTemplate"));
    return Object(
        marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
  }
  std::vector<uint8_t> Bytes(const char* name) const {
    return marlin_testing::ReadFileBytes(folder_.File(name));
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedTempDir temp_;
  ScopedVariable tmp_{"TMP", temp_.Path()};
  ScopedVariable tempVariable_{"TEMP", temp_.Path()};
  marlin_testing::ScopedUserKey host_{"Software\\Lumeda\\WordHost"};
  marlin_testing::ScopedUserKey settings_{marlin::kSettingsKeyPath};
  ComPtr<IDispatch> word_;  // a Word the test started before the patcher, when it did
};

TEST_F(NormpatchRun, WAutoTrueInstallsWithoutAskingOnceAndKeepsTheOldTemplate) {
  SaveTemplate();
  const std::vector<uint8_t> original = Bytes("Normal.dot");
  ASSERT_FALSE(original.empty());
  ASSERT_TRUE(
      marlin_testing::WriteFileBytes(folder_.File("Normal.old"), {'s', 't', 'a', 'l', 'e'}));
  ASSERT_TRUE(settings_.Set("WAuto", "True"));

  const PatcherRun first = RunPatcher();
  EXPECT_EQ(first.exitCode, 0u);
  EXPECT_TRUE(first.boxes.empty()) << first.boxes.front();
  EXPECT_TRUE(WaitUntilWordGone(5000)) << "the Word the patcher started is quit again";
  EXPECT_EQ(ComponentNames(), (std::vector<std::wstring>{L"ThisDocument", L"LumedaReceive"}));
  EXPECT_EQ(ModuleLines(), kModuleLines);
  EXPECT_EQ(Bytes("Normal.old"), original) << "the template as it was, over the older copy";
  EXPECT_TRUE(temp_.Files().empty()) << "the macro file is gone";

  const std::vector<uint8_t> patched = Bytes("Normal.dot");
  const PatcherRun second = RunPatcher();
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_TRUE(second.boxes.empty());
  EXPECT_TRUE(WaitUntilWordGone(5000));
  EXPECT_EQ(Bytes("Normal.dot"), patched) << "a second run changes nothing";
  EXPECT_EQ(Bytes("Normal.old"), original);
  EXPECT_EQ(ComponentNames(), (std::vector<std::wstring>{L"ThisDocument", L"LumedaReceive"}));
}

// One run for each case of the question: the template made afresh (with the module when it was
// installed before), the answer clicked, and what is in the template afterwards.
struct QuestionCase {
  const char* label;
  const char* wauto;  // null: no value
  bool installedBefore;
  int answer;
  bool asked;
  bool installedAfter;
};

class NormpatchQuestion : public NormpatchRun {
 protected:
  void Check(const QuestionCase& c) {
    SCOPED_TRACE(c.label);
    RegDeleteTreeA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath);
    DeleteFileA(folder_.File("Normal.old").c_str());
    DeleteFileA(folder_.File("Normal.dot").c_str());
    SaveTemplate(c.installedBefore ? L"LumedaReceive" : nullptr);
    const std::vector<uint8_t> before = Bytes("Normal.dot");
    if (c.wauto) {
      ASSERT_TRUE(settings_.Set("WAuto", c.wauto));
    }

    const PatcherRun run = RunPatcher({c.answer});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.boxes,
              c.asked ? std::vector<std::string>{kQuestion} : std::vector<std::string>{});
    EXPECT_TRUE(WaitUntilWordGone(5000));
    const bool changes = c.installedAfter && !c.installedBefore;
    EXPECT_EQ(Bytes("Normal.dot") == before, !changes);
    EXPECT_EQ(GetFileAttributesA(folder_.File("Normal.old").c_str()) != INVALID_FILE_ATTRIBUTES,
              changes);
    std::vector<std::wstring> expected = {L"ThisDocument"};
    if (c.installedAfter) expected.push_back(L"LumedaReceive");
    EXPECT_EQ(ComponentNames(), expected);
    EXPECT_EQ(settings_.Get("WAuto"), c.wauto ? c.wauto : "<missing>")
        << "the answer is not remembered";
    EXPECT_TRUE(temp_.Files().empty());
  }
};

TEST_F(NormpatchQuestion, WithoutWAutoTheAnswerDecides) {
  for (const QuestionCase& c : {QuestionCase{"Yes", nullptr, false, IDYES, true, true},
                                QuestionCase{"No", nullptr, false, IDNO, true, false}})
    Check(c);
}

TEST_F(NormpatchQuestion, AnInstalledModuleOrAnotherValueChangesNothing) {
  for (const QuestionCase& c : {QuestionCase{"installed, Yes", nullptr, true, IDYES, true, true},
                                QuestionCase{"installed, No", nullptr, true, IDNO, true, true},
                                QuestionCase{"WAuto no", "no", false, IDOK, false, false}})
    Check(c);
}

TEST_F(NormpatchRun, ARunningWordIsPatchedInPlaceAndKeepsRunning) {
  ASSERT_TRUE(settings_.Set("WAuto", "TRUE"));
  word_ = StartWord();
  ASSERT_TRUE(word_);
  ASSERT_TRUE(WordRunning());

  const PatcherRun run = RunPatcher();
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.boxes, std::vector<std::string>{kNoDocument}) << "no document to activate";
  EXPECT_EQ(marlin::Get(word_.Get(), L"Name").hr, S_OK) << "Word still runs";
  EXPECT_EQ(ComponentNames(), (std::vector<std::wstring>{L"ThisDocument", L"LumedaReceive"}));
  EXPECT_EQ(ModuleLines(), kModuleLines);
  EXPECT_FALSE(Bytes("Normal.dot").empty()) << "saved";
  EXPECT_TRUE(temp_.Files().empty());

  // With a document open (no control in it) the run ends without a word.
  ASSERT_TRUE(settings_.Set("WAuto", "True"));
  marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Add");
  ComPtr<IDispatch> components = Components(word_.Get());
  ASSERT_TRUE(
      marlin::Put(
          Object(marlin::Call(components.Get(), L"Item", {Variant(L"LumedaReceive")})).Get(),
          L"Name", Variant(L"Renamed"))
          .Ok());
  const PatcherRun again = RunPatcher();
  EXPECT_EQ(again.exitCode, 0u);
  EXPECT_TRUE(again.boxes.empty());
  EXPECT_EQ(ComponentNames(),
            (std::vector<std::wstring>{L"ThisDocument", L"Renamed", L"LumedaReceive"}));
}

}  // namespace
