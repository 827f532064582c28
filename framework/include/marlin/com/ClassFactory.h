// The one class factory of the project's COM servers, and the registration of a class object in
// a process for as long as a scope lives.
#pragma once

#include <marlin/ComPtr.h>

#include <unknwn.h>

#include <functional>

namespace marlin::com {

// Builds a new object for IClassFactory::CreateInstance: `outer` is the controlling unknown of an
// aggregate, or null; the object's interface `iid` goes to *out. A DLL's class table holds plain
// functions; a Creator may carry context (a local server's one object, a test's settings).
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);
using Creator = std::function<HRESULT(IUnknown* outer, REFIID iid, void** out)>;

// A new class factory that builds its objects with `creator`, answering `iid`. The factory is a
// counted object of the module, and LockServer locks the module. CreateInstance refuses an outer
// object that asks for anything but IUnknown, reports every success as S_OK, and never lets an
// exception out.
HRESULT CreateClassFactory(Creator creator, REFIID iid, void** out);

// A Creator for objects that cannot be aggregated: `make` returns the object (a new one, or one it
// shares), or null when out of memory.
Creator NonAggregated(std::function<ComPtr<IUnknown>()> make);

// Makes a class creatable by COM from this process while it lives: a class factory for `creator`
// registered with CoRegisterClassObject, and revoked again. COM must stay initialised on the
// thread meanwhile.
class ClassObjectRegistration {
 public:
  ClassObjectRegistration(REFCLSID clsid, Creator creator, DWORD context,
                          DWORD flags = REGCLS_MULTIPLEUSE);
  ~ClassObjectRegistration() { Revoke(); }
  ClassObjectRegistration(ClassObjectRegistration&& other) noexcept;
  ClassObjectRegistration& operator=(ClassObjectRegistration&& other) noexcept;
  ClassObjectRegistration(const ClassObjectRegistration&) = delete;
  ClassObjectRegistration& operator=(const ClassObjectRegistration&) = delete;

  // What registering gave: S_OK while the class is creatable.
  HRESULT Result() const { return result_; }

  // Takes the class back before this goes, when the order of shutting down matters.
  void Revoke();

 private:
  HRESULT result_ = E_UNEXPECTED;
  DWORD cookie_ = 0;
};

}  // namespace marlin::com
