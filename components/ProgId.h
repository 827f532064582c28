// Creating a capture component from its ANSI ProgID.
#pragma once

#include <unknwn.h>

namespace vek {

// Converts the ProgID with the ANSI code page, resolves it and creates the object; the first
// failure is returned.
HRESULT CreateFromProgIdA(const char* progId, IUnknown* outer, DWORD context, REFIID iid,
                          void** out);

}  // namespace vek
