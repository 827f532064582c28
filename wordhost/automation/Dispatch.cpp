#include "Dispatch.h"

#include <marlin/ComPtr.h>

#include <map>
#include <mutex>

namespace wordhost {
namespace {

LONG g_connections = 0;
void (*g_lastGone)() = nullptr;
void (*g_afterCall)() = nullptr;

// The library is a resource of the host program, loaded once for the life of the process.
ITypeLib* Library() {
  static ITypeLib* library = [] {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    ITypeLib* loaded = nullptr;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &loaded))) loaded = nullptr;
    return loaded;
  }();
  return library;
}

}  // namespace

ITypeInfo* TypeInfoOf(REFIID iid) {
  // The host runs its objects on one thread; the cache is guarded all the same, since a test
  // program may load the library on several.
  static std::mutex guard;
  static std::map<GUID, ITypeInfo*, bool (*)(const GUID&, const GUID&)> infos(
      [](const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) < 0; });
  std::lock_guard<std::mutex> lock(guard);
  auto found = infos.find(iid);
  if (found != infos.end()) return found->second;
  ITypeInfo* info = nullptr;
  if (!Library() || FAILED(Library()->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  infos[iid] = info;
  return info;
}

void ConnectionAdded() { InterlockedIncrement(&g_connections); }

void ConnectionReleased() {
  if (InterlockedDecrement(&g_connections) == 0 && g_lastGone) g_lastGone();
}

void OnLastConnectionGone(void (*lastGone)()) { g_lastGone = lastGone; }

void AfterCall() {
  if (g_afterCall) g_afterCall();
}

void OnAfterCall(void (*afterCall)()) { g_afterCall = afterCall; }

HRESULT Fail(REFIID iid, HRESULT hr, const std::wstring& description) {
  marlin::ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.Receive()))) {
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(L"Microsoft Word"));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    marlin::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.ReceiveVoid())))
      SetErrorInfo(0, info.Get());
  }
  return hr;
}

}  // namespace wordhost
