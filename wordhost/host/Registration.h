// The host's entries in the registry: the Application class as a local server under the ProgID
// "Word.Application", and its type library.
#pragma once

#include <windows.h>

namespace wordhost {

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace wordhost
