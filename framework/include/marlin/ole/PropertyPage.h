// The base of a control's property pages: a dialog template of the module shown inside the
// container's property frame (IPropertyPage). A page class names its template and its title
// string and handles its dialog; the base does the rest.
#pragma once

#include <marlin/ComPtr.h>
#include <marlin/com/ComObject.h>

#include <ocidl.h>
#include <olectl.h>

#include <vector>

namespace marlin::ole {

class PropertyPage : public com::ComObject, public IPropertyPage {
 public:
  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT position, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT command) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDirectory) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

 protected:
  // `dialogId` is the page's dialog template (a child dialog without border), `titleId` the
  // string resource of its tab title, both in the module of the server.
  PropertyPage(IUnknown* outer, UINT dialogId, UINT titleId);
  ~PropertyPage() override;

  IUnknown* FindInterface(REFIID iid) override;

  // The page's dialog was made; set up its controls from Objects().
  virtual void OnInitDialog(HWND /*dialog*/) {}
  // A command of the page's controls; a page whose values changed calls SetDirty.
  virtual void OnCommand(WORD /*id*/, WORD /*notification*/) {}
  // Write the page's values to Objects(); false keeps the page dirty.
  virtual bool OnApply() { return true; }

  const std::vector<ComPtr<IUnknown>>& Objects() const { return objects_; }
  // A page whose controls changed tells its frame, which enables Apply.
  void SetDirty(bool dirty);

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

  UINT dialogId_;
  UINT titleId_;
  HWND dialog_ = nullptr;
  bool dirty_ = false;
  ComPtr<IPropertyPageSite> site_;
  std::vector<ComPtr<IUnknown>> objects_;
};

}  // namespace marlin::ole
