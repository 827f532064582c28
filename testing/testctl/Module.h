// What the control and the server entry points share.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace marlin_testctl {

// {7357DE4C-64CD-4F8A-B5A2-D4A72D6D2C6F}
inline constexpr CLSID kClsidTestControl = {
    0x7357de4c, 0x64cd, 0x4f8a, {0xb5, 0xa2, 0xd4, 0xa7, 0x2d, 0x6d, 0x2c, 0x6f}};

// {948F3480-80EC-4B9A-8B47-11BA1924479F}: the same control keeping its data only in a property
// bag, for containers that must fall back to that.
inline constexpr CLSID kClsidBagControl = {
    0x948f3480, 0x80ec, 0x4b9a, {0x8b, 0x47, 0x11, 0xba, 0x19, 0x24, 0x47, 0x9f}};

// A new control of class `clsid`, answering `iid`.
HRESULT CreateTestControl(REFCLSID clsid, REFIID iid, void** out);

// Unregisters the control's window class when the DLL goes.
void UnregisterControlWindowClass();

}  // namespace marlin_testctl
