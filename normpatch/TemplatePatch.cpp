#include "TemplatePatch.h"

#include "MacroFile.h"
#include "TemplateBackup.h"

#include <marlin/HResult.h>

#include <cwchar>

namespace normpatch {
namespace {

using marlin::Variant;

constexpr long kStandardModule = 1;     // vbext_ct_StdModule
constexpr long kEmbeddedOleObject = 1;  // wdInlineShapeEmbeddedOLEObject
const wchar_t kControlProgId[] = L"MARLIN.MarlinCtrl";

}  // namespace

const wchar_t kModuleName[] = L"LumedaReceive";

HRESULT TemplatePatch::ObjectOf(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                std::vector<Variant> arguments, marlin::ComPtr<IDispatch>* result) {
  const marlin::CallResult call = calls_.Get(object, kind, name, std::move(arguments));
  MARLIN_RETURN_IF_FAILED(call.hr);
  *result = call.value.AsObject();
  return *result ? S_OK : E_NOINTERFACE;
}

HRESULT TemplatePatch::GetText(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                               std::wstring* text) {
  const marlin::CallResult call = calls_.Get(object, kind, name);
  MARLIN_RETURN_IF_FAILED(call.hr);
  if (call.value.Type() != VT_BSTR) return DISP_E_TYPEMISMATCH;
  *text = call.value.AsText();
  return S_OK;
}

HRESULT TemplatePatch::GetLong(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                               long* value) {
  const marlin::CallResult call = calls_.Get(object, kind, name);
  MARLIN_RETURN_IF_FAILED(call.hr);
  const std::optional<long> number = call.value.ToLong();
  if (!number) return DISP_E_TYPEMISMATCH;
  *value = *number;
  return S_OK;
}

HRESULT TemplatePatch::Inspect(bool* installed) {
  *installed = false;
  MARLIN_RETURN_IF_FAILED(
      ObjectOf(application_, L"Application", L"NormalTemplate", {}, &template_));
  marlin::ComPtr<IDispatch> project;
  MARLIN_RETURN_IF_FAILED(ObjectOf(template_.Get(), L"Template", L"VBProject", {}, &project));
  MARLIN_RETURN_IF_FAILED(ObjectOf(project.Get(), L"VBProject", L"VBComponents", {}, &components_));
  long count = 0;
  MARLIN_RETURN_IF_FAILED(GetLong(components_.Get(), L"VBComponents", L"Count", &count));
  for (long i = 1; i <= count && !*installed; ++i) {
    marlin::ComPtr<IDispatch> component;
    MARLIN_RETURN_IF_FAILED(
        ObjectOf(components_.Get(), L"VBComponents", L"Item", {Variant(i)}, &component));
    std::wstring name;
    MARLIN_RETURN_IF_FAILED(GetText(component.Get(), L"VBComponent", L"Name", &name));
    *installed = name == kModuleName;
  }
  return S_OK;
}

HRESULT TemplatePatch::Install() {
  if (!template_ || !components_) return E_UNEXPECTED;
  MacroFile source;
  if (!source.Create()) return marlin::LastErrorResult();
  std::wstring templatePath;
  MARLIN_RETURN_IF_FAILED(GetText(template_.Get(), L"Template", L"FullName", &templatePath));
  // The user was told the old template is kept: no change without the copy.
  MARLIN_RETURN_IF_FAILED(BackUpTemplate(templatePath));
  marlin::ComPtr<IDispatch> module;
  MARLIN_RETURN_IF_FAILED(
      ObjectOf(components_.Get(), L"VBComponents", L"Add", {Variant(kStandardModule)}, &module));
  MARLIN_RETURN_IF_FAILED(
      calls_.Put(module.Get(), L"VBComponent", L"Name", Variant(kModuleName)).hr);
  marlin::ComPtr<IDispatch> code;
  MARLIN_RETURN_IF_FAILED(ObjectOf(module.Get(), L"VBComponent", L"CodeModule", {}, &code));
  MARLIN_RETURN_IF_FAILED(
      calls_.Call(code.Get(), L"CodeModule", L"AddFromFile", {Variant(source.Path())}).hr);
  return calls_.Call(template_.Get(), L"Template", L"Save").hr;
}

HRESULT TemplatePatch::IsSigningControl(IDispatch* shape, bool* control) {
  *control = false;
  long type = 0;
  MARLIN_RETURN_IF_FAILED(GetLong(shape, L"InlineShape", L"Type", &type));
  if (type != kEmbeddedOleObject) return S_OK;
  marlin::ComPtr<IDispatch> format;
  MARLIN_RETURN_IF_FAILED(ObjectOf(shape, L"InlineShape", L"OLEFormat", {}, &format));
  std::wstring progId;
  MARLIN_RETURN_IF_FAILED(GetText(format.Get(), L"OLEFormat", L"ProgID", &progId));
  *control = progId.find(kControlProgId) != std::wstring::npos;
  return S_OK;
}

HRESULT TemplatePatch::ActivateFirstControl(Activation* activation) {
  *activation = Activation::kNoDocument;
  marlin::ComPtr<IDispatch> document;
  // Word refuses ActiveDocument when no document is open.
  if (FAILED(ObjectOf(application_, L"Application", L"ActiveDocument", {}, &document))) return S_OK;
  *activation = Activation::kNoControl;
  marlin::ComPtr<IDispatch> shapes;
  MARLIN_RETURN_IF_FAILED(ObjectOf(document.Get(), L"Document", L"InlineShapes", {}, &shapes));
  long count = 0;
  MARLIN_RETURN_IF_FAILED(GetLong(shapes.Get(), L"InlineShapes", L"Count", &count));
  for (long i = 1; i <= count; ++i) {
    marlin::ComPtr<IDispatch> shape;
    MARLIN_RETURN_IF_FAILED(ObjectOf(shapes.Get(), L"InlineShapes", L"Item", {Variant(i)}, &shape));
    bool control = false;
    MARLIN_RETURN_IF_FAILED(IsSigningControl(shape.Get(), &control));
    if (!control) continue;
    MARLIN_RETURN_IF_FAILED(calls_.Call(shape.Get(), L"InlineShape", L"Activate").hr);
    *activation = Activation::kActivated;
    return S_OK;
  }
  return S_OK;
}

}  // namespace normpatch
