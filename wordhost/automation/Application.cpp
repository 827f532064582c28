#include "Application.h"

#include "DocumentObject.h"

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
        return Fail(DISP_E_BADINDEX, L"The requested member of the collection does not exist.");
      return documents[i - 1]->QueryInterface(IID_IWordDocument,
                                              reinterpret_cast<void**>(document));
    }
    if (V_VT(index) == VT_BSTR) {
      for (auto& d : documents) {
        if (lstrcmpiW(d->Name().c_str(), V_BSTR(index)) == 0)
          return d->QueryInterface(IID_IWordDocument, reinterpret_cast<void**>(document));
      }
    }
    return Fail(DISP_E_BADINDEX, L"The requested member of the collection does not exist.");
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

ApplicationObject::ApplicationObject(std::function<void()> quit) : quit_(std::move(quit)) {}

HRESULT ApplicationObject::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = SysAllocString(L"Microsoft Word");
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

HRESULT ApplicationObject::Quit(VARIANT*, VARIANT*, VARIANT*) {
  // Nothing is saved: the documents are closed as they are.
  for (auto& document : documents_) document->Detach();
  documents_.clear();
  if (quit_) std::exchange(quit_, nullptr)();
  return S_OK;
}

DocumentObject* ApplicationObject::AddDocument() {
  const std::wstring name = L"Document" + std::to_wstring(++documentsMade_);
  documents_.push_back(marlin::ComPtr<DocumentObject>(new DocumentObject(this, name)));
  return documents_.back().Get();
}

void ApplicationObject::CloseDocument(DocumentObject* document) {
  auto found = std::find_if(documents_.begin(), documents_.end(),
                            [document](const auto& d) { return d.Get() == document; });
  if (found == documents_.end()) return;
  (*found)->Detach();
  documents_.erase(found);
}

}  // namespace wordhost
