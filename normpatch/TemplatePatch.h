// The macro module in Word's normal template: whether it is there, putting it there, and starting
// the signing controls of the document open now.
#pragma once

#include <marlin/Automation.h>
#include <marlin/ComPtr.h>

#include <oaidl.h>

namespace normpatch {

// The module's name in the template's project.
extern const wchar_t kModuleName[];

class TemplatePatch {
 public:
  // `application` is Word's Application object; it must outlive this.
  explicit TemplatePatch(IDispatch* application) : application_(application) {}

  // Finds the normal template and sets *installed when a component of its project is named
  // kModuleName (exactly). A failure is Word's.
  HRESULT Inspect(bool* installed);

  // After Inspect: keeps a copy of the template file, adds a standard module named kModuleName
  // with the macro source and saves the template. What was done before a failure stays done.
  HRESULT Install();

  enum class Activation { kActivated, kNoControl, kNoDocument };
  // Activates the first embedded signing control of Word's active document, so that it verifies
  // at once. kNoDocument when Word has no active document.
  HRESULT ActivateFirstControl(Activation* activation);

 private:
  HRESULT ObjectOf(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                   std::vector<marlin::Variant> arguments, marlin::ComPtr<IDispatch>* result);
  HRESULT GetText(IDispatch* object, const wchar_t* kind, const wchar_t* name, std::wstring* text);
  HRESULT GetLong(IDispatch* object, const wchar_t* kind, const wchar_t* name, long* value);
  // Whether an inline shape is an embedded signing control.
  HRESULT IsSigningControl(IDispatch* shape, bool* control);

  IDispatch* application_;
  marlin::CachedDispatch calls_;
  marlin::ComPtr<IDispatch> template_;
  marlin::ComPtr<IDispatch> components_;
};

}  // namespace normpatch
