// Late-bound calls answer the same whether the host makes them straight through the vtable (the
// arguments have the very types the member takes) or through its type information (arguments to
// convert, or given by reference, which the type information follows): results, what the call
// changed and how a failure reads.
#include "word_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

// What one call gave back.
struct Answer {
  HRESULT hr = E_FAIL;
  Variant value;
  SCODE scode = S_OK;
  std::wstring source;
  std::wstring description;
};

std::wstring Take(BSTR text) {
  std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return taken;
}

// One call as a client makes it by hand; the arguments in their natural order.
Answer Invoke(IDispatch* object, const wchar_t* name, WORD flags,
              std::vector<VARIANTARG> arguments) {
  Answer answer;
  DISPID id = 0;
  answer.hr = marlin::IdOfName(object, name, &id);
  if (FAILED(answer.hr)) return answer;
  std::vector<VARIANTARG> lastFirst(arguments.rbegin(), arguments.rend());
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  DISPPARAMS params = {lastFirst.data(), put ? &named : nullptr,
                       static_cast<UINT>(lastFirst.size()), put ? 1u : 0u};
  EXCEPINFO exception = {};
  answer.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, answer.value.Get(),
                             &exception, nullptr);
  answer.scode = exception.scode;
  answer.source = Take(exception.bstrSource);
  answer.description = Take(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return answer;
}

// An argument of `type`, its value written by `fill`; shallow: what it points to lives elsewhere.
template <typename Fill>
VARIANTARG Argument(VARTYPE type, Fill fill) {
  VARIANTARG v;
  VariantInit(&v);
  V_VT(&v) = type;
  fill(v);
  return v;
}
VARIANTARG Long(long value) {
  return Argument(VT_I4, [&](VARIANTARG& v) { V_I4(&v) = value; });
}
VARIANTARG Short(short value) {
  return Argument(VT_I2, [&](VARIANTARG& v) { V_I2(&v) = value; });
}
VARIANTARG LongAt(long* value) {
  return Argument(VT_BYREF | VT_I4, [&](VARIANTARG& v) { V_I4REF(&v) = value; });
}
VARIANTARG TextAt(BSTR* text) {
  return Argument(VT_BYREF | VT_BSTR, [&](VARIANTARG& v) { V_BSTRREF(&v) = text; });
}
// A text or flag argument the caller's Variant keeps.
VARIANTARG Held(const Variant& value) { return *value.Get(); }

class CallsByDispatch : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    WordDocumentTest::SetUp();
    if (HasFatalFailure()) return;
    // "one two three" with "two" bold, in one paragraph.
    ASSERT_TRUE(marlin::Call(Content().Get(), L"InsertBefore", {Variant(L"one two three")}).Ok());
    ASSERT_TRUE(
        marlin::Put(Object(marlin::Get(Range(4, 7).Get(), L"Font")).Get(), L"Bold", Variant(1L))
            .Ok());
  }

  static std::pair<long, long> Where(IDispatch* range) {
    return {marlin::Get(range, L"Start").value.AsLong(-1),
            marlin::Get(range, L"End").value.AsLong(-1)};
  }
};

// A call made with exact arguments and with arguments to convert; each gives its answer and
// where the range it concerns ended up.
struct Case {
  const char* name;
  std::function<std::pair<Answer, std::pair<long, long>>(bool exact)> call;
  HRESULT hr;
  std::pair<long, long> where;
};

TEST_F(CallsByDispatch, AnswerAlikeWhicheverWayTheHostMakesThem) {
  const Variant empty(L""), yes(true), no(false);
  BSTR emptyText = SysAllocString(L"");
  const std::vector<Case> cases = {
      {"Document.Range returns an object",
       [&](bool exact) {
         long start = 2, end = 5;
         Answer a = Invoke(document_.Get(), L"Range", DISPATCH_METHOD,
                           exact ? std::vector<VARIANTARG>{Long(start), Long(end)}
                                 : std::vector<VARIANTARG>{LongAt(&start), LongAt(&end)});
         ComPtr<IDispatch> range = a.value.AsObject();
         return std::make_pair(std::move(a), range ? Where(range.Get()) : std::make_pair(-1L, -1L));
       },
       S_OK,
       {2, 5}},
      {"Range.Start is put",
       [&](bool exact) {
         ComPtr<IDispatch> range = Range(0, 8);
         Answer a =
             Invoke(range.Get(), L"Start", DISPATCH_PROPERTYPUT, {exact ? Long(4) : Short(4)});
         return std::make_pair(std::move(a), Where(range.Get()));
       },
       S_OK,
       {4, 8}},
      {"Range.Collapse to the end",
       [&](bool exact) {
         ComPtr<IDispatch> range = Range(0, 3);
         long direction = 0;
         Answer a = Invoke(range.Get(), L"Collapse", DISPATCH_METHOD,
                           {exact ? Long(0) : LongAt(&direction)});
         return std::make_pair(std::move(a), Where(range.Get()));
       },
       S_OK,
       {3, 3}},
      {"Find.Execute finds the bold word",
       [&](bool exact) {
         ComPtr<IDispatch> range = Range(0, 0);
         ComPtr<IDispatch> find = Object(marlin::Get(range.Get(), L"Find"));
         marlin::Put(Object(marlin::Get(find.Get(), L"Font")).Get(), L"Bold", Variant(1L));
         Answer a =
             Invoke(find.Get(), L"Execute", DISPATCH_METHOD,
                    {exact ? Held(empty) : TextAt(&emptyText), Held(no), Held(no), Held(yes),
                     Held(no), Held(no), Held(yes), Long(0), Held(yes), Held(empty), Long(0)});
         return std::make_pair(std::move(a), Where(range.Get()));
       },
       S_OK,
       {4, 7}},
      {"Find.Format is put as a flag and read back",
       [&](bool exact) {
         ComPtr<IDispatch> find = Object(marlin::Get(Range(0, 0).Get(), L"Find"));
         Answer a =
             Invoke(find.Get(), L"Format", DISPATCH_PROPERTYPUT, {exact ? Held(yes) : Long(1)});
         const Answer read = Invoke(find.Get(), L"Format", DISPATCH_PROPERTYGET, {});
         const long format = read.value.Type() == VT_BOOL ? (read.value.AsBool() ? 1 : 0) : -1;
         return std::make_pair(std::move(a), std::make_pair(format, 0L));
       },
       S_OK,
       {1, 0}},
      {"Font.Size takes and gives a float",
       [&](bool exact) {
         ComPtr<IDispatch> font = Object(marlin::Get(Range(0, 3).Get(), L"Font"));
         const Variant single(14.5f);
         Answer a = Invoke(
             font.Get(), L"Size", DISPATCH_PROPERTYPUT,
             {exact ? Held(single) : Argument(VT_R8, [](VARIANTARG& v) { V_R8(&v) = 14.5; })});
         const Answer read = Invoke(font.Get(), L"Size", DISPATCH_PROPERTYGET, {});
         const long tenths =
             read.value.Type() == VT_R4 ? static_cast<long>(V_R4(read.value.Get()) * 10) : -1;
         return std::make_pair(std::move(a), std::make_pair(tenths, 0L));
       },
       S_OK,
       {145, 0}},
      {"Range.Text reads the words",
       [&](bool) {
         Answer a = Invoke(Range(4, 13).Get(), L"Text", DISPATCH_PROPERTYGET, {});
         const std::wstring text = a.value.Type() == VT_BSTR ? V_BSTR(a.value.Get()) : L"";
         return std::make_pair(std::move(a), std::make_pair(static_cast<long>(text.size()),
                                                            text == L"two three" ? 1L : 0L));
       },
       S_OK,
       {9, 1}},
  };
  for (const Case& c : cases) {
    auto [direct, directWhere] = c.call(true);
    auto [converted, convertedWhere] = c.call(false);
    EXPECT_EQ(direct.hr, c.hr) << c.name;
    EXPECT_EQ(directWhere, c.where) << c.name;
    EXPECT_EQ(converted.hr, direct.hr) << c.name;
    EXPECT_EQ(convertedWhere, directWhere) << c.name;
    EXPECT_EQ(converted.value.Type(), direct.value.Type()) << c.name;
    if (direct.value.Type() == VT_BOOL) {
      EXPECT_EQ(converted.value.AsBool(), direct.value.AsBool()) << c.name;
    }
    EXPECT_EQ(converted.scode, direct.scode) << c.name;
    EXPECT_EQ(converted.source, direct.source) << c.name;
    EXPECT_EQ(converted.description, direct.description) << c.name;
  }
  SysFreeString(emptyText);
}

TEST_F(CallsByDispatch, AFailureReadsAsWordsErrorEitherWay) {
  ComPtr<IDispatch> paragraphs = Object(marlin::Get(document_.Get(), L"Paragraphs"));
  for (VARIANTARG index : {Long(9), Short(9)}) {
    const Answer a =
        Invoke(paragraphs.Get(), L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {index});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(a.scode, MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 5941));
    EXPECT_EQ(a.source, L"Microsoft Word");
    EXPECT_FALSE(a.description.empty());
  }
}

}  // namespace
