// What the tests of the Word host share: a host started through COM for each test, a new document
// in it, and short ways to reach objects by name.
#pragma once

#include <marlin/Automation.h>
#include <marlin/word/WordCalls.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

namespace wordhost_testing {

using marlin::ComPtr;
using marlin::Variant;

// Word's error for a missing member of a collection, as a script sees it: Err.Number 5941.
constexpr HRESULT kNoSuchMember = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 5941);

// An ASCII text as UTF-16, for paths and names the tests make.
inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The object a call returned.
inline ComPtr<IDispatch> Object(const marlin::CallResult& result) {
  return result.value.AsObject();
}

// Whether a host is in the running-object table.
inline bool WordRunning() {
  ComPtr<IDispatch> running;
  return SUCCEEDED(marlin::word::FindRunningWord(&running));
}

// Waits until no host is in the running-object table; false when one still is after `ms`.
inline bool WaitUntilWordGone(DWORD ms = 10000) {
  const DWORD start = GetTickCount();
  while (WordRunning()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

// A new host started by COM; null when none can be started.
inline ComPtr<IDispatch> StartWord() {
  CLSID clsid = {};
  ComPtr<IDispatch> word;
  if (SUCCEEDED(CLSIDFromProgID(L"Word.Application", &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, word.ReceiveVoid());
  return word;
}

// A host started by COM, quit when the test ends.
class WordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CLSID clsid = {};
    ASSERT_EQ(CLSIDFromProgID(L"Word.Application", &clsid), S_OK) << "the host is registered";
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, word_.ReceiveVoid()),
        S_OK);
  }
  void TearDown() override {
    ReleaseObjects();
    if (word_) marlin::Call(word_.Get(), L"Quit");
    word_.Reset();
    CoUninitialize();
  }
  // Tests release what they hold of the host before it quits.
  virtual void ReleaseObjects() {}

  ComPtr<IDispatch> NewDocument() {
    return Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Add"));
  }

  ComPtr<IDispatch> word_;
};

// A host with one new document.
class WordDocumentTest : public WordTest {
 protected:
  void SetUp() override {
    WordTest::SetUp();
    if (HasFatalFailure()) return;
    document_ = NewDocument();
    ASSERT_TRUE(document_);
  }
  void ReleaseObjects() override { document_.Reset(); }

  ComPtr<IDispatch> Range(long start, long end) {
    return Object(marlin::Call(document_.Get(), L"Range", {Variant(start), Variant(end)}));
  }
  ComPtr<IDispatch> Content() { return Object(marlin::Get(document_.Get(), L"Content")); }

  ComPtr<IDispatch> document_;
};

}  // namespace wordhost_testing
