/*
 * Writes and removes the host's registry entries; one constant describes the class to both
 * directions, so registering and unregistering work on the same description.
 */
#include "Registration.h"

#include "WordHost_h.h"

#include <marlin/HResult.h>
#include <marlin/com/Module.h>
#include <marlin/com/Registration.h>

#include <string>

namespace wordhost {
namespace {

using marlin::com::ClassRegistration;

constexpr ClassRegistration kApplication =
    ClassRegistration{&CLSID_Application, L"Lumeda Word host application", L"Word.Application.1",
                      L"Word.Application"}
        .AsLocalServer();

}  // namespace

HRESULT RegisterServer() {
  // The program is the server, and its type library is a resource of it.
  const std::wstring path = marlin::com::Module::Path();
  // An empty path means the lookup failed; the thread's last error is read at once, before another
  // call can replace it.
  if (path.empty()) return marlin::LastErrorResult();
  MARLIN_RETURN_IF_FAILED(marlin::com::RegisterClassKeys(kApplication, path));
  return marlin::com::RegisterTypeLibrary(path);
}

HRESULT UnregisterServer() {
  // The type library is removed even when removing the keys fails, and a failure of the keys is
  // the one reported.
  const HRESULT keys = marlin::com::UnregisterClassKeys(kApplication);
  const std::wstring path = marlin::com::Module::Path();
  const HRESULT library =
      path.empty() ? marlin::LastErrorResult() : marlin::com::UnregisterTypeLibrary(path);
  return FAILED(keys) ? keys : library;
}

}  // namespace wordhost
