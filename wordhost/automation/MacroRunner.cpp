#include "MacroRunner.h"

#include "Application.h"

#include <MacroModule.h>

#include <windows.h>

#include <string>

namespace wordhost {
namespace {

constexpr wchar_t kAutoOpen[] = L"AutoOpen";

// The names a macro reaches without declaring them: the application and what it shows.
class ApplicationGlobals final : public MacroHost {
 public:
  explicit ApplicationGlobals(ApplicationObject& application) : application_(application) {}

  bool Global(const std::wstring& name, VARIANT* value) override {
    IWordApplication* app = &application_;
    IDispatch* object = nullptr;
    HRESULT hr = E_FAIL;
    if (lstrcmpiW(name.c_str(), L"Application") == 0) {
      app->AddRef();
      object = app;
      hr = S_OK;
    } else if (lstrcmpiW(name.c_str(), L"ActiveDocument") == 0) {
      IWordDocument* document = nullptr;
      hr = app->get_ActiveDocument(&document);
      object = document;
    } else if (lstrcmpiW(name.c_str(), L"Selection") == 0) {
      IWordSelection* selection = nullptr;
      hr = app->get_Selection(&selection);
      object = selection;
    } else if (lstrcmpiW(name.c_str(), L"Documents") == 0) {
      IWordDocuments* documents = nullptr;
      hr = app->get_Documents(&documents);
      object = documents;
    } else if (lstrcmpiW(name.c_str(), L"NormalTemplate") == 0) {
      IWordTemplate* normal = nullptr;
      hr = app->get_NormalTemplate(&normal);
      object = normal;
    } else {
      return false;
    }
    if (FAILED(hr) || !object) return false;
    V_VT(value) = VT_DISPATCH;
    V_DISPATCH(value) = object;
    return true;
  }

 private:
  ApplicationObject& application_;
};

void Report(const MacroError& error) {
  MessageBoxW(nullptr, error.message.c_str(), L"Microsoft Visual Basic",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

void RunAutoOpen(ApplicationObject& application) {
  const std::shared_ptr<NormalTemplate> normal = application.Template();
  for (size_t i = 0; i < normal->Count(); ++i) {
    const std::shared_ptr<CodeModuleData> code = normal->At(i);
    std::wstring source;
    for (const std::wstring& line : code->lines) source += line + L"\n";
    MacroError error;
    const std::unique_ptr<MacroModule> module = MacroModule::Parse(source, &error);
    if (!module) {
      // A module that does not compile keeps its procedures from running; Word says so once
      // it looks for the procedure in it.
      if (source.find(kAutoOpen) != std::wstring::npos) Report(error);
      continue;
    }
    if (!module->HasProcedure(kAutoOpen)) continue;
    ApplicationGlobals globals(application);
    if (!module->Run(kAutoOpen, globals, &error)) Report(error);
    return;
  }
}

}  // namespace wordhost
