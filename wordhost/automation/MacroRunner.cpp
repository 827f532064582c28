/*
 * Compiles the normal template's code modules from their stored lines and runs procedures in them.
 * No parsed module is kept between calls: an entry from ListMacros carries only names, and
 * RunMacro looks its module up and parses it again, so it runs the text as it stands at that
 * moment. RunMacro and RunAutoOpen both end in Run, where ApplicationGlobals answers the names and
 * message boxes the macro asks for.
 */
#include "MacroRunner.h"

#include "Application.h"

#include <MacroModule.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

namespace wordhost {
namespace {

constexpr wchar_t kAutoOpen[] = L"AutoOpen";

// The names a macro reaches without declaring them: the application and what it shows.
class ApplicationGlobals final : public MacroHost {
 public:
  explicit ApplicationGlobals(ApplicationObject& application) : application_(application) {}

  // Names match without regard to case. On success the VARIANT carries one reference, which its
  // receiver must release; that is why Application is given an AddRef here, while the getters
  // return theirs already counted. An unknown name, a failed getter or a null object gives false
  // and leaves `value` untouched.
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

  // Returns the identifier of the button pressed, which the macro can test; an empty title shows
  // the application's name.
  long ShowMessage(const std::wstring& prompt, long buttons, const std::wstring& title) override {
    const std::wstring caption = title.empty() ? ApplicationObject::kName : title;
    return MessageBoxW(application_.HostWindow(), prompt.c_str(), caption.c_str(),
                       static_cast<UINT>(buttons));
  }

 private:
  ApplicationObject& application_;
};

void Report(const MacroError& error) {
  MessageBoxW(nullptr, error.message.c_str(), L"Microsoft Visual Basic",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::wstring SourceOf(const CodeModuleData& code) {
  std::wstring source;
  for (const std::wstring& line : code.lines) source += line + L"\n";
  return source;
}

void Run(ApplicationObject& application, const MacroModule& module, const std::wstring& name) {
  ApplicationGlobals globals(application);
  MacroError error;
  if (!module.Run(name, globals, &error)) Report(error);
}

}  // namespace

std::vector<MacroEntry> ListMacros(ApplicationObject& application) {
  const std::shared_ptr<NormalTemplate> normal = application.Template();
  std::vector<MacroEntry> macros;
  // Runs parallel to `macros`, index for index, so it must be read before the sort below reorders
  // the entries.
  std::vector<bool> inDocumentModule;
  for (size_t i = 0; i < normal->Count(); ++i) {
    const std::shared_ptr<CodeModuleData> code = normal->At(i);
    MacroError error;
    const std::unique_ptr<MacroModule> module = MacroModule::Parse(SourceOf(*code), &error);
    if (!module) continue;
    for (const std::wstring& name : module->Macros()) {
      macros.push_back({code->name, name, name});
      inDocumentModule.push_back(code->type == CodeModuleData::kDocument);
    }
  }
  for (size_t i = 0; i < macros.size(); ++i) {
    // The count includes the entry itself, hence more than one. A Sub Tidy in both Module1 and
    // Module2 is listed as Module1.Tidy and Module2.Tidy; a Sub that only one standard module has
    // keeps its bare name.
    const bool shared = std::count_if(macros.begin(), macros.end(), [&](const MacroEntry& m) {
                          return lstrcmpiW(m.procedure.c_str(), macros[i].procedure.c_str()) == 0;
                        }) > 1;
    if (shared || inDocumentModule[i])
      macros[i].display = macros[i].module + L"." + macros[i].procedure;
  }
  std::sort(macros.begin(), macros.end(), [](const MacroEntry& a, const MacroEntry& b) {
    return lstrcmpiW(a.display.c_str(), b.display.c_str()) < 0;
  });
  return macros;
}

void RunMacro(ApplicationObject& application, const MacroEntry& macro) {
  const std::shared_ptr<CodeModuleData> code = application.Template()->Find(macro.module);
  // A module removed or renamed since the list was made ends the call without a message.
  if (!code) return;
  MacroError error;
  const std::unique_ptr<MacroModule> module = MacroModule::Parse(SourceOf(*code), &error);
  if (!module) {
    Report(error);
    return;
  }
  Run(application, *module, macro.procedure);
}

void RunAutoOpen(ApplicationObject& application) {
  const std::shared_ptr<NormalTemplate> normal = application.Template();
  // Modules are tried in the template's order and the first AutoOpen ends the search, so later
  // modules are not even parsed.
  for (size_t i = 0; i < normal->Count(); ++i) {
    const std::wstring source = SourceOf(*normal->At(i));
    MacroError error;
    const std::unique_ptr<MacroModule> module = MacroModule::Parse(source, &error);
    if (!module) {
      // A module that does not compile keeps its procedures from running; Word says so once
      // it looks for the procedure in it.
      if (source.find(kAutoOpen) != std::wstring::npos) Report(error);
      continue;
    }
    if (!module->HasProcedure(kAutoOpen)) continue;
    Run(application, *module, kAutoOpen);
    return;
  }
}

}  // namespace wordhost
