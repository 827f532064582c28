/*
 * Takes macro source through directives, tokenizer and parser into a tree, and runs one of its
 * procedures with a fresh evaluator on each Run. Parse and Run turn compile faults, run-time
 * faults and exhausted memory into a MacroError with a null or false result.
 */
#include "MacroModule.h"

#include <new>
#include <utility>

#include "MacroDirectives.h"
#include "MacroEvaluator.h"
#include "MacroLexer.h"
#include "MacroParser.h"

namespace wordhost {

MacroModule::MacroModule(std::unique_ptr<macro::Module> module) : module_(std::move(module)) {}
// Defined here, where macro::Module is complete; the header only declares it, and unique_ptr needs
// the whole type to delete it.
MacroModule::~MacroModule() = default;

std::unique_ptr<MacroModule> MacroModule::Parse(const std::wstring& source, MacroError* error) {
  try {
    auto module = std::make_unique<macro::Module>(
        macro::ParseModule(macro::Tokenize(macro::ApplyDirectives(source))));
    return std::unique_ptr<MacroModule>(new MacroModule(std::move(module)));
  } catch (const macro::CompileFault& fault) {
    *error = MacroError{fault.line, 0, L"Compile error:\n\n" + fault.message};
  } catch (const std::bad_alloc&) {
    *error = MacroError{0, 7, L"Out of memory"};
  }
  return nullptr;
}

bool MacroModule::HasProcedure(const std::wstring& name) const {
  return module_->Find(name) != nullptr;
}

std::vector<std::wstring> MacroModule::Macros() const {
  std::vector<std::wstring> names;
  for (const macro::Procedure& procedure : module_->procedures)
    if (!procedure.isPrivate) names.push_back(procedure.written);
  return names;
}

bool MacroModule::Run(const std::wstring& name, MacroHost& host, MacroError* error) const {
  try {
    const macro::Procedure* procedure = module_->Find(name);
    // Raised inside the try, so an unknown name reaches the caller as run-time error 35.
    if (!procedure) macro::Raise(35);
    macro::Evaluator(*module_, host).Run(*procedure);
    return true;
  } catch (const macro::RuntimeFault& fault) {
    *error =
        MacroError{fault.line, fault.number,
                   L"Run-time error '" + std::to_wstring(fault.number) + L"':\n\n" + fault.message};
  } catch (const std::bad_alloc&) {
    *error = MacroError{0, 7, L"Run-time error '7':\n\nOut of memory"};
  }
  return false;
}

}  // namespace wordhost
