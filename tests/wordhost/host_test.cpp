// The Word host reached the way the system's deliverables reach Word: by the ProgID's class, the
// running-object table and IDispatch calls by name, from this separate process.
#include "word_test_support.h"

#include <WordHost_h.h>
#include <marlin/Automation.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <chrono>
#include <thread>

namespace {

using marlin::ComPtr;
using marlin::Variant;

// Drives the Word automation server registered as Word.Application from outside its process,
// through IDispatch calls by name. Tests get the application by creating it or from the
// running-object table, then walk from it to Documents and on to single documents. The fixture
// enters a COM apartment before a test and afterwards quits whatever host is still registered. The
// state that tests share is therefore the host process itself: one left running would change what
// the next test finds. Interface pointers in a test body are locals, so they are released before
// the fixture leaves COM.
CLSID WordClass() {
  CLSID clsid = {};
  // The result is not checked here because SetUp asserts the same lookup before a test body runs.
  CLSIDFromProgID(L"Word.Application", &clsid);
  return clsid;
}

// An empty pointer is the ordinary answer when no host is registered as active. The table hands
// out IUnknown, so IDispatch has to be queried for. The result holds a reference to the host for
// as long as the caller keeps it.
ComPtr<IDispatch> RunningWord() {
  ComPtr<IUnknown> running;
  ComPtr<IDispatch> application;
  if (SUCCEEDED(GetActiveObject(WordClass(), nullptr, running.Receive())) && running)
    running->QueryInterface(IID_IDispatch, application.ReceiveVoid());
  return application;
}

// COM promises one IUnknown pointer per object, but not equal pointers for its other interfaces,
// so objects are compared through this. Null gives null, and two nulls compare equal; callers
// check their pointers first.
ComPtr<IUnknown> Identity(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IID_IUnknown, identity.ReceiveVoid());
  return identity;
}

// A host goes away some time after Quit returns, so this polls 100 times at 50 ms, about five
// seconds. The pointer from each probe is released before the sleep and does not hold the host
// during the wait.
bool WaitUntilNoWordRuns() {
  for (int i = 0; i < 100; ++i) {
    if (!RunningWord()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class WordHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_OK is demanded exactly: S_FALSE would mean that this thread had already entered COM.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CLSID clsid = {};
    ASSERT_EQ(CLSIDFromProgID(L"Word.Application", &clsid), S_OK) << "the host is registered";
  }
  void TearDown() override {
    // The pointer lives only inside this if statement, so it is released before CoUninitialize.
    // When a test has already ended its host there is nothing to quit.
    if (ComPtr<IDispatch> word = RunningWord()) marlin::Call(word.Get(), L"Quit");
    CoUninitialize();
  }

  // A host started by COM for this test.
  ComPtr<IDispatch> StartWord() {
    ComPtr<IDispatch> word;
    // CLSCTX_LOCAL_SERVER asks for a server in its own process. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value; on failure the caller receives an
    // empty pointer.
    EXPECT_EQ(CoCreateInstance(WordClass(), nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               word.ReceiveVoid()),
              S_OK);
    return word;
  }
};

TEST_F(WordHost, StartsThroughComAndIsFoundInTheRunningObjectTable) {
  EXPECT_FALSE(RunningWord()) << "no host runs before the test";
  ComPtr<IDispatch> word = StartWord();
  ASSERT_TRUE(word);
  ComPtr<IDispatch> running = RunningWord();
  ASSERT_TRUE(running);
  EXPECT_EQ(Identity(running.Get()).Get(), Identity(word.Get()).Get())
      << "the running object is the application COM handed out";
  EXPECT_EQ(marlin::Get(word.Get(), L"name").value.AsText(), L"Microsoft Word")
      << "names match without regard to case";

  ASSERT_TRUE(marlin::Call(word.Get(), L"Quit").Ok());
  // Both client references go before the wait, so that the host has no client left in this test.
  running.Reset();
  word.Reset();
  EXPECT_TRUE(WaitUntilNoWordRuns()) << "Quit ends the host";
}

TEST_F(WordHost, AHostStartedForClientsEndsWithTheirLastReference) {
  {
    ComPtr<IDispatch> word = StartWord();
    ComPtr<IDispatch> documents = marlin::Get(word.Get(), L"Documents").value.AsObject();
    ComPtr<IDispatch> document = marlin::Call(documents.Get(), L"Add").value.AsObject();
    ASSERT_TRUE(document);
    // From here the document is the one reference left, and the host must still answer calls
    // through it.
    word.Reset();
    documents.Reset();
    EXPECT_EQ(marlin::Get(document.Get(), L"Name").value.AsText(), L"Document1")
        << "a document a client still holds keeps the host";
  }
  // The next client gets a new host: no document from before.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ComPtr<IDispatch> word = StartWord();
  ComPtr<IDispatch> documents = marlin::Get(word.Get(), L"Documents").value.AsObject();
  // The expected count is 0, so -1 is passed as a fallback that cannot be mistaken for it.
  EXPECT_EQ(marlin::Get(documents.Get(), L"Count").value.AsLong(-1), 0);
  marlin::Call(word.Get(), L"Quit");
}

// widl has been known to write a corrupt library identifier; the registered library must be the
// one the interface definitions name.
TEST_F(WordHost, TheRegisteredTypeLibraryIsTheOneDefined) {
  ComPtr<ITypeLib> library;
  ASSERT_EQ(LoadRegTypeLib(LIBID_WordHost, 1, 0, LOCALE_NEUTRAL, library.Receive()), S_OK);
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  // An EXPECT rather than an ASSERT, so that a mismatch still reaches ReleaseTLibAttr; the
  // attributes belong to the library and must be given back to it.
  EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_WordHost));
  library->ReleaseTLibAttr(attributes);
  ComPtr<ITypeInfo> application;
  EXPECT_EQ(library->GetTypeInfoOfGuid(IID_IWordApplication, application.Receive()), S_OK);
}

TEST_F(WordHost, DocumentsCollectionCountsFromOne) {
  ComPtr<IDispatch> word = StartWord();
  ASSERT_TRUE(word);
  ComPtr<IDispatch> documents = marlin::Get(word.Get(), L"Documents").value.AsObject();
  ASSERT_TRUE(documents);
  EXPECT_EQ(marlin::Get(documents.Get(), L"Count").value.AsLong(-1), 0);

  // With no document open the property fails with Word's message instead of giving an empty
  // object.
  const marlin::CallResult none = marlin::Get(word.Get(), L"ActiveDocument");
  EXPECT_FALSE(none.Ok());
  EXPECT_EQ(none.error, L"This command is not available because no document is open.");

  ComPtr<IDispatch> first = marlin::Call(documents.Get(), L"Add").value.AsObject();
  ComPtr<IDispatch> second = marlin::Call(documents.Get(), L"Add").value.AsObject();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(marlin::Get(documents.Get(), L"Count").value.AsLong(), 2);
  EXPECT_EQ(marlin::Get(first.Get(), L"Name").value.AsText(), L"Document1");
  EXPECT_EQ(marlin::Get(second.Get(), L"Name").value.AsText(), L"Document2");
  ComPtr<IDispatch> active = marlin::Get(word.Get(), L"ActiveDocument").value.AsObject();
  EXPECT_EQ(marlin::Get(active.Get(), L"Name").value.AsText(), L"Document2")
      << "the newest document is active";
  ComPtr<IDispatch> one = marlin::Call(documents.Get(), L"Item", {Variant(1)}).value.AsObject();
  EXPECT_EQ(marlin::Get(one.Get(), L"Name").value.AsText(), L"Document1");
  // Item takes a name as well as an index, and "document2" finds Document2 whatever the case.
  ComPtr<IDispatch> named =
      marlin::Call(documents.Get(), L"Item", {Variant(L"document2")}).value.AsObject();
  EXPECT_EQ(marlin::Get(named.Get(), L"Name").value.AsText(), L"Document2");

  // With two documents open, 0 and 3 lie just outside the valid range 1 to 2.
  for (long bad : {0L, 3L}) {
    const marlin::CallResult missing = marlin::Call(documents.Get(), L"Item", {Variant(bad)});
    EXPECT_EQ(missing.hr, wordhost_testing::kNoSuchMember) << bad;
    EXPECT_EQ(missing.error, L"The requested member of the collection does not exist.") << bad;
  }

  ASSERT_TRUE(marlin::Call(second.Get(), L"Close", {Variant(false)}).Ok());
  EXPECT_EQ(marlin::Get(documents.Get(), L"Count").value.AsLong(), 1);
  // The pointer in active still refers to the closed document, so the property is read again; the
  // remaining document has become the active one.
  active = marlin::Get(word.Get(), L"ActiveDocument").value.AsObject();
  EXPECT_EQ(marlin::Get(active.Get(), L"Name").value.AsText(), L"Document1");
  EXPECT_FALSE(marlin::Get(second.Get(), L"Content").Ok()) << "a closed document is gone";
}

}  // namespace
