/*
 * Runs a property page as a modeless dialog built from a template. Activate creates the dialog,
 * and DialogProcedure ties it to the page through DWLP_USER and passes its messages to
 * OnInitDialog and OnCommand. SetObjects keeps the objects being edited, SetDirty records a change
 * and tells the site, and Apply calls OnApply and clears the mark if that succeeds. dialog_ is set
 * only while the dialog exists; Show and Move fail without it.
 */
#include <marlin/ole/PropertyPage.h>

#include "ObjectSupport.h"

#include <marlin/HResult.h>
#include <marlin/com/Module.h>

namespace marlin::ole {
namespace {

// Used for the measured copy in place of DialogProcedure, so that measuring runs none of the
// page's handlers.
INT_PTR CALLBACK MeasureProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A hidden top-level window, parent of a page made only to be measured.
class HiddenParent {
 public:
  // A template with the WS_CHILD style cannot be created without a parent. The window lacks
  // WS_VISIBLE, so nothing appears on screen.
  HiddenParent()
      : window_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                com::Module::Instance(), nullptr)) {}
  ~HiddenParent() {
    if (window_) DestroyWindow(window_);
  }
  // A copy would destroy the same window a second time.
  HiddenParent(const HiddenParent&) = delete;
  HiddenParent& operator=(const HiddenParent&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

}  // namespace

PropertyPage::PropertyPage(IUnknown* outer, UINT dialogId, UINT titleId)
    : ComObject(outer), dialogId_(dialogId), titleId_(titleId) {}

// With DWLP_USER at zero, DialogProcedure returns before it touches the object.
PropertyPage::~PropertyPage() {
  if (!dialog_) return;
  // The page class is gone already: its handlers must not hear of the dialog's end.
  SetWindowLongPtrW(dialog_, DWLP_USER, 0);
  DestroyWindow(dialog_);
}

IUnknown* PropertyPage::FindInterface(REFIID iid) {
  return iid == IID_IPropertyPage ? static_cast<IPropertyPage*>(this) : nullptr;
}

HRESULT PropertyPage::SetPageSite(IPropertyPageSite* site) {
  site_ = ComPtr<IPropertyPageSite>::Share(site);
  return S_OK;
}

HRESULT PropertyPage::Activate(HWND parent, LPCRECT position, BOOL) {
  if (!position) return E_POINTER;
  // A page has one dialog at a time; Deactivate must come before the next Activate.
  if (dialog_) return E_UNEXPECTED;
  // dialog_ is set during this call, when WM_INITDIALOG reaches DialogProcedure, so Move can use
  // it right afterwards.
  const HWND dialog = CreateDialogParamW(com::Module::Instance(), MAKEINTRESOURCEW(dialogId_),
                                         parent, DialogProcedure, reinterpret_cast<LPARAM>(this));
  if (!dialog) return LastErrorResult();
  Move(position);
  return S_OK;
}

HRESULT PropertyPage::Deactivate() {
  if (dialog_) DestroyWindow(dialog_);
  dialog_ = nullptr;
  return S_OK;
}

// Works without an active dialog. info is written only after the last step that can fail.
HRESULT PropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // The size the dialog manager gives the template with its font, measured on a hidden copy.
  SIZE size = {};
  {
    const HiddenParent parent;
    const HWND page = CreateDialogParamW(com::Module::Instance(), MAKEINTRESOURCEW(dialogId_),
                                         parent.Get(), MeasureProcedure, 0);
    if (!page) return LastErrorResult();
    RECT rect = {};
    GetWindowRect(page, &rect);
    size = {rect.right - rect.left, rect.bottom - rect.top};
    DestroyWindow(page);
  }
  // The title is allocated as task memory and passes to the caller, who frees it with
  // CoTaskMemFree.
  LPOLESTR title = nullptr;
  MARLIN_RETURN_IF_FAILED(
      Guarded([&] { return CopyToTaskMemory(ResourceString(titleId_), &title); }));
  info->cb = sizeof *info;
  info->pszTitle = title;
  info->size = size;
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT PropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count && !objects) return E_POINTER;
  return Guarded([&] {
    // The new list is completed before it replaces the old one, so running out of memory halfway
    // leaves objects_ as it was. A count of 0 empties the list.
    std::vector<ComPtr<IUnknown>> kept;
    for (ULONG i = 0; i < count; ++i) kept.push_back(ComPtr<IUnknown>::Share(objects[i]));
    objects_ = std::move(kept);
    return S_OK;
  });
}

HRESULT PropertyPage::Show(UINT command) {
  if (!dialog_) return E_UNEXPECTED;
  ShowWindow(dialog_, static_cast<int>(command));
  return S_OK;
}

HRESULT PropertyPage::Move(LPCRECT position) {
  if (!position) return E_POINTER;
  if (!dialog_) return E_UNEXPECTED;
  MoveWindow(dialog_, position->left, position->top, position->right - position->left,
             position->bottom - position->top, TRUE);
  return S_OK;
}

HRESULT PropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT PropertyPage::Apply() {
  if (!dirty_) return S_OK;
  // When OnApply returns false the page stays dirty, so a later Apply tries again.
  const HRESULT hr = Guarded([&] { return OnApply() ? S_OK : E_FAIL; });
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT PropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT PropertyPage::TranslateAccelerator(MSG* message) {
  if (!message) return E_POINTER;
  // S_FALSE tells the frame that the message was not used and is still its to handle.
  return dialog_ && IsDialogMessageW(dialog_, message) ? S_OK : S_FALSE;
}

// Only a change to dirty is reported to the site; clearing the mark is silent.
void PropertyPage::SetDirty(bool dirty) {
  dirty_ = dirty;
  // The frame enables its Apply button.
  if (dirty && site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

INT_PTR CALLBACK PropertyPage::DialogProcedure(HWND dialog, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no page yet and get the default
  // handling. lparam is the pointer that Activate passed to CreateDialogParamW.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lparam);
  auto* page = reinterpret_cast<PropertyPage*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!page) return FALSE;
  try {
    switch (message) {
      case WM_INITDIALOG:
        // Set before OnInitDialog, so the handler can already rely on dialog_.
        page->dialog_ = dialog;
        page->OnInitDialog(dialog);
        return TRUE;
      case WM_COMMAND:
        page->OnCommand(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
      case WM_NCDESTROY:
        // Also covers a dialog destroyed along with its parent, without Deactivate: the destructor
        // then has no stale handle to destroy.
        if (page->dialog_ == dialog) page->dialog_ = nullptr;
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    // Nothing may unwind into the dialog manager.
    return FALSE;
  }
}

}  // namespace marlin::ole
