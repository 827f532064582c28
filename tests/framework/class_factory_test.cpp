// The kit's class factory: creation under the rules of aggregation, failures that come back as
// results and never as exceptions, LockServer and the module count, and classes registered in
// the process for a scope.
#include "kit_test_support.h"

#include <marlin/ComPtr.h>
#include <marlin/com/ClassFactory.h>
#include <marlin/com/Module.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace {

using kit_test::kProbeClsid;
using kit_test::Outer;
using kit_test::Probe;
using marlin::ComPtr;
using marlin::com::ClassObjectRegistration;
using marlin::com::CreateFunction;
using marlin::com::CreateObject;
using marlin::com::Creator;
using marlin::com::Module;

const CreateFunction kCreateProbe = &CreateObject<Probe>;

// A class whose constructor runs out of memory after the object model has counted it.
class Unbuildable final : public marlin::com::ComObject, public IPersist {
 public:
  // The throw comes after the ComObject base is complete, so unwinding runs the base's destructor
  // but not this class's. The lock check in TearDown then shows whether the module count came back
  // down.
  explicit Unbuildable(IUnknown* outer) : ComObject(outer) { throw std::bad_alloc(); }
  MARLIN_FORWARD_IUNKNOWN
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }

 protected:
  IUnknown* FindInterface(REFIID) override { return nullptr; }
};

// Brackets each test with a check of the module's lock count, so a leaked reference is reported by
// the test that caused it and not by a later one.
class ClassFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(Module::Locks(), 0);
  }
  void TearDown() override {
    // The test body's local pointers are gone by now, so anything still counted is a real leak.
    // The checks come before CoUninitialize, while COM is still running for this thread.
    EXPECT_EQ(Probe::Live(), 0) << "every object was destroyed";
    EXPECT_EQ(Module::Locks(), 0) << "every object, factory and lock was given back";
    CoUninitialize();
  }

  static ComPtr<IClassFactory> Factory(Creator creator) {
    ComPtr<IClassFactory> factory;
    // A fatal ASSERT can be used only in a function returning void, so this helper uses EXPECT. On
    // failure it returns what it received, and the caller's next use shows the trouble.
    EXPECT_EQ(marlin::com::CreateClassFactory(std::move(creator), IID_IClassFactory,
                                              factory.ReceiveVoid()),
              S_OK);
    return factory;
  }
};

// An aggregated object may be asked for IUnknown alone at creation, because the outer object needs
// the inner unknown to control it. The table pairs that rule with the plain cases.
TEST_F(ClassFactoryTest, CreatesObjectsUnderTheRulesOfAggregation) {
  struct Case {
    const char* name;
    bool aggregated;
    const IID* iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"its own interface", false, &IID_IPersist, S_OK},
      {"IUnknown", false, &IID_IUnknown, S_OK},
      {"an interface it lacks", false, &IID_IClassFactory, E_NOINTERFACE},
      {"aggregated, its inner unknown", true, &IID_IUnknown, S_OK},
      {"aggregated, any other interface", true, &IID_IPersist, CLASS_E_NOAGGREGATION},
  };
  const ComPtr<IClassFactory> factory = Factory(kCreateProbe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new outer object for each case starts its count afresh. It is declared before the object
    // pointer and so destroyed after it, which keeps it valid while the inner object lets go.
    Outer outer;
    ComPtr<IUnknown> object;
    EXPECT_EQ(
        factory->CreateInstance(c.aggregated ? &outer : nullptr, *c.iid, object.ReceiveVoid()),
        c.expected);
    EXPECT_EQ(object.Get() != nullptr, c.expected == S_OK);
    EXPECT_EQ(Probe::Live(), c.expected == S_OK ? 1 : 0) << "a failed creation leaves nothing";
    if (c.aggregated && object) {
      // What the inner unknown hands out counts on the outer object.
      ComPtr<IPersist> persist = object.As<IPersist>();
      ASSERT_TRUE(persist);
      // One reference is the outer object's own and the other is the persist pointer's. Had the
      // inner object counted for itself, this would still be 1.
      EXPECT_EQ(outer.refs, 2u);
      persist.Reset();
      EXPECT_EQ(outer.refs, 1u);
    }
  }
  // With nowhere to put the object the call must fail, and TearDown would notice a probe made and
  // then lost.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, nullptr), E_INVALIDARG);
}

// Exceptions must not cross a COM interface, so the factory has to turn them into results:
// bad_alloc becomes E_OUTOFMEMORY, anything else E_UNEXPECTED. A failure code from the creator
// passes through unchanged.
TEST_F(ClassFactoryTest, ReportsWhatCreationGivesAndLetsNoExceptionOut) {
  struct Case {
    const char* name;
    Creator creator;
    HRESULT expected;
  };
  const Case cases[] = {
      {"another success code",
       [](IUnknown* outer, REFIID iid, void** out) {
         // A real object is made and only the code is altered, so the case shows that S_FALSE
         // reaches the client as S_OK with the object intact.
         const HRESULT hr = CreateObject<Probe>(outer, iid, out);
         return SUCCEEDED(hr) ? S_FALSE : hr;
       },
       S_OK},
      {"a failure", [](IUnknown*, REFIID, void**) { return E_ACCESSDENIED; }, E_ACCESSDENIED},
      {"a constructor out of memory", CreateFunction(&CreateObject<Unbuildable>), E_OUTOFMEMORY},
      {"a creator out of memory",
       [](IUnknown*, REFIID, void**) -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"a creator that throws anything else",
       [](IUnknown*, REFIID, void**) -> HRESULT { throw std::runtime_error("broken"); },
       E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object;
    // The temporary factory lives until the end of this statement, so the object, when there is
    // one, outlasts the factory that made it.
    EXPECT_EQ(Factory(c.creator)->CreateInstance(nullptr, IID_IPersist, object.ReceiveVoid()),
              c.expected);
    EXPECT_EQ(object.Get() != nullptr, c.expected == S_OK);
  }
}

TEST_F(ClassFactoryTest, NonAggregatedClassesRefuseAnOuterObjectAndMayShareOneObject) {
  ComPtr<IUnknown> shared;
  ASSERT_EQ(CreateObject<Probe>(nullptr, IID_IUnknown, shared.ReceiveVoid()), S_OK);
  // The lambda holds shared by reference, so shared is declared before the factory and outlives
  // it.
  const ComPtr<IClassFactory> sharing =
      Factory(marlin::com::NonAggregated([&shared] { return shared; }));
  ComPtr<IPersist> first, second;
  ASSERT_EQ(sharing->CreateInstance(nullptr, IID_IPersist, first.ReceiveVoid()), S_OK);
  ASSERT_EQ(sharing->CreateInstance(nullptr, IID_IPersist, second.ReceiveVoid()), S_OK);
  // Equal pointers and a live count of 1 show that the second request got the same object and
  // built nothing new.
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(Probe::Live(), 1);

  Outer outer;
  ComPtr<IUnknown> refused;
  EXPECT_EQ(sharing->CreateInstance(&outer, IID_IUnknown, refused.ReceiveVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused.Get(), nullptr);
  // A maker of this kind returns just a pointer and has no result code, so null is its way to fail
  // and is reported as E_OUTOFMEMORY.
  const ComPtr<IClassFactory> outOfMemory =
      Factory(marlin::com::NonAggregated([] { return ComPtr<IUnknown>(); }));
  EXPECT_EQ(outOfMemory->CreateInstance(nullptr, IID_IUnknown, refused.ReceiveVoid()),
            E_OUTOFMEMORY);
}

TEST_F(ClassFactoryTest, AnswersOnlyIUnknownAndIClassFactory) {
  const ComPtr<IClassFactory> factory = Factory(kCreateProbe);
  EXPECT_TRUE(factory.As<IUnknown>());
  HRESULT hr = S_OK;
  // The result is checked as well as the empty pointer, to tell a refused interface from some
  // other failure.
  EXPECT_FALSE(factory.As<IPersist>(&hr));
  EXPECT_EQ(hr, E_NOINTERFACE);
}

// Traces the module count down to zero: 2 once the first factory is gone, 1 when the object
// follows, and 0 after the unlock and the release of the second factory.
TEST_F(ClassFactoryTest, TheModuleStaysWhileAFactoryAnObjectOrAServerLockLives) {
  ComPtr<IClassFactory> factory = Factory(kCreateProbe);
  EXPECT_EQ(Module::CanUnloadNow(), S_FALSE) << "a live factory";
  ComPtr<IUnknown> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersist, object.ReceiveVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(Module::Locks(), 2) << "the object and the server lock";
  object.Reset();
  EXPECT_EQ(Module::CanUnloadNow(), S_FALSE) << "an unbalanced LockServer";
  factory = Factory(kCreateProbe);
  // The server lock belongs to the module and not to a factory, so a second factory can undo what
  // the first one took.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  EXPECT_EQ(Module::CanUnloadNow(), S_OK);
}

// Registration puts the class in COM's table for this process, so CoCreateInstance finds it
// without a registry entry.
TEST_F(ClassFactoryTest, ARegisteredClassIsCreatableThroughComUntilRevoked) {
  ClassObjectRegistration registration(kProbeClsid, kCreateProbe, CLSCTX_INPROC_SERVER);
  ASSERT_EQ(registration.Result(), S_OK);
  // Moving the registration keeps the class registered.
  ClassObjectRegistration moved = std::move(registration);
  ComPtr<IPersist> persist;
  ASSERT_EQ(CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             persist.ReceiveVoid()),
            S_OK);
  CLSID clsid = {};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kProbeClsid);
  // Releases the object before the pointer is used again below, where it should stay empty.
  persist.Reset();

  moved.Revoke();
  // The same call that worked before now fails, which ties the earlier success to the registration
  // and shows that Revoke on the moved-to object ended it.
  EXPECT_EQ(CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             persist.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
