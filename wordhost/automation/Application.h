// The Application object: the documents, the active one, and the host-wide switches.
#pragma once

#include "Dispatch.h"

#include <NormalTemplate.h>
#include <marlin/ComPtr.h>

#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace wordhost {

class DocumentObject;

class ApplicationObject final : public DispatchObject<IWordApplication> {
 public:
  static constexpr wchar_t kName[] = L"Microsoft Word";

  // `quit` ends the host; it is called once, by Quit.
  explicit ApplicationObject(std::function<void()> quit);

  // IWordApplication
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_Documents(IWordDocuments** documents) override;
  HRESULT STDMETHODCALLTYPE get_ActiveDocument(IWordDocument** document) override;
  HRESULT STDMETHODCALLTYPE get_ScreenUpdating(VARIANT_BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_ScreenUpdating(VARIANT_BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL value) override;
  HRESULT STDMETHODCALLTYPE Quit(VARIANT* saveChanges, VARIANT* originalFormat,
                                 VARIANT* routeDocument) override;
  HRESULT STDMETHODCALLTYPE get_Selection(IWordSelection** selection) override;
  HRESULT STDMETHODCALLTYPE get_NormalTemplate(IWordTemplate** normal) override;
  // Runs a public macro of the normal template by its name, as the Macros dialog lists it.
  HRESULT STDMETHODCALLTYPE Run(BSTR macroName) override;
  HRESULT STDMETHODCALLTYPE get_AutomationSecurity(long* value) override;
  HRESULT STDMETHODCALLTYPE put_AutomationSecurity(long value) override;

  // msoAutomationSecurity values.
  static constexpr long kAutomationSecurityLow = 1;
  static constexpr long kAutomationSecurityByUI = 2;
  static constexpr long kAutomationSecurityForceDisable = 3;

  // The documents, in the order they were opened; the last one is active.
  std::vector<marlin::ComPtr<DocumentObject>>& Documents() { return documents_; }
  DocumentObject* AddDocument();
  // Reads a document file, or makes an open one active; null with a message when it cannot.
  // A document read runs the auto macro unless `autoMacros` says no.
  DocumentObject* OpenDocument(const std::wstring& path, std::wstring* error,
                               bool autoMacros = true);
  // Makes an open document the active one.
  void ActivateDocument(DocumentObject* document);
  // Whether a document opened through automation runs its auto macro.
  bool AutomationRunsMacros() const {
    return automationSecurity_ != kAutomationSecurityForceDisable;
  }
  void CloseDocument(DocumentObject* document);
  // Closes every document as it is, without saving.
  void CloseAll();

  // The document the user and the Selection work on; null when none is open.
  DocumentObject* ActiveDocument() {
    return documents_.empty() ? nullptr : documents_.back().Get();
  }
  void SetVisible(bool visible) { visible_ = visible; }

  bool ScreenUpdating() const { return screenUpdating_; }
  const std::shared_ptr<NormalTemplate>& Template() const { return normal_; }

  // The window embedded objects are activated in, and where an inline shape of a document lies
  // in it; set by the host's window.
  HWND HostWindow() const { return hostWindow_; }
  RECT ShapeRect(DocumentObject* document, size_t position) const {
    return shapeRect_ ? shapeRect_(document, position) : RECT{0, 0, 128, 96};
  }
  void SetHostWindow(HWND window, std::function<RECT(DocumentObject*, size_t)> shapeRect) {
    hostWindow_ = window;
    shapeRect_ = std::move(shapeRect);
  }
  bool Visible() const { return visible_; }

 private:
  std::function<void()> quit_;
  std::vector<marlin::ComPtr<DocumentObject>> documents_;
  bool screenUpdating_ = true;
  bool visible_ = false;
  long automationSecurity_ = kAutomationSecurityLow;
  int documentsMade_ = 0;
  std::shared_ptr<NormalTemplate> normal_;
  HWND hostWindow_ = nullptr;
  std::function<RECT(DocumentObject*, size_t)>
      shapeRect_;  // names new documents "Document1", "Document2", ...
};

}  // namespace wordhost
