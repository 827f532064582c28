// The interpreter's link to DLLs and to the platform: Declare'd functions called from macros,
// conditional compilation by VBA's constants, MsgBox through the host, and the macros a module
// offers to run.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MacroModule.h"

namespace {

using wordhost::MacroError;
using wordhost::MacroModule;

// Compiles VBA source held in strings and runs its Test procedure, then compares what the macro
// showed or the error it stopped with. Source goes through MacroModule::Parse, Run calls back into
// MessageHost for MsgBox, and the recorded lines are what a test inspects. Sources that must be
// refused take the shorter path through CompileError. The called DLL keeps its counter for as long
// as it is loaded, so the count a test sees depends on the library being unloaded before and after
// a run.
constexpr bool kWin64 = sizeof(void*) == 8;
constexpr wchar_t kLibrary[] = L"macro_answer.dll";

// No globals; MsgBox records "title|buttons|prompt" and answers `answer`.
class MessageHost : public wordhost::MacroHost {
 public:
  // Answering false for every name leaves macros with the interpreter's own names and what the
  // module declares.
  bool Global(const std::wstring&, VARIANT*) override { return false; }
  long ShowMessage(const std::wstring& prompt, long buttons, const std::wstring& title) override {
    messages.push_back(title + L"|" + std::to_wstring(buttons) + L"|" + prompt);
    return answer;
  }
  // Messages pile up in the order shown, which is why loops over cases make a new host for each
  // one.
  std::vector<std::wstring> messages;
  long answer = IDOK;
};

// A null module is returned after the failure is recorded, so callers have to test for it before
// use.
std::unique_ptr<MacroModule> Compile(const std::wstring& source) {
  MacroError error;
  std::unique_ptr<MacroModule> module = MacroModule::Parse(source, &error);
  EXPECT_NE(module, nullptr) << "line " << error.line << ": " << error.message;
  return module;
}

// Runs Test of `source`; the error is empty when it compiled and ran.
MacroError RunTest(const std::wstring& source, MessageHost& host) {
  MacroError error;
  // The module is local and is destroyed on return, before a caller can ask whether its library is
  // still loaded.
  const std::unique_ptr<MacroModule> module = Compile(source);
  // A source that does not parse leaves this error empty, since Compile has already failed the
  // test with its own.
  if (module) module->Run(L"Test", host, &error);
  return error;
}

MacroError CompileError(const std::wstring& source) {
  MacroError error;
  EXPECT_EQ(MacroModule::Parse(source, &error), nullptr) << "compiles: " << source;
  return error;
}

// Three names for two exports: Calls reaches AnswerCalls through an alias and a library name in
// capitals without extension, while Count calls AnswerFortyTwo as a Sub and drops the 42.
const std::wstring kDeclares =
    L"Private Declare PtrSafe Function AnswerFortyTwo Lib \"macro_answer.dll\" () As Long\r\n"
    L"Declare PtrSafe Function Calls Lib \"MACRO_ANSWER\" Alias \"AnswerCalls\" () As Long\r\n"
    L"Public Declare PtrSafe Sub Count Lib \"macro_answer.dll\" Alias \"AnswerFortyTwo\" ()\r\n";

// A function declared without arguments is called in expressions and as a statement; its library
// stays loaded while the macro runs (the count goes on) and is freed after.
TEST(MacroDeclare, CallsTheExportAndKeepsItsLibraryLoadedForTheRun) {
  // A library already loaded could carry an older count, and the total expected below would not
  // hold.
  ASSERT_EQ(GetModuleHandleW(kLibrary), nullptr);
  MessageHost host;
  // The assignment, Count, Call and the If condition make four calls of AnswerFortyTwo, and n
  // holds 42. Calls() then reads the counter, which gives "42 4". Had the library been unloaded
  // between calls, the count would have started again.
  const MacroError error =
      RunTest(kDeclares +
                  L"Sub Test()\r\n"
                  L"  Dim n As Long\r\n"
                  L"  n = AnswerFortyTwo()\r\n"
                  L"  Count\r\n"
                  L"  Call AnswerFortyTwo\r\n"
                  L"  If AnswerFortyTwo = 42 Then MsgBox n & \" \" & Calls()\r\n"
                  L"End Sub\r\n",
              host);
  EXPECT_EQ(error.message, L"");
  EXPECT_EQ(host.messages, std::vector<std::wstring>{L"|0|42 4"});
  EXPECT_EQ(GetModuleHandleW(kLibrary), nullptr) << "freed once the macro ended";
}

// The declare and the call are placed into a fixed module text; message is the part after the
// "Run-time error" heading.
struct DeclareFailure {
  const wchar_t* declare;
  const wchar_t* call;
  int number;
  const wchar_t* message;
};

// A declaration naming an unknown library or export compiles, and the error comes when the call is
// reached. The last case passes one argument to a function declared with none: inside an
// expression that is run-time error 450, while the same mistake in a call statement is refused at
// compile time in the next test.
TEST(MacroDeclare, MissingLibrariesAndEntryPointsAreVbaRunTimeErrors) {
  const DeclareFailure cases[] = {
      {L"Declare PtrSafe Function F Lib \"NoSuchLibrary.dll\" () As Long", L"x = F()", 53,
       L"File not found: NoSuchLibrary.dll"},
      {L"Declare PtrSafe Sub Nope Lib \"macro_answer.dll\" ()", L"Nope", 453,
       L"Can't find DLL entry point Nope in macro_answer.dll"},
      {L"Declare PtrSafe Function F Lib \"macro_answer.dll\" Alias \"Missing\" () As Long",
       L"If F() = 0 Then x = 1", 453, L"Can't find DLL entry point Missing in macro_answer.dll"},
      {L"Declare PtrSafe Function AnswerFortyTwo Lib \"macro_answer.dll\" () As Long",
       L"x = AnswerFortyTwo(1)", 450, L"Wrong number of arguments or invalid property assignment"},
  };
  for (const DeclareFailure& c : cases) {
    MessageHost host;
    const MacroError error =
        RunTest(std::wstring(c.declare) + L"\nSub Test()\nMsgBox \"before\"\n" + c.call +
                    L"\nMsgBox \"after\"\nEnd Sub\n",
                host);
    EXPECT_EQ(error.number, c.number) << c.call;
    EXPECT_EQ(error.line, 4) << c.call;
    EXPECT_EQ(error.message,
              L"Run-time error '" + std::to_wstring(c.number) + L"':\n\n" + c.message);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"|0|before"}) << "stopped at the error";
  }
}

struct CompileCase {
  const wchar_t* source;
  int line;
  const wchar_t* message;
};

TEST(MacroDeclare, RefusesDeclaresAsVbaDoes) {
  const std::wstring needsPtrSafe =
      L"The code in this project must be updated for use on 64-bit systems. Please review and "
      L"update Declare statements and then mark them with the PtrSafe attribute.";
  // Lines count from 1 at the start of the source. In the duplicate case the error names the later
  // spelling, b, and its line, 2, because names are compared without regard to case.
  const CompileCase cases[] = {
      {L"Sub A()\nEnd Sub\nDeclare PtrSafe Sub B Lib \"b\" ()\n", 3,
       L"Only comments may appear after End Sub, End Function, or End Property"},
      {L"Declare PtrSafe Function B Lib \"b\" (x As Long) As Long\n", 1, L"Expected: )"},
      {L"Declare PtrSafe Function B Lib b () As Long\n", 1, L"Expected: string constant"},
      {L"Declare PtrSafe Function B \"b\" () As Long\n", 1, L"Expected: Lib"},
      {L"Declare PtrSafe Sub B Lib \"b\" ()\nSub b()\nEnd Sub\n", 2, L"Ambiguous name detected: b"},
      {L"Declare PtrSafe Sub B Lib \"b\" ()\nSub A()\nB 1\nEnd Sub\n", 3,
       L"Wrong number of arguments or invalid property assignment"},
  };
  for (const CompileCase& c : cases) {
    const MacroError error = CompileError(c.source);
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_EQ(error.message, std::wstring(L"Compile error:\n\n") + c.message) << c.source;
  }
  const wchar_t withoutPtrSafe[] = L"\nDeclare Function B Lib \"b\" () As Long\n";
  MacroError error;
  const bool compiles = MacroModule::Parse(withoutPtrSafe, &error) != nullptr;
  // The outcome follows the bitness of the test program: a 64-bit build must refuse the source and
  // a 32-bit build must accept it.
  EXPECT_EQ(compiles, !kWin64) << "64-bit VBA7 wants PtrSafe";
  if (kWin64) {
    EXPECT_EQ(error.message, L"Compile error:\n\n" + needsPtrSafe);
    EXPECT_EQ(error.line, 2);
  }
}

struct DirectiveCase {
  const wchar_t* body;  // lines of Test
  const wchar_t* shown;
};

TEST(MacroDirectives, ChooseTheLinesByVbaConstants) {
  // The table stores a pointer into this string, so the string has to outlive the loop.
  const std::wstring platform = kWin64 ? L"64" : L"32";
  // An undefined name counts as false, so the fourth case falls through Mac and Undefined to VBA6.
  // In the nested case VBA7 is true, yet its lines stay skipped because the outer branch is not
  // taken, and the inner #End If must not close the outer #If. Skipped lines are not parsed, so
  // they may hold text that is not VBA.
  const DirectiveCase cases[] = {
      {L"#If VBA7 Then\nMsgBox \"7\"\n#Else\nMsgBox \"6\"\n#End If", L"7"},
      {L"#If Win64 Then\nMsgBox \"64\"\n#Else\nMsgBox \"32\"\n#End If", platform.c_str()},
      {L"  #if not win32 then ' a comment\nMsgBox \"16\"\n  #else\nMsgBox \"32\"\n#endif", L"32"},
      {L"#If Mac Then\nMsgBox \"mac\"\n#ElseIf Undefined Then\nMsgBox \"empty\"\n"
       L"#ElseIf VBA6 Then\nMsgBox \"6\"\n#Else\nMsgBox \"else\"\n#End If",
       L"6"},
      {L"#If Mac Then\n#If VBA7 Then\nMsgBox \"inner\"\n#End If\n#Else\nMsgBox \"outer\"\n#End If",
       L"outer"},
      {L"#If Mac Then\nthis is not VBA (\n#End If\nMsgBox \"skipped\"", L"skipped"},
  };
  for (const DirectiveCase& c : cases) {
    MessageHost host;
    const MacroError error = RunTest(L"Sub Test()\n" + std::wstring(c.body) + L"\nEnd Sub\n", host);
    EXPECT_EQ(error.message, L"") << c.body;
    EXPECT_EQ(host.messages, std::vector<std::wstring>{std::wstring(L"|0|") + c.shown}) << c.body;
  }
}

TEST(MacroDirectives, KeepLineNumbersAndReportUnmatchedDirectives) {
  MessageHost host;
  const MacroError runTime = RunTest(
      L"#If VBA7 Then\r\n#Else\r\n' old\r\n#End If\r\nSub Test()\r\nx = 1 / 0\r\nEnd Sub\r\n",
      host);
  EXPECT_EQ(runTime.number, 11);
  EXPECT_EQ(runTime.line, 6);
  const CompileCase cases[] = {
      {L"Sub A()\n#Else\nEnd Sub\n", 2, L"#Else without #If"},
      {L"Sub A()\n#End If\nEnd Sub\n", 2, L"#End If without #If"},
      {L"#If VBA7 Then\n#Else\n#ElseIf Mac Then\n#End If\n", 3, L"#ElseIf without #If"},
      {L"Sub A()\n#If VBA7 Then\nEnd Sub\n", 2, L"#If without #End If"},
      {L"#If VBA7\n#End If\n", 1, L"Syntax error"},
      {L"#If VBA7 And Mac Then\n#End If\n", 1, L"Syntax error"},
  };
  for (const CompileCase& c : cases) {
    const MacroError error = CompileError(c.source);
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_EQ(error.message, std::wstring(L"Compile error:\n\n") + c.message) << c.source;
  }
}

// The conditional Declare a module for 32- and 64-bit Word has: only the branch taken compiles.
TEST(MacroDirectives, TheConditionalDeclareOfBothWordsCallsTheLibrary) {
  // The #Else branch has a Declare without PtrSafe, which compiles on 64 bits just because that
  // branch is skipped. MsgBox leaves out its buttons, which reach the host as 0.
  const std::wstring module =
      L"Attribute VB_Name = \"Answers\"\r\n"
      L"#If VBA7 Then\r\n"
      L"Private Declare PtrSafe Function AnswerFortyTwo Lib \"macro_answer.dll\" () As Long\r\n"
      L"#Else\r\n"
      L"Private Declare Function AnswerFortyTwo Lib \"macro_answer.dll\" () As Long\r\n"
      L"#End If\r\n"
      L"Public Sub Test()\r\n"
      L"    If AnswerFortyTwo() = 42 Then MsgBox \"answered\", , \"Lumeda\"\r\n"
      L"End Sub\r\n";
  MessageHost host;
  EXPECT_EQ(RunTest(module, host).message, L"");
  EXPECT_EQ(host.messages, std::vector<std::wstring>{L"Lumeda|0|answered"});

  // With the branches the other way round, 64-bit VBA7 meets the Declare without PtrSafe.
  std::wstring swapped = module;
  // 8 is the length of "#If VBA7", so the text after it stays as it was.
  swapped.replace(swapped.find(L"#If VBA7"), 8, L"#If Not VBA7");
  MacroError error;
  EXPECT_EQ(MacroModule::Parse(swapped, &error) == nullptr, kWin64);
}

// The host gives this one answer to every box the statement opens; shown lists all of them in
// order.
struct MessageCase {
  const wchar_t* statement;
  long answer;
  std::vector<std::wstring> shown;
};

TEST(MacroMsgBox, ShowsThroughTheHostWithVbaArguments) {
  // Button constants add up: vbYesNo 4 and vbQuestion 32 give 36, vbOKCancel 1 and vbCritical 16
  // give 17. With IDNO the condition is false and the second box does not open. In the last case
  // IDCANCEL comes back as 2, which the macro then shows.
  const MessageCase cases[] = {
      {L"MsgBox \"plain\"", IDOK, {L"|0|plain"}},
      {L"MsgBox \"a\" & 1, vbYesNo + vbQuestion, \"Title\"", IDOK, {L"Title|36|a1"}},
      {L"MsgBox \"t\", , \"Lumeda\"", IDOK, {L"Lumeda|0|t"}},
      {L"If MsgBox(\"q\", vbYesNo) = vbYes Then MsgBox \"yes\"", IDYES, {L"|4|q", L"|0|yes"}},
      {L"If MsgBox(\"q\", vbYesNo) = vbYes Then MsgBox \"yes\"", IDNO, {L"|4|q"}},
      {L"x = MsgBox(\"r\", vbOKCancel + vbCritical)\nMsgBox x", IDCANCEL, {L"|17|r", L"|0|2"}},
  };
  for (const MessageCase& c : cases) {
    MessageHost host;
    host.answer = c.answer;
    EXPECT_EQ(RunTest(L"Sub Test()\n" + std::wstring(c.statement) + L"\nEnd Sub\n", host).message,
              L"")
        << c.statement;
    EXPECT_EQ(host.messages, c.shown) << c.statement;
  }
}

// What the Macros dialog lists of a module: its public Subs as written, Private ones not.
TEST(MacroModuleMacros, AreThePublicSubsAsWritten) {
  // The declared Sub Count is public too but is not a macro of the module, so it must stay off the
  // list. AutoOpen has no keyword and is public by default.
  const std::unique_ptr<MacroModule> module =
      Compile(L"Attribute VB_Name = \"Mine\"\r\nOption Explicit\r\n" + kDeclares +
              L"Public Sub SignWithLumeda()\r\nEnd Sub\r\nPrivate Sub Helper()\r\nEnd Sub\r\n"
              L"Sub AutoOpen()\r\nEnd Sub\r\n");
  ASSERT_NE(module, nullptr);
  // The names keep their spelling and the order of the source.
  EXPECT_EQ(module->Macros(), (std::vector<std::wstring>{L"SignWithLumeda", L"AutoOpen"}));
}

}  // namespace
