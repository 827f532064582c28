// The classes of MARLIN.ocx and what registering the module does.
#pragma once

#include <marlin/com/InprocServer.h>

namespace marlin::control {

// The control and its property page.
const marlin::com::InprocServer& ControlServer();

// The type library (failure: SELFREG_E_TYPELIB), then the classes (failure: SELFREG_E_CLASS);
// after the control class, its component categories and the normal template patcher. Categories
// that cannot be registered and a patcher that cannot start do not change the result.
HRESULT RegisterControlModule(
    marlin::com::RegistrationScope scope = marlin::com::RegistrationScope::kMachine);

// The type library 1.0 (SELFREG_E_TYPELIB), then the classes (SELFREG_E_CLASS).
HRESULT UnregisterControlModule(
    marlin::com::RegistrationScope scope = marlin::com::RegistrationScope::kMachine);

}  // namespace marlin::control
