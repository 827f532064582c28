#include "WordAccess.h"

#include <marlin/Automation.h>
#include <marlin/HResult.h>

#include <windows.h>

#include <vector>

namespace marlin::tools {
namespace {

// msoAutomationSecurityForceDisable: no macro of a document opened through automation runs.
constexpr long kMacrosForceDisabled = 3;
// wdDoNotSaveChanges.
constexpr long kDoNotSaveChanges = 0;
// Documents.Open's arguments up to ReadOnly and AddToRecentFiles.
constexpr size_t kOpenArguments = 4;

// The open document whose file is `path`, if the user has it open.
marlin::ComPtr<IDispatch> FindOpenDocument(IDispatch* application, const std::wstring& path) {
  const marlin::ComPtr<IDispatch> documents =
      marlin::Get(application, L"Documents").value.AsObject();
  if (!documents) return {};
  const long count = marlin::Get(documents.Get(), L"Count").value.AsLong();
  for (long i = 1; i <= count; ++i) {
    marlin::ComPtr<IDispatch> document =
        marlin::Call(documents.Get(), L"Item", {marlin::Variant(i)}).value.AsObject();
    if (!document) continue;
    const std::wstring name = marlin::Get(document.Get(), L"FullName").value.AsText();
    if (lstrcmpiW(name.c_str(), path.c_str()) == 0) return document;
  }
  return {};
}

}  // namespace

AuditSession::~AuditSession() {
  if (previousSecurity_ && Application())
    marlin::Put(Application(), L"AutomationSecurity", marlin::Variant(*previousSecurity_));
}

HRESULT AuditSession::Open() {
  MARLIN_RETURN_IF_FAILED(word_.Open());
  const marlin::CallResult security = marlin::Get(Application(), L"AutomationSecurity");
  if (!security.Ok()) return security.hr;
  const marlin::CallResult off =
      marlin::Put(Application(), L"AutomationSecurity", marlin::Variant(kMacrosForceDisabled));
  if (!off.Ok()) return off.hr;
  previousSecurity_ = security.value.AsLong();
  return S_OK;
}

ReadOnlyDocument::~ReadOnlyDocument() {
  if (document_ && openedHere_)
    marlin::Call(document_.Get(), L"Close", {marlin::Variant(kDoNotSaveChanges)});
}

HRESULT ReadOnlyDocument::Open(IDispatch* application, const std::wstring& path,
                               std::wstring* error) {
  document_ = FindOpenDocument(application, path);
  if (!document_) {
    const marlin::ComPtr<IDispatch> documents =
        marlin::Get(application, L"Documents").value.AsObject();
    if (!documents) {
      *error = L"Word has no documents collection.";
      return E_NOINTERFACE;
    }
    // FileName, ConfirmConversions off, ReadOnly, not added to the recent files.
    std::vector<marlin::Variant> arguments(kOpenArguments, marlin::Variant(false));
    arguments[0] = marlin::Variant(path);
    arguments[2] = marlin::Variant(true);
    marlin::CallResult opened = marlin::Call(documents.Get(), L"Open", arguments);
    document_ = opened.value.AsObject();
    if (!opened.Ok() || !document_) {
      *error = opened.error.empty() ? L"Word cannot open the document." : opened.error;
      document_.Reset();
      return FAILED(opened.hr) ? opened.hr : E_FAIL;
    }
    openedHere_ = true;
  }
  // The control verifies against the active document.
  const marlin::CallResult activated = marlin::Call(document_.Get(), L"Activate");
  if (!activated.Ok()) {
    *error = activated.error.empty() ? L"Word cannot activate the document." : activated.error;
    return activated.hr;
  }
  return S_OK;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

}  // namespace marlin::tools
