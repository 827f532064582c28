// The macro interpreter against a small hand-made object model: the AutoOpen macro that
// activates the test control, compile and run-time errors, and the limits on runaway macros.
#include <marlin/Automation.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MacroModule.h"

namespace {

using marlin::ComPtr;
using marlin::Variant;
using wordhost::MacroError;
using wordhost::MacroModule;

// Runs macros against automation objects built from lambdas, so each late-bound call the
// interpreter makes can be answered and observed. RunMacro parses a source and runs one procedure;
// TestHost resolves global names to FakeObject instances, which the interpreter then reaches
// through GetIDsOfNames and Invoke. Results come back as Log.Add entries, activation counts per
// shape, or a MacroError. The lambdas for Log and Activate write into the TestHost they were made
// by, so it must stay in place while a macro runs.
std::wstring Text(const VARIANT& value) {
  Variant text;
  // VARIANT_ALPHABOOL gives True and False instead of -1 and 0. The cast is there because the API
  // takes a non-const source. A value with no text form yields a marker string, since there would
  // be no BSTR to read.
  if (FAILED(
          VariantChangeType(text.Get(), const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR)))
    return L"<no text>";
  return V_BSTR(text.Get());
}

// An automation object whose members are functions of their arguments.
class FakeObject final : public IDispatch {
 public:
  using Args = std::vector<Variant>;
  using Member = std::function<HRESULT(const Args& args, WORD flags, Variant* result)>;

  static ComPtr<FakeObject> New() { return ComPtr<FakeObject>(new FakeObject); }

  // A member's position in the list decides its DISPID, so entries are appended and not moved or
  // removed. Returning the object lets calls be chained.
  FakeObject& On(const std::wstring& name, Member member) {
    members_.push_back({name, std::move(member), L""});
    return *this;
  }
  // A property that can be read and written.
  FakeObject& Property(const std::wstring& name, Variant value) {
    // The value is shared because std::function may copy the lambda, and all copies must see the
    // same stored value.
    auto stored = std::make_shared<Variant>(std::move(value));
    return On(name, [stored](const Args& args, WORD flags, Variant* result) {
      // In a put the new value is the last argument, after any indexes, because Invoke has
      // restored the written order.
      if (flags & DISPATCH_PROPERTYPUT) {
        *stored = args.back();
        return S_OK;
      }
      // Reading with arguments is refused. ActiveDocument.InlineShapes(2) can therefore succeed
      // only when the collection is read without arguments and then asked for its Item.
      if (!args.empty()) return DISP_E_BADPARAMCOUNT;
      *result = *stored;
      return S_OK;
    });
  }
  // A member that fails with an exception and this description.
  FakeObject& Fails(const std::wstring& name, const std::wstring& description) {
    // The lambda can return just a result code, so the description is kept beside it for Invoke to
    // pass on.
    members_.push_back(
        {name, [](const Args&, WORD, Variant*) { return DISP_E_EXCEPTION; }, description});
    return *this;
  }

  // The output is cleared before an interface is refused, as COM requires, and a successful query
  // adds a reference for the caller.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because refs_ no longer exists once the object has deleted itself.
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }
  // Zero tells callers that there is no type information, which leaves lookup by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                          DISPID* ids) override {
    // Names match without regard to case, as in VBA. Only names[0] is looked up, so named
    // arguments are not resolved.
    for (size_t i = 0; i < members_.size(); ++i) {
      if (_wcsicmp(names[0], members_[i].name.c_str()) != 0) continue;
      // Ids start at 1 because 0 is DISPID_VALUE, the default member. In a collection with Count
      // and then Item they are 1 and 2. _NewEnum gets its standard id, so a caller may also invoke
      // it without asking for the name.
      ids[0] = members_[i].name == L"_NewEnum" ? DISPID_NEWENUM : static_cast<DISPID>(i + 1);
      return S_OK;
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    const Entry* entry = nullptr;
    // This must map positions to ids exactly as GetIDsOfNames does, or a name would reach another
    // member.
    for (size_t i = 0; i < members_.size(); ++i)
      if (id == (members_[i].name == L"_NewEnum" ? DISPID_NEWENUM : static_cast<DISPID>(i + 1)))
        entry = &members_[i];
    if (!entry) return DISP_E_MEMBERNOTFOUND;
    Args args;
    // DISPPARAMS holds arguments last first, so counting down restores the written order: Log.Add
    // 1, 2 arrives as 2, 1 and becomes 1, 2. The test before the decrement keeps the unsigned
    // index from wrapping when there are no arguments.
    for (UINT i = params->cArgs; i-- > 0;) {
      Variant arg;
      VariantCopy(arg.Get(), &params->rgvarg[i]);
      args.push_back(std::move(arg));
    }
    Variant value;
    const HRESULT hr = entry->call(args, flags, &value);
    // A caller may pass no EXCEPINFO and then gets just the code. The description is a new BSTR
    // that the caller has to free.
    if (hr == DISP_E_EXCEPTION && exception) {
      *exception = {};
      exception->scode = E_FAIL;
      exception->bstrDescription = SysAllocString(entry->description.c_str());
    }
    // Statements may ask for no result, so the pointer can be null. On failure the caller's result
    // is left untouched.
    if (SUCCEEDED(hr) && result) VariantCopy(result, value.Get());
    return hr;
  }

 private:
  struct Entry {
    std::wstring name;
    Member call;
    std::wstring description;
  };
  // The private constructor leaves New as the way to make one, and the private destructor leaves
  // Release as the way to end one.
  FakeObject() = default;
  ~FakeObject() = default;

  ULONG refs_ = 1;
  std::vector<Entry> members_;
};

// Hands out its items one by one, for collections without Count.
class FakeEnum final : public IEnumVARIANT {
 public:
  explicit FakeEnum(std::vector<Variant> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumVARIANT) return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }
  // S_FALSE means that fewer items were given than asked for. With three items read two at a time,
  // the first call gives two and S_OK, the second gives one and S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < count && next_ < items_.size(); ++n, ++next_) {
      // The caller's slot may be uninitialised, and VariantCopy clears its target first, so it has
      // to be made empty beforehand.
      VariantInit(&out[n]);
      VariantCopy(&out[n], items_[next_].Get());
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // Going forward once is enough here, because each request for _NewEnum makes a new enumerator
  // that starts at the first item.
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 private:
  ULONG refs_ = 1;
  std::vector<Variant> items_;
  size_t next_ = 0;
};

// A collection with Count and Item(1..Count), or only with an enumerator.
ComPtr<FakeObject> Collection(std::vector<Variant> items, bool withCount = true) {
  // The lambdas capture the items by value, so the collection keeps them after the caller's vector
  // is gone and does not follow later changes to it.
  ComPtr<FakeObject> c = FakeObject::New();
  if (!withCount) {
    c->On(L"_NewEnum", [items](const FakeObject::Args&, WORD, Variant* result) {
      V_VT(result->Get()) = VT_UNKNOWN;
      // The enumerator starts with one reference, which this variant takes over and releases when
      // it is cleared.
      V_UNKNOWN(result->Get()) = new FakeEnum(items);
      return S_OK;
    });
    return c;
  }
  c->On(L"Count", [items](const FakeObject::Args&, WORD, Variant* result) {
     *result = Variant(static_cast<long>(items.size()));
     return S_OK;
   }).On(L"Item", [items](const FakeObject::Args& args, WORD, Variant* result) {
    // A call without an index becomes 0 and fails the range test like any other bad index. Valid
    // indexes run from 1 to the size, so index 1 reads items[0].
    const long i = args.empty() ? 0 : args[0].AsLong();
    if (i < 1 || i > static_cast<long>(items.size())) return DISP_E_BADINDEX;
    *result = items[i - 1];
    return S_OK;
  });
  return c;
}

// The types used are Word's values: 1 for an embedded OLE object, 3 for a picture and 5 for an OLE
// control object.
struct ShapeSetup {
  long type;
  const wchar_t* progId;  // null: OLEFormat fails, as for a picture
  bool activateFails;
};

// Globals by folded name; Log.Add records what macros report.
class TestHost : public wordhost::MacroHost {
 public:
  TestHost() {
    log_ = FakeObject::New();
    // One call can carry several arguments, and each becomes its own entry. The captured pointer
    // ties the log to this host's address.
    log_->On(L"Add", [this](const FakeObject::Args& args, WORD, Variant*) {
      for (const Variant& arg : args) entries.push_back(Text(*arg.Get()));
      return S_OK;
    });
    Set(L"log", Variant::Object(log_.Get()));
  }
  // Names have to be given in lower case, since Global compares them exactly. Setting a name again
  // replaces its value.
  void Set(const std::wstring& name, Variant value) { globals_[name] = std::move(value); }

  // ActiveDocument.InlineShapes as given; activations[i] counts shape i's Activate calls.
  void SetShapes(const std::vector<ShapeSetup>& setups, bool withCount = true) {
    // The counters start from zero at each call, so one test can run several macros without adding
    // up their activations.
    activations.assign(setups.size(), 0);
    std::vector<Variant> shapes;
    for (size_t i = 0; i < setups.size(); ++i) {
      const ShapeSetup setup = setups[i];
      ComPtr<FakeObject> shape = FakeObject::New();
      shape->Property(L"Type", Variant(setup.type));
      if (setup.progId) {
        ComPtr<FakeObject> format = FakeObject::New();
        format->Property(L"ProgID", Variant(setup.progId));
        shape->Property(L"OLEFormat", Variant::Object(format.Get()));
      } else {
        // Reading OLEFormat raises an error here, which lets tests make an If condition fail
        // rather than be false.
        shape->Fails(L"OLEFormat", L"This is not an OLE object");
      }
      if (setup.activateFails) {
        shape->Fails(L"Activate", L"The object cannot be activated");
      } else {
        // The index is captured by value, so each shape goes on counting in its own slot after the
        // loop has moved on.
        shape->On(L"Activate", [this, i](const FakeObject::Args&, WORD, Variant*) {
          ++activations[i];
          return S_OK;
        });
      }
      shapes.push_back(Variant::Object(shape.Get()));
    }
    ComPtr<FakeObject> document = FakeObject::New();
    document->Property(L"InlineShapes", Variant::Object(Collection(shapes, withCount).Get()));
    Set(L"activedocument", Variant::Object(document.Get()));
  }

  // False means that the host has no such name; the interpreter then has to settle it by itself.
  bool Global(const std::wstring& name, VARIANT* value) override {
    const auto it = globals_.find(name);
    return it != globals_.end() && SUCCEEDED(VariantCopy(value, it->second.Get()));
  }
  // MsgBox records "title|buttons|prompt" and answers `answer`.
  long ShowMessage(const std::wstring& prompt, long buttons, const std::wstring& title) override {
    messages.push_back(title + L"|" + std::to_wstring(buttons) + L"|" + prompt);
    return answer;
  }

  std::vector<std::wstring> entries;
  std::vector<std::wstring> messages;
  long answer = IDOK;
  std::vector<int> activations;

 private:
  ComPtr<FakeObject> log_;
  std::map<std::wstring, Variant> globals_;
};

const wchar_t kAutoOpen[] =
    L"Sub AutoOpen()\n"
    L"Dim tmp$\n"
    L"On Error Resume Next\n"
    L"For Each s In ActiveDocument.InlineShapes\n"
    L"If s.Type = wdInlineShapeEmbeddedOLEObject Then\n"
    L"If Mid(s.OLEFormat.ProgID, 1, 17) = \"MARLIN.MarlinCtrl\" Then\n"
    L"s.Activate\n"
    L"End If\n"
    L"End If\n"
    L"Next\n"
    L"On Error GoTo 0\n"
    L"End Sub\n";

std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to) {
  // The search goes on behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same line break again and not end. The text to replace must not be empty.
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Parses and runs `procedure`; the error is left empty when both succeed.
MacroError RunMacro(const std::wstring& source, TestHost& host,
                    const std::wstring& procedure = L"Test") {
  MacroError error;
  const std::unique_ptr<MacroModule> module = MacroModule::Parse(source, &error);
  if (!module) {
    // The failure is recorded without leaving the function, because a value has to be returned;
    // the caller still gets the parser's error.
    ADD_FAILURE() << "does not compile: line " << error.line << ": " << error.message;
    return error;
  }
  module->Run(procedure, host, &error);
  return error;
}

MacroError CompileError(const std::wstring& source) {
  MacroError error;
  EXPECT_EQ(MacroModule::Parse(source, &error), nullptr) << "compiles: " << source;
  return error;
}

// A procedure of the given lines.
std::wstring Sub(const std::wstring& body) { return L"Sub Test()\n" + body + L"\nEnd Sub\n"; }

// A new fixture is made for each test, so logs and globals start out fresh; within a test, loops
// have to clear entries themselves.
class MacroTest : public testing::Test {
 protected:
  TestHost host;
};

// The control, a control of another kind, a picture, the control as an OLE control object,
// a control that cannot be activated, and another control.
const std::vector<ShapeSetup> kShapes = {
    {1, L"MARLIN.MarlinCtrl.1", false},
    {1, L"Forms.CommandButton.1", false},
    {3, nullptr, false},
    {5, L"MARLIN.MarlinCtrl.1", false},
    {1, L"MARLIN.MarlinCtrl.1", true},
    {1, L"MARLIN.MarlinCtrl", false},
};

TEST_F(MacroTest, AutoOpenActivatesTheEmbeddedControlsOnly) {
  // Both kinds of line ending must give the same result, and the procedure is asked for in lower
  // case to show that its name is found regardless.
  for (const std::wstring& source : {std::wstring(kAutoOpen), Replace(kAutoOpen, L"\n", L"\r\n")}) {
    host.SetShapes(kShapes);
    const MacroError error = RunMacro(source, host, L"autoopen");
    EXPECT_EQ(error.message, L"");
    // The first and last shapes count, the last one without a version suffix. The others drop out
    // by ProgID, by type 3, by type 5 despite the right ProgID, and by a failing Activate that
    // Resume Next passes over.
    EXPECT_EQ(host.activations, (std::vector<int>{1, 0, 0, 0, 0, 1}));
  }
}

TEST_F(MacroTest, AutoOpenWalksCollectionsWithoutCountByTheirEnumerator) {
  // With false the collection has no Count or Item, so the loop works only through _NewEnum.
  host.SetShapes(kShapes, false);
  EXPECT_EQ(RunMacro(kAutoOpen, host, L"AutoOpen").message, L"");
  EXPECT_EQ(host.activations, (std::vector<int>{1, 0, 0, 0, 0, 1}));
}

TEST_F(MacroTest, AutoOpenWithSixteenCharactersActivatesNothing) {
  host.SetShapes(kShapes);
  // Sixteen characters give "MARLIN.MarlinCtr", which cannot equal the 17-character literal.
  EXPECT_EQ(RunMacro(Replace(kAutoOpen, L"1, 17)", L"1, 16)"), host, L"AutoOpen").message, L"");
  EXPECT_EQ(host.activations, (std::vector<int>(kShapes.size(), 0)));
}

// As in VBA: Resume Next after a failed If condition goes on into the If's body.
TEST_F(MacroTest, AFailingBlockConditionUnderResumeNextRunsTheBody) {
  // The type passes the outer If, then reading OLEFormat fails in the inner condition. Execution
  // resumes at the next statement, s.Activate, which gives one activation.
  host.SetShapes({{1, nullptr, false}});
  EXPECT_EQ(RunMacro(kAutoOpen, host, L"AutoOpen").message, L"");
  EXPECT_EQ(host.activations, std::vector<int>{1});
  // In a single-line If the body belongs to the failed statement, so execution resumes on the next
  // line and just "next" is logged.
  EXPECT_EQ(
      RunMacro(Sub(L"On Error Resume Next\nIf 1 / 0 Then Log.Add \"body\"\nLog.Add \"next\""), host)
          .message,
      L"");
  EXPECT_EQ(host.entries, std::vector<std::wstring>{L"next"});
}

TEST_F(MacroTest, WithoutResumeNextAFailingCallStopsWithItsLine) {
  host.SetShapes({{1, L"MARLIN.MarlinCtrl.1", true}, {1, L"MARLIN.MarlinCtrl.1", false}});
  // A comment takes the place of the handler so that the line numbers stay the same. The first
  // shape stops the macro, so the second one, which could be activated, is not reached.
  const MacroError error =
      RunMacro(Replace(kAutoOpen, L"On Error Resume Next", L"' no handler"), host, L"AutoOpen");
  EXPECT_EQ(error.line, 7);
  EXPECT_EQ(error.number, 440);
  EXPECT_EQ(error.message, L"Run-time error '440':\n\nThe object cannot be activated");
  EXPECT_EQ(host.activations, (std::vector<int>{0, 0}));
}

TEST_F(MacroTest, OnErrorGoToZeroEndsResumeNext) {
  const MacroError error =
      RunMacro(Sub(L"On Error Resume Next\nx = 1 / 0\nLog.Add \"on\"\nOn Error GoTo 0\n"
                   L"x = 1 / 0\nLog.Add \"never\""),
               host);
  EXPECT_EQ(error.line, 6);
  EXPECT_EQ(error.message, L"Run-time error '11':\n\nDivision by zero");
  EXPECT_EQ(host.entries, std::vector<std::wstring>{L"on"});
}

struct CompileCase {
  const wchar_t* source;
  int line;
  const wchar_t* message;
};

TEST(MacroCompileTest, ReportsVbaMessagesWithTheirLines) {
  const CompileCase cases[] = {
      {L"Sub A()\nIf 1 Then\nx = 1\nEnd Sub\n", 2, L"Block If without End If"},
      {L"Sub A()\nx = 1\nNext\nEnd Sub\n", 3, L"Next without For"},
      {L"Sub A()\nFor i = 1 To 2\nEnd Sub\n", 2, L"For without Next"},
      {L"Sub A()\nEnd If\nEnd Sub\n", 2, L"End If without block If"},
      {L"Sub A()\nx = 1\n", 1, L"Expected: End Sub"},
      {L"Sub A()\nDo While x\nLoop\nEnd Sub\n", 2, L"Syntax error"},
      {L"Sub A()\nFrobnicate 1, 2\nEnd Sub\n", 2, L"Sub or Function not defined"},
      {L"Sub A()\nx = \"open\nEnd Sub\n", 2, L"Syntax error"},
      {L"Sub A()\nx = (1 + 2\nEnd Sub\n", 2, L"Expected: )"},
      {L"Sub A()\nx = Mid(\"a\", 1\nEnd Sub\n", 2, L"Expected: )"},
      {L"Sub A()\nx = 1 + 2)\nEnd Sub\n", 2, L"Expected: end of statement"},
      {L"Sub A()\nx = 1 +\nEnd Sub\n", 2, L"Expected: expression"},
      {L"Sub A()\nIf x Then\nElse\nElse\nEnd If\nEnd Sub\n", 4, L"Else without If"},
      {L"Sub A()\nFor i = 1 To 2\nNext j\nEnd Sub\n", 2,
       L"Invalid Next control variable reference"},
      {L"Sub A()\nDim x As Widget\nEnd Sub\n", 2, L"User-defined type not defined"},
      {L"x = 1\n", 1, L"Invalid outside procedure"},
      {L"Sub A()\nEnd Sub\nSub a()\nEnd Sub\n", 3, L"Ambiguous name detected: a"},
      {L"Sub A()\nx = 1 ? 2\nEnd Sub\n", 2, L"Syntax error"},
  };
  for (const CompileCase& c : cases) {
    const MacroError error = CompileError(c.source);
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_EQ(error.message, std::wstring(L"Compile error:\n\n") + c.message) << c.source;
  }
}

// Text anyone can edit: too deep nesting is refused, and no prefix of a macro crashes the parser.
TEST(MacroCompileTest, RefusesNestingTooDeepToWalk) {
  const std::wstring parens = std::wstring(100, L'(') + L"1" + std::wstring(100, L')');
  EXPECT_EQ(CompileError(Sub(L"x = " + parens)).message,
            L"Compile error:\n\nExpression too complex");
  // A chain of 1000 operators has no parentheses but must meet the same limit.
  std::wstring chain = L"x = 1";
  for (int i = 0; i < 1000; ++i) chain += L" & 1";
  EXPECT_EQ(CompileError(Sub(chain)).message, L"Compile error:\n\nExpression too complex");
  std::wstring ifs;
  // The block is built from the inside out: each pass wraps an If around the text so far, 100
  // levels in all.
  for (int i = 0; i < 100; ++i) ifs = L"If 1 Then\n" + ifs + L"\nEnd If";
  EXPECT_EQ(CompileError(Sub(ifs)).message, L"Compile error:\n\nNesting too deep");
  // A hundred thousand signs would exhaust the stack if each took a recursive call without a
  // limit.
  EXPECT_EQ(CompileError(Sub(L"x = " + std::wstring(100000, L'-') + L"1")).message,
            L"Compile error:\n\nExpression too complex");
}

TEST(MacroCompileTest, EveryPrefixOfAMacroParsesOrFailsCleanly) {
  const std::wstring source = kAutoOpen;
  int compiled = 0;
  // The bound includes the full length, so the last round parses the whole macro. A prefix may
  // compile or not, but a refusal has to name a line.
  for (size_t n = 0; n <= source.size(); ++n) {
    MacroError error;
    if (MacroModule::Parse(source.substr(0, n), &error))
      ++compiled;
    else
      EXPECT_GT(error.line, 0) << n;
  }
  EXPECT_GE(compiled, 2);  // the empty text and the whole macro at least
}

TEST(MacroCompileTest, IgnoresCommentsAttributesAndLineContinuations) {
  MacroError error;
  // The source mixes attribute lines outside and inside a procedure, both comment forms, a
  // continued line and a last line without a line break.
  const auto module = MacroModule::Parse(
      L"Attribute VB_Name = \"NewMacros\"\r\nOption Explicit\r\n' a comment\r\n\r\n"
      L"Rem another\r\nPublic Sub First() ' trailing\r\n"
      L"Attribute First.VB_ProcData.VB_Invoke_Func = \"x\"\r\nx = 1 + _\r\n  2\r\nEnd Sub\r\n"
      L"Private Sub SECOND()\r\nEnd Sub",
      &error);
  ASSERT_NE(module, nullptr) << error.line << ": " << error.message;
  EXPECT_TRUE(module->HasProcedure(L"first"));
  // Private procedures are found too, and the case of the name does not matter.
  EXPECT_TRUE(module->HasProcedure(L"Second"));
  EXPECT_FALSE(module->HasProcedure(L"Third"));
}

struct ExpressionCase {
  const wchar_t* expression;
  const wchar_t* text;
};

TEST_F(MacroTest, EvaluatesExpressionsAsVba) {
  // Some results depend on VBA's own rules. "10" > 9 compares numbers, but "10" > "9" compares
  // text, where "1" sorts before "9". CLng rounds halves to the even number, so 2.5 gives 2 and
  // 3.5 gives 4. Addition binds tighter than &, so CStr(12) & CLng("42") + 1 is "12" followed by
  // 43.
  const ExpressionCase cases[] = {
      {L"\"a\"\"b\" & 1", L"a\"b1"},
      {L"1 + 2 * 3", L"7"},
      {L"(1 + 2) * 3", L"9"},
      {L"7 \\ 2 & \" \" & 7 Mod 3 & \" \" & 7 / 2", L"3 1 3.5"},
      {L"-2 + 5 - -1", L"4"},
      {L"1.5 * 2", L"3"},
      {L"\"ab\" + \"cd\"", L"abcd"},
      {L"\"10\" + 5", L"15"},
      {L"\"x\" & True", L"xTrue"},
      {L"\"abc\" = \"ABC\"", L"False"},
      {L"\"B\" < \"a\"", L"True"},
      {L"\"10\" > 9", L"True"},
      {L"\"10\" > \"9\"", L"False"},
      {L"2 <> 2 Or 3 >= 3", L"True"},
      {L"2 <= 1", L"False"},
      {L"True And False", L"False"},
      {L"Not 1 = 2", L"True"},
      {L"CLng(True)", L"-1"},
      {L"Mid(\"MARLIN.MarlinCtrl.1\", 1, 17)", L"MARLIN.MarlinCtrl"},
      {L"Mid(\"abcdef\", 3) & Mid(\"abc\", 5) & MID$(\"abc\", 2, 1)", L"cdefb"},
      {L"Left(\"abcdef\", 2) & Right(\"abcdef\", 2) & Right(\"ab\", 5)", L"abefab"},
      {L"Len(\"abc\") & Len(\"\") & Len(vbCrLf)", L"302"},
      {L"InStr(\"abcabc\", \"c\") & InStr(4, \"abcabc\", \"c\") & InStr(\"abc\", \"x\")", L"360"},
      {L"UCase(\"aBc\") & LCase(\"aBc\") & \"[\" & Trim(\"  a b  \") & \"]\"", L"ABCabc[a b]"},
      {L"CStr(12) & CLng(\"42\") + 1", L"1243"},
      {L"CLng(2.5) & CLng(3.5)", L"24"},
      {L"wdInlineShapeEmbeddedOLEObject + WDINLINESHAPEPICTURE", L"4"},
  };
  for (const ExpressionCase& c : cases) {
    // One host serves all cases, so the entries of the case before have to go.
    host.entries.clear();
    EXPECT_EQ(RunMacro(Sub(L"Log.Add " + std::wstring(c.expression)), host).message, L"")
        << c.expression;
    EXPECT_EQ(host.entries, std::vector<std::wstring>{c.text}) << c.expression;
  }
}

struct FailureCase {
  const wchar_t* statement;
  int number;
};

TEST_F(MacroTest, RunTimeErrorsHaveVbaNumbers) {
  // The document exists but has no shapes, so InlineShapes(1) reaches the collection and fails
  // there on the index, while a member that does not exist fails on its name.
  host.SetShapes({});
  // Related failures have distinct numbers: a member of Nothing gives 91, a member of an unset
  // variable 424. CLng(3000000000) overflows because a VBA Long ends at 2147483647.
  const FailureCase cases[] = {
      {L"x = 1 / 0", 11},
      {L"x = \"abc\" + 1", 13},
      {L"x = CLng(\"x\")", 13},
      {L"x = CLng(3000000000)", 6},
      {L"x = Mid(\"abc\", 0)", 5},
      {L"x = Left(\"abc\", -1)", 5},
      {L"x = Len(1, 2)", 450},
      {L"x = Undefined(1)", 35},
      {L"x = ActiveDocument.Missing", 438},
      {L"x = Nothing.Name", 91},
      {L"x = y.Name", 424},
      {L"Set x = 1", 424},
      {L"x = ActiveDocument.InlineShapes(1)", 440},
      {L"If \"text\" Then x = 1", 13},
  };
  for (const FailureCase& c : cases) {
    const MacroError error = RunMacro(Sub(L"Log.Add 1\n" + std::wstring(c.statement)), host);
    EXPECT_EQ(error.number, c.number) << c.statement;
    EXPECT_EQ(error.line, 3) << c.statement;
    // Searching backwards from position 0 can match only at the start, so this tests the heading
    // and leaves the text after it open.
    EXPECT_EQ(error.message.rfind(L"Run-time error '" + std::to_wstring(c.number) + L"':\n\n", 0),
              0u)
        << c.statement;
  }
}

struct BlockCase {
  const wchar_t* body;
  const wchar_t* log;  // entries joined by spaces
};

std::wstring Joined(const std::vector<std::wstring>& entries) {
  std::wstring joined;
  for (const std::wstring& e : entries) joined += (joined.empty() ? L"" : L" ") + e;
  return joined;
}

TEST_F(MacroTest, RunsStatementsAndBlocks) {
  // The table holds plain pointers, so this text is kept in a local string that lives as long as
  // the table.
  const std::wstring branches =
      L"For Each v In Items\nIf v < 2 Then\nLog.Add \"small\"\nElseIf v < 3 Then\n"
      L"Log.Add \"middle\"\nElse\nLog.Add \"large\"\nEnd If\nNext v";
  // A loop from 1 to 0 skips its body but still sets i to 1, and Exit For leaves i at 3. A Dim met
  // again inside a loop does not reset its variable, so k reaches 2. In Log.Add (1 + 2) * 3 the
  // parenthesis starts an expression, not an argument list, which gives 9.
  const BlockCase cases[] = {
      {L"For i = 1 To 10 Step 3\nLog.Add i\nNext i", L"1 4 7 10"},
      {L"For i = 3 To 1 Step -1: Log.Add i: Next", L"3 2 1"},
      {L"For i = 1 To 0\nLog.Add i\nNext\nLog.Add i", L"1"},
      {L"For i = 1 To 9\nIf i = 3 Then Exit For\nNext\nLog.Add i", L"3"},
      {L"For i = 0 To 1\nFor j = 0 To 1\nLog.Add i & j\nNext j\nNext i", L"00 01 10 11"},
      {branches.c_str(), L"small middle large"},
      {L"If 1 = 2 Then Log.Add \"a\" Else Log.Add \"b\": Log.Add \"c\"", L"b c"},
      {L"If 1 = 1 Then Log.Add \"a\": Log.Add \"b\" Else Log.Add \"c\"", L"a b"},
      {L"Dim n As Long, s$, b As Boolean\nn = \"5\"\ns = 5\nLog.Add n + 1, s & s, b",
       L"6 55 False"},
      {L"Dim k%\nFor i = 1 To 2\nDim k%\nk = k + 1\nNext\nLog.Add k", L"2"},
      {L"Set d = ActiveDocument\nLog.Add d.InlineShapes.Count, d.InlineShapes(2).Type", L"2 3"},
      {L"Out.Value = 5\nLog.Add Out.Value * 2", L"10"},
      {L"Call Log.Add(\"called\")", L"called"},
      {L"Log.Add (1), 2", L"1 2"},
      {L"Log.Add (1 + 2) * 3, (4)", L"9 4"},
      {L"x = 1\nExit Sub\nLog.Add x", L""},
  };
  host.Set(L"items", Variant::Object(Collection({Variant(1), Variant(2), Variant(3)}).Get()));
  ComPtr<FakeObject> out = FakeObject::New();
  // The value starts out empty, so the 10 in the log shows that the macro's assignment was stored
  // and read back.
  out->Property(L"Value", Variant());
  host.Set(L"out", Variant::Object(out.Get()));
  host.SetShapes({{1, L"A", false}, {3, nullptr, false}});
  for (const BlockCase& c : cases) {
    host.entries.clear();
    EXPECT_EQ(RunMacro(Sub(c.body), host).message, L"") << c.body;
    EXPECT_EQ(Joined(host.entries), c.log) << c.body;
  }
}

TEST_F(MacroTest, CallsOtherSubsOfTheModule) {
  // The error ends Failing at its division, and the handler in Test resumes after the call, which
  // logs "after". The second "never" is not logged, because the rest of the callee is dropped.
  const std::wstring module =
      L"Sub Test()\nLog.Add \"a\"\nHelper\nCall helper\nOn Error Resume Next\nFailing\n"
      L"Log.Add \"after\"\nEnd Sub\n"
      L"Sub Helper()\nLog.Add \"b\"\nExit Sub\nLog.Add \"never\"\nEnd Sub\n"
      L"Sub Failing()\nLog.Add \"f\"\nx = 1 / 0\nLog.Add \"never\"\nEnd Sub\n";
  EXPECT_EQ(RunMacro(module, host).message, L"");
  EXPECT_EQ(Joined(host.entries), L"a b b f after");

  // Without a handler anywhere the error stops both, at the callee's line.
  const MacroError error = RunMacro(module, host, L"Failing");
  EXPECT_EQ(error.number, 11);
  EXPECT_EQ(error.line, 16);
}

// Runaway macros stop with an error even under On Error Resume Next, instead of hanging.
TEST_F(MacroTest, RunawayMacrosStop) {
  // Each statement is a whole module here. Number 28 is VBA's out of stack space, given for
  // endless recursion, and 18 its user interrupt, given for loops that run too long. The loop that
  // sets i back to 1 and the loop with Step 0 could not end by themselves.
  const FailureCase cases[] = {
      {L"Sub Test()\nTest\nEnd Sub\n", 28},
      {L"Sub Test()\nOn Error Resume Next\nTest\nTest\nEnd Sub\n", 28},
      {L"Sub Test()\nFor i = 1 To 2000000000\nNext\nEnd Sub\n", 18},
      {L"Sub Test()\nOn Error Resume Next\nFor i = 1 To 2\ni = 1\nNext\nEnd Sub\n", 18},
      {L"Sub Test()\nFor i = 1 To 2 Step 0\nNext\nEnd Sub\n", 18},
  };
  for (const FailureCase& c : cases) {
    const MacroError error = RunMacro(c.statement, host);
    EXPECT_EQ(error.number, c.number) << c.statement;
    EXPECT_GT(error.line, 0) << c.statement;
  }
  // The string doubles in each round and would reach 2 to the power of 40 characters. Error 14,
  // out of string space, has to come before memory runs out.
  const MacroError error = RunMacro(Sub(L"s = \"x\"\nFor i = 1 To 40\ns = s & s\nNext"), host);
  EXPECT_EQ(error.number, 14);
}

TEST_F(MacroTest, RunningAnUnknownProcedureFails) {
  MacroError error;
  const auto module = MacroModule::Parse(L"Sub A()\nEnd Sub\n", &error);
  ASSERT_NE(module, nullptr);
  // An unknown name is reported through both the return value and error 35, and the module can
  // still run its own procedure afterwards.
  EXPECT_FALSE(module->Run(L"B", host, &error));
  EXPECT_EQ(error.number, 35);
  EXPECT_TRUE(module->Run(L"a", host, &error));
}

}  // namespace
