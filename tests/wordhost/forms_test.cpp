// The fax and scanner forms the installer ships, filled in and printed through real COM the way the
// signature wizard does it: open the form, type at its three bookmarks, print, close without
// saving. And Selection.TypeText, which that relies on.
#include "PrintedPage.h"
#include "ScopedUserKey.h"
#include "TempDir.h"
#include "word_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;
using wordhost_testing::Wide;

// A shipped form's path as a Windows program sees the source tree.
std::string FormPath(const std::string& name) {
  std::string path = MARLIN_FORMS_DIR "/" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Calls a member with named arguments, as VBA's Name:=value does.
marlin::CallResult CallNamed(IDispatch* object, const wchar_t* member,
                             const std::vector<std::pair<const wchar_t*, Variant>>& arguments) {
  std::vector<LPOLESTR> names = {const_cast<LPOLESTR>(member)};
  for (const auto& argument : arguments) names.push_back(const_cast<LPOLESTR>(argument.first));
  std::vector<DISPID> ids(names.size());
  marlin::CallResult result;
  result.hr = object->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                    LOCALE_USER_DEFAULT, ids.data());
  if (FAILED(result.hr)) return result;
  // IDispatch takes arguments last first; shallow copies the list's variants still own.
  std::vector<VARIANTARG> values;
  std::vector<DISPID> named;
  for (size_t i = arguments.size(); i-- > 0;) {
    values.push_back(*arguments[i].second.Get());
    named.push_back(ids[i + 1]);
  }
  DISPPARAMS params = {values.data(), named.data(), static_cast<UINT>(values.size()),
                       static_cast<UINT>(named.size())};
  EXCEPINFO exception = {};
  result.hr = object->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                             result.value.Get(), &exception, nullptr);
  if (exception.bstrDescription) result.error = exception.bstrDescription;
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return result;
}

struct Form {
  const char* file;
  const wchar_t* email;  // the scanner form carries "none"
};

const Form kForms[] = {{"Lumeda Fax Form.doc", L"jane.roe@example.com"},
                       {"Lumeda Scanner Form.doc", L"none"}};

constexpr wchar_t kName[] = L"Jane Q. Roe";
constexpr wchar_t kReference[] = L"XXX4a616e65207c6e6f6e657cXX1851X";

class ShippedForms : public wordhost_testing::WordTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.Set("PrinterFolder", folder_.File("printer")));
    WordTest::SetUp();
    if (HasFatalFailure()) return;
    // A copy, so that nothing the host might do reaches the source tree.
    path_ = folder_.File(GetParam().file);
    ASSERT_TRUE(CopyFileA(FormPath(GetParam().file).c_str(), path_.c_str(), FALSE));
    original_ = marlin_testing::ReadFileBytes(path_);
    ASSERT_FALSE(original_.empty()) << path_;
    documents_ = Object(marlin::Get(word_.Get(), L"Documents"));
  }
  void ReleaseObjects() override { documents_.Reset(); }

  // The text to type at each of the form's bookmarks.
  std::map<std::wstring, std::wstring> Texts() const {
    return {{L"LUMEDA_NAME", kName},
            {L"LUMEDA_EMAIL", GetParam().email},
            {L"LUMEDA_ENCODEDSTRING", kReference}};
  }

  // The wizard's walk: the count read once, each bookmark by number, its name compared exactly,
  // the bookmark selected and the text typed over the selection. The names found, in order.
  std::vector<std::wstring> FillIn(IDispatch* document) {
    ComPtr<IDispatch> bookmarks = Object(marlin::Get(document, L"Bookmarks"));
    const long count = marlin::Get(bookmarks.Get(), L"Count").value.AsLong();
    const std::map<std::wstring, std::wstring> texts = Texts();
    ComPtr<IDispatch> selection = Object(marlin::Get(word_.Get(), L"Selection"));
    std::vector<std::wstring> names;
    for (long i = 1; i <= count; ++i) {
      ComPtr<IDispatch> bookmark = Object(marlin::Call(bookmarks.Get(), L"Item", {Variant(i)}));
      EXPECT_TRUE(bookmark) << "bookmark " << i << " of " << count;
      if (!bookmark) break;
      const std::wstring name = marlin::Get(bookmark.Get(), L"Name").value.AsText();
      names.push_back(name);
      auto text = texts.find(name);
      if (text == texts.end()) continue;
      EXPECT_TRUE(marlin::Call(bookmark.Get(), L"Select").Ok());
      EXPECT_TRUE(marlin::Call(selection.Get(), L"TypeText", {Variant(text->second)}).Ok());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The texts of the first page of print job `job`, each followed by a space.
  std::wstring PrintedPage(int job) {
    std::wstring page = marlin_testing::PrintedPageText(
        marlin_testing::PrintedPagePath(folder_.File("printer"), job));
    std::replace(page.begin(), page.end(), L'|', L' ');
    return page;
  }

  void ExpectFilledIn(IDispatch* document) {
    const std::wstring text =
        marlin::Get(Object(marlin::Get(document, L"Content")).Get(), L"Text").value.AsText();
    EXPECT_NE(text.find(std::wstring(L"Name:\t") + kName + L"\r"), std::wstring::npos) << text;
    EXPECT_NE(text.find(std::wstring(L"E-Mail:\t") + GetParam().email + L"\r"), std::wstring::npos)
        << text;
    EXPECT_NE(text.find(std::wstring(kReference) + L"\r"), std::wstring::npos) << text;
  }

  void ExpectPrinted(int job) {
    const std::wstring page = PrintedPage(job);
    EXPECT_NE(page.find(std::wstring(L"Name: ") + kName + L" "), std::wstring::npos) << page;
    EXPECT_NE(page.find(std::wstring(L"E-Mail: ") + GetParam().email + L" "), std::wstring::npos)
        << page;
    EXPECT_NE(page.find(std::wstring(L" ") + kReference + L" "), std::wstring::npos) << page;
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{"Software\\Lumeda\\WordHost"};
  ComPtr<IDispatch> documents_;
  std::string path_;
  std::vector<uint8_t> original_;
};

const std::vector<std::wstring> kBookmarkNames = {L"LUMEDA_EMAIL", L"LUMEDA_ENCODEDSTRING",
                                                  L"LUMEDA_NAME"};

TEST_P(ShippedForms, FillInAtTheBookmarksPrintAndCloseUnchanged) {
  // Documents.Open's arguments in Word's order: FileName, ConfirmConversions, ReadOnly,
  // AddToRecentFiles, PasswordDocument, PasswordTemplate, Revert, WritePasswordDocument,
  // WritePasswordTemplate, Format (0: find out the format).
  const marlin::CallResult opened = marlin::Call(
      documents_.Get(), L"Open",
      {Variant(Wide(path_)), Variant(false), Variant(false), Variant(false), Variant(L""),
       Variant(L""), Variant(false), Variant(L""), Variant(L""), Variant(0)});
  ASSERT_TRUE(opened.Ok()) << std::string(opened.error.begin(), opened.error.end());
  ComPtr<IDispatch> document = Object(opened);
  ASSERT_TRUE(document);

  EXPECT_EQ(FillIn(document.Get()), kBookmarkNames);
  ExpectFilledIn(document.Get());

  ASSERT_TRUE(marlin::Call(document.Get(), L"PrintOut", {Variant(false)}).Ok());
  ExpectPrinted(1);
  EXPECT_EQ(PrintedPage(1).find(L"LUMEDA"), std::wstring::npos) << "bookmarks print nothing";
  EXPECT_EQ(marlin_testing::PrintedPageText(folder_.File("printer") + "\\Job1\\page2.emf"),
            L"<no page>")
      << "the form is one page";

  ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(false)}).Ok());
  EXPECT_EQ(marlin::Get(documents_.Get(), L"Count").value.AsLong(), 0);
  EXPECT_TRUE(marlin_testing::ReadFileBytes(path_) == original_) << "the form is not saved";
}

TEST_P(ShippedForms, NamedArgumentsAndQuitWithoutSaving) {
  const marlin::CallResult opened = CallNamed(documents_.Get(), L"Open",
                                              {{L"FileName", Variant(Wide(path_))},
                                               {L"ConfirmConversions", Variant(false)},
                                               {L"ReadOnly", Variant(false)},
                                               {L"AddToRecentFiles", Variant(false)},
                                               {L"PasswordDocument", Variant(L"")},
                                               {L"PasswordTemplate", Variant(L"")},
                                               {L"Revert", Variant(false)},
                                               {L"WritePasswordDocument", Variant(L"")},
                                               {L"WritePasswordTemplate", Variant(L"")},
                                               {L"Format", Variant(0)}});
  ASSERT_TRUE(opened.Ok()) << std::string(opened.error.begin(), opened.error.end());
  ComPtr<IDispatch> document = Object(opened);
  ASSERT_TRUE(document);
  EXPECT_EQ(FillIn(document.Get()), kBookmarkNames);
  ASSERT_TRUE(CallNamed(document.Get(), L"PrintOut", {{L"Background", Variant(false)}}).Ok());
  ExpectPrinted(1);

  document.Reset();
  documents_.Reset();
  EXPECT_TRUE(CallNamed(word_.Get(), L"Quit", {{L"SaveChanges", Variant(false)}}).Ok());
  word_.Reset();
  EXPECT_TRUE(wordhost_testing::WaitUntilWordGone());
  EXPECT_TRUE(marlin_testing::ReadFileBytes(path_) == original_) << "the form is not saved";
}

INSTANTIATE_TEST_SUITE_P(Forms, ShippedForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.file).find("Fax") != std::string::npos
                                      ? std::string("Fax")
                                      : std::string("Scanner");
                         });

// Selection.TypeText types as the user does: over the selection, in the format of what it
// replaces, and the selection then stands after the text.
class TypeText : public wordhost_testing::WordDocumentTest {};

TEST_F(TypeText, ReplacesTheSelectionOrGoesInAtTheInsertionPoint) {
  marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(L"Dear Sir, welcome")});
  ComPtr<IDispatch> sir = Range(5, 8);
  marlin::Put(Object(marlin::Get(sir.Get(), L"Font")).Get(), L"Bold", Variant(1));
  ASSERT_TRUE(marlin::Call(sir.Get(), L"Select").Ok());
  ComPtr<IDispatch> selection = Object(marlin::Get(word_.Get(), L"Selection"));

  ASSERT_TRUE(marlin::Call(selection.Get(), L"TypeText", {Variant(L"Madam")}).Ok());
  EXPECT_EQ(marlin::Get(Content().Get(), L"Text").value.AsText(), L"Dear Madam, welcome\r");
  EXPECT_EQ(marlin::Get(selection.Get(), L"Start").value.AsLong(), 10);
  EXPECT_EQ(marlin::Get(selection.Get(), L"End").value.AsLong(), 10);
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(Range(5, 10).Get(), L"Font")).Get(), L"Bold").value.AsLong(),
      -1)
      << "the typed text takes the replaced text's format";

  // At the insertion point nothing is replaced; typing goes on after the text just typed.
  ASSERT_TRUE(marlin::Call(selection.Get(), L"TypeText", {Variant(L" Roe")}).Ok());
  ASSERT_TRUE(marlin::Call(selection.Get(), L"TypeText", {Variant(L"!")}).Ok());
  EXPECT_EQ(marlin::Get(Content().Get(), L"Text").value.AsText(), L"Dear Madam Roe!, welcome\r");
  EXPECT_EQ(marlin::Get(selection.Get(), L"Start").value.AsLong(), 15);

  // A bookmark that marks a place is where typing at it goes, and it stays in the document.
  ComPtr<IDispatch> bookmarks = Object(marlin::Get(document_.Get(), L"Bookmarks"));
  ASSERT_TRUE(
      marlin::Call(bookmarks.Get(), L"Add", {Variant(L"Here"), Variant::Object(Range(0, 0).Get())})
          .Ok());
  ComPtr<IDispatch> here = Object(marlin::Call(bookmarks.Get(), L"Item", {Variant(1)}));
  ASSERT_TRUE(marlin::Call(here.Get(), L"Select").Ok());
  ASSERT_TRUE(marlin::Call(selection.Get(), L"TypeText", {Variant(L">> ")}).Ok());
  EXPECT_EQ(marlin::Get(Content().Get(), L"Text").value.AsText(), L">> Dear Madam Roe!, welcome\r");
  EXPECT_EQ(marlin::Get(bookmarks.Get(), L"Count").value.AsLong(), 1);
}

}  // namespace
