// Extractions that fail: no Word, a block that cannot take the content, Word failing a call in
// the middle of the walk. A failure leaves the caller's block and length as they were and Word's
// screen updating on.
#include "content_test_support.h"

#include <marlin/com/ComObject.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace content_testing;

constexpr LONG kUsed = 6;
const Bytes kUsedBytes = Text("before");

// A caller's block with some content already in it.
marlin::GlobalBlock UsedBlock(SIZE_T size = marlin::content::kInitialCapacity) {
  marlin::GlobalBlock block;
  block.AllocateZeroed(size);
  marlin::GlobalLockGuard lock(block.Get());
  std::memcpy(lock.Bytes(), kUsedBytes.data(), kUsedBytes.size());
  return block;
}

ComPtr<IDispatch> RunningWord() {
  CLSID clsid = {};
  ComPtr<IUnknown> running;
  if (FAILED(CLSIDFromProgID(L"Word.Application", &clsid)) ||
      FAILED(GetActiveObject(clsid, nullptr, running.Receive())))
    return {};
  return running.As<IDispatch>();
}

TEST(ContentWithoutWord, FailsWithCode1AndLeavesTheBlock) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // A host of an earlier test may still be on its way out.
  for (int i = 0; i < 100 && RunningWord(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(RunningWord());

  marlin::GlobalBlock block = UsedBlock();
  LONG length = kUsed, code = 0;
  EXPECT_EQ(marlin::content::GetDocContent2(block.Get(), &length, &code, ""), nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(length, kUsed);
  EXPECT_EQ(BytesOf(block.Get(), marlin::content::kInitialCapacity),
            Join({kUsedBytes, Bytes(marlin::content::kInitialCapacity - kUsed, 0)}));
  CoUninitialize();
}

class ContentFailure : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    WordDocumentTest::SetUp();
    if (HasFatalFailure()) return;
    DocumentBuilder doc(document_);
    doc.Append(L"Some text with a bold word.");
    doc.Format(17, 21, L"Bold", 1);
    ASSERT_TRUE(doc.AddTextBox(1, 2, 30, 40));
  }

  // Fails and leaves everything as it was.
  void ExpectFailure(HGLOBAL returned, LONG expectedCode, LONG code, LONG length, HGLOBAL block) {
    EXPECT_EQ(returned, nullptr);
    EXPECT_EQ(code, expectedCode);
    EXPECT_EQ(length, kUsed);
    if (block) {
      EXPECT_EQ(BytesOf(block, kUsedBytes.size() + 16), Join({kUsedBytes, Bytes(16, 0)}));
    }
    EXPECT_TRUE(ScreenUpdating(word_.Get()));
  }
};

TEST_F(ContentFailure, BlockThatCannotTakeTheContentGivesCode2) {
  struct Case {
    const char* what;
    SIZE_T size;  // 0: no block
    LONG used;
  };
  const Case cases[] = {{"no block", 0, kUsed},
                        {"block shorter than the used length", 4, kUsed},
                        {"negative used length", 64, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    marlin::GlobalBlock block;
    if (c.size) block = UsedBlock(c.size);
    LONG length = c.used, code = 0;
    const HGLOBAL returned = marlin::content::GetDocContent2(block.Get(), &length, &code, "");
    EXPECT_EQ(returned, nullptr);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(length, c.used);
    if (c.size) {
      EXPECT_EQ(GlobalSize(block.Get()), GlobalSize(UsedBlock(c.size).Get()));
    }
    EXPECT_TRUE(ScreenUpdating(word_.Get()));
  }
}

TEST_F(ContentFailure, ScreenUpdatingIsOnAfterASuccessEvenWhenItWasOff) {
  ASSERT_TRUE(marlin::Put(word_.Get(), L"ScreenUpdating", Variant(false)).Ok());
  const Extraction e = Extract();
  EXPECT_TRUE(e.returned);
  EXPECT_TRUE(ScreenUpdating(word_.Get()));
}

// Word's application as the walk sees it, with one chosen call failing: every object it hands
// out is wrapped the same way, and all share one count of calls.
struct FailurePlan {
  enum Kind { kCallFails, kNoObject } kind;
  int at;  // the call (counting from 1) that fails, or the object result that comes back empty
  int calls = 0;
  int objects = 0;
};

class FailingWord final : public marlin::com::ComObject, public IDispatch {
 public:
  FailingWord(ComPtr<IDispatch> inner, std::shared_ptr<FailurePlan> plan)
      : ComObject(nullptr), inner_(std::move(inner)), plan_(std::move(plan)) {}
  static ComPtr<IDispatch> Wrap(ComPtr<IDispatch> inner, std::shared_ptr<FailurePlan> plan) {
    return ComPtr<IDispatch>(new FailingWord(std::move(inner), std::move(plan)));
  }

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return inner_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override {
    if (plan_->kind == FailurePlan::kCallFails && ++plan_->calls == plan_->at) return E_FAIL;
    const HRESULT hr =
        inner_->Invoke(id, iid, lcid, flags, params, result, exception, argumentError);
    if (FAILED(hr) || !result || V_VT(result) != VT_DISPATCH || !V_DISPATCH(result)) return hr;
    ComPtr<IDispatch> object(V_DISPATCH(result));
    V_DISPATCH(result) = nullptr;
    if (plan_->kind == FailurePlan::kNoObject && ++plan_->objects == plan_->at) return hr;
    V_DISPATCH(result) = Wrap(std::move(object), plan_).Detach();
    return hr;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  ComPtr<IDispatch> inner_;
  std::shared_ptr<FailurePlan> plan_;
};

TEST_F(ContentFailure, WordFailingACallMidWalkGivesCode3) {
  // How many calls and object results a whole extraction takes, so that the failures below fall
  // at its start, in its middle and at its end.
  auto counting = std::make_shared<FailurePlan>(FailurePlan{FailurePlan::kNoObject, 0});
  {
    marlin::GlobalBlock block = UsedBlock();
    LONG length = kUsed, code = 0;
    const HGLOBAL returned = marlin::content::GetDocContentOf(
        FailingWord::Wrap(word_, counting).Get(), block.Get(), &length, &code, "");
    ASSERT_TRUE(returned) << "code " << code;
    block.Take();
    block.Reset(returned);
  }
  const int objects = counting->objects;
  ASSERT_GT(objects, 10);

  auto countCalls = std::make_shared<FailurePlan>(FailurePlan{FailurePlan::kCallFails, -1});
  {
    marlin::GlobalBlock block = UsedBlock();
    LONG length = kUsed, code = 0;
    const HGLOBAL returned = marlin::content::GetDocContentOf(
        FailingWord::Wrap(word_, countCalls).Get(), block.Get(), &length, &code, "");
    ASSERT_TRUE(returned);
    block.Take();
    block.Reset(returned);
  }
  const int total = countCalls->calls;
  ASSERT_GT(total, 200);

  // The last call of all switches screen updating on again; every one before it may fail.
  const FailurePlan plans[] = {
      {FailurePlan::kCallFails, 1},         {FailurePlan::kCallFails, 2},
      {FailurePlan::kCallFails, 3},         {FailurePlan::kCallFails, total / 2},
      {FailurePlan::kCallFails, total - 1}, {FailurePlan::kNoObject, 1},
      {FailurePlan::kNoObject, 2},          {FailurePlan::kNoObject, objects / 2},
      {FailurePlan::kNoObject, objects},
  };
  for (const FailurePlan& plan : plans) {
    SCOPED_TRACE(std::string(plan.kind == FailurePlan::kCallFails ? "call " : "object ") +
                 std::to_string(plan.at));
    marlin::GlobalBlock block = UsedBlock();
    LONG length = kUsed, code = 0;
    const HGLOBAL returned = marlin::content::GetDocContentOf(
        FailingWord::Wrap(word_, std::make_shared<FailurePlan>(plan)).Get(), block.Get(), &length,
        &code, "");
    ExpectFailure(returned, 3, code, length, block.Get());
  }
  EXPECT_TRUE(Extract().returned) << "Word works on after the failures";
}

}  // namespace
