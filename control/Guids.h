// The fixed identifiers of the control's classes; the type library's are in MarlinCtrl.idl.
#pragma once

#include <guiddef.h>

namespace marlin::control {

// The property page class, MARLIN.MarlinPropPage.1.
inline constexpr CLSID kClsidMarlinPropPage = {
    0x87bc73e4, 0xdf3e, 0x4d45, {0xb8, 0x64, 0x76, 0x16, 0x13, 0x60, 0x7a, 0x46}};

}  // namespace marlin::control
