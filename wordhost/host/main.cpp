// wordhost.exe: the Word stand-in the tests and the demo drive through automation.
//
//   wordhost /RegServer      registers the Application class under "Word.Application"
//   wordhost /UnregServer    removes it again
//   wordhost -Embedding      started by COM for a client
//   wordhost [document]      started by hand
#include "Application.h"
#include "DocumentWindow.h"
#include "Registration.h"

#include <marlin/ComPtr.h>
#include <marlin/com/ClassFactory.h>
#include <marlin/com/Module.h>

#include <objbase.h>
#include <oleauto.h>

#include <shellapi.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

DWORD g_hostThread = 0;
wordhost::ApplicationObject* g_application = nullptr;
wordhost::DocumentWindow* g_window = nullptr;
bool g_startedForClients = false;

// After each client call the window shows what changed.
void FollowClients() {
  if (g_window) g_window->Follow();
}

// The document named on the command line (the first word not a switch, quotes removed).
std::wstring DocumentArgument() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring path;
  for (int i = 1; arguments && i < count; ++i) {
    if (arguments[i][0] != L'-' && arguments[i][0] != L'/') {
      path = arguments[i];
      break;
    }
  }
  LocalFree(arguments);
  return path;
}

// A host COM started for its clients ends with their last reference, unless a user sees it.
void LastClientGone() {
  if (g_startedForClients && g_application && !g_application->Visible())
    PostThreadMessageA(g_hostThread, WM_QUIT, 0, 0);
}

bool HasSwitch(const char* line, const char* name) {
  for (const char* p = line; (p = std::strpbrk(p, "-/")); ++p) {
    if (_strnicmp(p + 1, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  marlin::com::Module::SetInstance(instance);
  if (OleInitialize(nullptr) != S_OK) return 1;
  int result = 0;
  if (HasSwitch(commandLine, "RegServer")) {
    result = SUCCEEDED(wordhost::RegisterServer()) ? 0 : 1;
  } else if (HasSwitch(commandLine, "UnregServer")) {
    result = SUCCEEDED(wordhost::UnregisterServer()) ? 0 : 1;
  } else {
    const DWORD thread = GetCurrentThreadId();
    marlin::ComPtr<wordhost::ApplicationObject> application(
        new wordhost::ApplicationObject([thread] { PostThreadMessageA(thread, WM_QUIT, 0, 0); }));
    g_hostThread = thread;
    g_application = application.Get();
    g_startedForClients = HasSwitch(commandLine, "Embedding");
    wordhost::OnLastConnectionGone(LastClientGone);
    wordhost::DocumentWindow window(*application.Get());
    g_window = &window;
    application->SetHostWindow(window.Handle(),
                               [&window](wordhost::DocumentObject* document, size_t position) {
                                 return window.ShapeRect(document, position);
                               });
    wordhost::OnAfterCall(FollowClients);
    // A host COM started serves its clients' Application objects; one a user started is not
    // handed to CreateObject (which starts a host of its own, as it starts another Word), but is
    // in the running-object table for those who look for the running one. Both are there before
    // the user's document opens: its AutoOpen macro and its controls find the host, as they find
    // Word.
    IUnknown* const shared = static_cast<IWordApplication*>(application.Get());
    std::optional<marlin::com::ClassObjectRegistration> classObject;
    if (g_startedForClients) {
      classObject.emplace(CLSID_Application, marlin::com::NonAggregated([shared] {
                            return marlin::ComPtr<IUnknown>::Share(shared);
                          }),
                          CLSCTX_LOCAL_SERVER);
    }
    DWORD activeCookie = 0;
    RegisterActiveObject(static_cast<IWordApplication*>(application.Get()), CLSID_Application,
                         ACTIVEOBJECT_WEAK, &activeCookie);
    if (!g_startedForClients) {
      // Started by a user: show the document named, or a new one.
      const std::wstring path = DocumentArgument();
      std::wstring error;
      if (path.empty() || !application->OpenDocument(path, &error)) {
        if (!path.empty())
          MessageBoxW(nullptr, error.c_str(), L"Word Host", MB_OK | MB_ICONWARNING);
        application->AddDocument();
      }
      application->SetVisible(true);
      window.Follow();
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (window.TranslateKeys(&message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    RevokeActiveObject(activeCookie, nullptr);
    if (classObject) classObject->Revoke();
    CoDisconnectObject(static_cast<IWordApplication*>(application.Get()), 0);
    wordhost::OnAfterCall(nullptr);
    // Embedded objects close while the window they live in still exists.
    application->CloseAll();
    application->SetHostWindow(nullptr, nullptr);
    g_window = nullptr;
    g_application = nullptr;
  }
  OleUninitialize();
  return result;
}
