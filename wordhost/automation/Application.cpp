#include "Application.h"

#include "DocumentObject.h"
#include "HostSettings.h"
#include "MacroRunner.h"
#include "RangeObjects.h"

#include <DocumentFile.h>
#include "SelectionObject.h"
#include "TemplateObjects.h"

#include <algorithm>

namespace wordhost {
namespace {

// The Documents collection: a view of the application's list.
class DocumentsObject final : public DispatchObject<IWordDocuments> {
 public:
  explicit DocumentsObject(ApplicationObject* application)
      : application_(marlin::ComPtr<ApplicationObject>::Share(application)) {}

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(application_->Documents().size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Item(VARIANT* index, IWordDocument** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!index) return Fail(DISP_E_PARAMNOTFOUND, L"Item needs an index or a name.");
    auto& documents = application_->Documents();
    VARIANT number;
    VariantInit(&number);
    if (V_VT(index) != VT_BSTR && SUCCEEDED(VariantChangeType(&number, index, 0, VT_I4))) {
      const long i = V_I4(&number);
      if (i < 1 || i > static_cast<long>(documents.size()))
        return Fail(kNoSuchMember, L"The requested member of the collection does not exist.");
      return documents[i - 1]->QueryInterface(IID_IWordDocument,
                                              reinterpret_cast<void**>(document));
    }
    if (V_VT(index) == VT_BSTR) {
      for (auto& d : documents) {
        if (lstrcmpiW(d->Name().c_str(), V_BSTR(index)) == 0)
          return d->QueryInterface(IID_IWordDocument, reinterpret_cast<void**>(document));
      }
    }
    return Fail(kNoSuchMember, L"The requested member of the collection does not exist.");
  }

  HRESULT STDMETHODCALLTYPE Open(VARIANT* fileName, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                 VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                 VARIANT*, IWordDocument** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    const std::optional<std::wstring> path = OptionalText(fileName);
    if (!path) return Fail(E_INVALIDARG, L"Open needs a file name.");
    std::wstring error;
    DocumentObject* opened =
        application_->OpenDocument(*path, &error, application_->AutomationRunsMacros());
    if (!opened) return Fail(STG_E_FILENOTFOUND, error);
    return opened->QueryInterface(IID_IWordDocument, reinterpret_cast<void**>(document));
  }

  HRESULT STDMETHODCALLTYPE Add(VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                IWordDocument** document) override {
    if (!document) return E_POINTER;
    return application_->AddDocument()->QueryInterface(IID_IWordDocument,
                                                       reinterpret_cast<void**>(document));
  }

 private:
  marlin::ComPtr<ApplicationObject> application_;
};

}  // namespace

ApplicationObject::ApplicationObject(std::function<void()> quit)
    : quit_(std::move(quit)), normal_(std::make_shared<NormalTemplate>(NormalTemplatePath())) {
  // A missing template is a new installation's; a damaged one is replaced at the next save.
  std::wstring error;
  normal_->Load(&error);
}

HRESULT ApplicationObject::get_NormalTemplate(IWordTemplate** normal) {
  return HandOut(NewTemplateObject(normal_), normal);
}

HRESULT ApplicationObject::Run(BSTR macroName) {
  const std::wstring name(macroName ? macroName : L"", SysStringLen(macroName));
  for (const MacroEntry& macro : ListMacros(*this)) {
    if (lstrcmpiW(macro.display.c_str(), name.c_str()) != 0 &&
        lstrcmpiW((macro.module + L"." + macro.procedure).c_str(), name.c_str()) != 0)
      continue;
    RunMacro(*this, macro);
    return S_OK;
  }
  return Fail(DISP_E_MEMBERNOTFOUND, L"Unable to run the specified macro");
}

HRESULT ApplicationObject::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = SysAllocString(kName);
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT ApplicationObject::get_Documents(IWordDocuments** documents) {
  return HandOut(new DocumentsObject(this), documents);
}

HRESULT ApplicationObject::get_ActiveDocument(IWordDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  if (documents_.empty())
    return Fail(E_FAIL, L"This command is not available because no document is open.");
  return documents_.back()->QueryInterface(IID_IWordDocument, reinterpret_cast<void**>(document));
}

HRESULT ApplicationObject::get_ScreenUpdating(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  *value = screenUpdating_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ApplicationObject::put_ScreenUpdating(VARIANT_BOOL value) {
  screenUpdating_ = value != VARIANT_FALSE;
  return S_OK;
}

HRESULT ApplicationObject::get_Visible(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  *value = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ApplicationObject::put_Visible(VARIANT_BOOL value) {
  visible_ = value != VARIANT_FALSE;
  return S_OK;
}

HRESULT ApplicationObject::Quit(VARIANT* saveChanges, VARIANT*, VARIANT*) {
  // Only wdSaveChanges saves, and only documents that have a file; the rest close as they are.
  long save = 0;
  if (!OptionalLong(saveChanges, 0, &save)) save = 0;
  if (save == -1) {
    for (auto& document : documents_)
      if (!document->FilePath().empty()) document->Save();
  }
  CloseAll();
  if (quit_) std::exchange(quit_, nullptr)();
  return S_OK;
}

HRESULT ApplicationObject::get_Selection(IWordSelection** selection) {
  if (!selection) return E_POINTER;
  *selection = nullptr;
  if (documents_.empty())
    return Fail(E_FAIL, L"This command is not available because no document is open.");
  return HandOut(NewSelection(documents_.back().Get()), selection);
}

DocumentObject* ApplicationObject::AddDocument() {
  const std::wstring name = L"Document" + std::to_wstring(++documentsMade_);
  documents_.push_back(marlin::ComPtr<DocumentObject>(new DocumentObject(this, name)));
  return documents_.back().Get();
}

HRESULT ApplicationObject::get_AutomationSecurity(long* value) {
  if (!value) return E_POINTER;
  *value = automationSecurity_;
  return S_OK;
}

HRESULT ApplicationObject::put_AutomationSecurity(long value) {
  if (value < kAutomationSecurityLow || value > kAutomationSecurityForceDisable)
    return Fail(E_INVALIDARG, L"The value is out of range.");
  automationSecurity_ = value;
  return S_OK;
}

void ApplicationObject::ActivateDocument(DocumentObject* document) {
  auto found = std::find_if(documents_.begin(), documents_.end(),
                            [document](const auto& d) { return d.Get() == document; });
  if (found == documents_.end()) return;
  marlin::ComPtr<DocumentObject> active = *found;
  documents_.erase(found);
  documents_.push_back(std::move(active));
}

DocumentObject* ApplicationObject::OpenDocument(const std::wstring& path, std::wstring* error,
                                                bool autoMacros) {
  // A document already open is made active rather than read again.
  for (auto& open : documents_) {
    if (!open->FilePath().empty() && lstrcmpiW(open->FilePath().c_str(), path.c_str()) == 0) {
      DocumentObject* document = open.Get();
      ActivateDocument(document);
      return document;
    }
  }
  FileError problem;
  std::unique_ptr<Document> model = LoadDocumentFile(path, &problem);
  if (!model) {
    *error = problem.message;
    return nullptr;
  }
  documents_.push_back(
      marlin::ComPtr<DocumentObject>(new DocumentObject(this, std::move(model), path)));
  DocumentObject* opened = documents_.back().Get();
  if (autoMacros) RunAutoOpen(*this);
  return opened;
}

void ApplicationObject::CloseAll() {
  for (auto& document : documents_) document->Detach();
  documents_.clear();
}

void ApplicationObject::CloseDocument(DocumentObject* document) {
  auto found = std::find_if(documents_.begin(), documents_.end(),
                            [document](const auto& d) { return d.Get() == document; });
  if (found == documents_.end()) return;
  (*found)->Detach();
  documents_.erase(found);
}

}  // namespace wordhost
