// The server's classes, each built through the framework's object model; Server.cpp lists them
// with what they register.
#pragma once

#include <unknwn.h>

namespace vek {

HRESULT CreateRegistryManager(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateWinSettings(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateFileSettings(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateVecImage(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateStaticImage(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateFileWindow(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateMouseWindow(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateStaticWindow(IUnknown* outer, REFIID iid, void** out);
HRESULT CreateTabletWindow(IUnknown* outer, REFIID iid, void** out);

}  // namespace vek
