#include "ClassTable.h"

#include "Guids.h"
#include "MarlinCtrl.h"
#include "MarlinCtrl_h.h"
#include "MarlinPropPage.h"
#include "TemplatePatcher.h"

#include <marlin/com/Module.h>

#include <olectl.h>

#include <string>

namespace marlin::control {
namespace {

using marlin::com::Category;
using marlin::com::ClassRegistration;
using marlin::com::ServerClass;

// Controls that are safely scriptable, and safely initialisable from persistent data.
constexpr GUID kCatidSafeForScripting = {
    0x7dd95801, 0x9882, 0x11cf, {0x9f, 0xa9, 0x00, 0xaa, 0x00, 0x6c, 0x42, 0xc4}};
constexpr GUID kCatidSafeForInitializing = {
    0x7dd95802, 0x9882, 0x11cf, {0x9f, 0xa9, 0x00, 0xaa, 0x00, 0x6c, 0x42, 0xc4}};

constexpr Category kControlCategories[] = {
    {&kCatidSafeForScripting, L"Controls that are safely scriptable"},
    {&kCatidSafeForInitializing, L"Controls safely initializable from persistent data"},
};

constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE |
                              OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
                              OLEMISC_SETCLIENTSITEFIRST;

HRESULT CreateControl(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<CMarlinCtrl>(outer, iid, out);
}

HRESULT CreatePropertyPage(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<CMarlinPropPage>(outer, iid, out);
}

const ServerClass kClasses[] = {
    {ClassRegistration{&CLSID_Marlin, L"Lumeda Control", L"MARLIN.MarlinCtrl.1",
                       L"MARLIN.MarlinCtrl"}
         .WithThreadingModel(L"Apartment")
         .AsControl(kMiscStatus)
         .WithTypeLib(LIBID_MARLINLib, L"1.0")
         .WithCategories(kControlCategories),
     &CreateControl},
    {ClassRegistration{&kClsidMarlinPropPage, L"Lumeda Property Page", L"MARLIN.MarlinPropPage.1",
                       L"MARLIN.MarlinPropPage"}
         .WithThreadingModel(L"Apartment"),
     &CreatePropertyPage},
};

const marlin::com::InprocServer kServer(kClasses, marlin::com::TypeLibrary::kEmbedded);

}  // namespace

const marlin::com::InprocServer& ControlServer() { return kServer; }

HRESULT RegisterControlModule(marlin::com::RegistrationScope scope) {
  const std::wstring path = marlin::com::Module::Path();
  if (path.empty() || FAILED(marlin::com::RegisterTypeLibrary(path, scope)))
    return SELFREG_E_TYPELIB;
  HRESULT result = S_OK;
  for (const ServerClass& entry : kClasses) {
    const HRESULT hr = marlin::com::RegisterClassKeys(entry.registration, path);
    if (FAILED(hr)) {
      result = SELFREG_E_CLASS;
      continue;
    }
    if (entry.registration.clsid != &CLSID_Marlin) continue;
    marlin::com::RegisterImplementedCategories(entry.registration, scope);
    // Registering the control makes Word verify the documents it opens from now on.
    StartTemplatePatcher();
  }
  return result;
}

HRESULT UnregisterControlModule(marlin::com::RegistrationScope scope) {
  const std::wstring path = marlin::com::Module::Path();
  if (path.empty() || FAILED(marlin::com::UnregisterTypeLibrary(path, scope)))
    return SELFREG_E_TYPELIB;
  HRESULT result = S_OK;
  for (const ServerClass& entry : kClasses)
    if (FAILED(marlin::com::UnregisterClassKeys(entry.registration))) result = SELFREG_E_CLASS;
  return result;
}

}  // namespace marlin::control
