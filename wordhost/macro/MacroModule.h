// A parsed module of VBA Subs that runs against the host's automation objects.
#pragma once

#include <oaidl.h>

#include <memory>
#include <string>
#include <vector>

namespace wordhost {

namespace macro {
struct Module;
}

// A compile or run-time error as VBA words it; `line` is 1-based, 0 when no line applies.
struct MacroError {
  int line = 0;
  int number = 0;  // the run-time error number; 0 for compile errors
  std::wstring message;
};

// Answers the names a macro uses without declaring them (Application, ActiveDocument, ...).
class MacroHost {
 public:
  virtual ~MacroHost() = default;
  // Fills `value` (an empty VARIANT the caller clears) and returns true when `name` is known;
  // `name` comes folded to lower case, as VBA names do not depend on case.
  virtual bool Global(const std::wstring& name, VARIANT* value) = 0;
  // MsgBox: shows `prompt` with VBA's button and icon flags (those of MessageBox) and answers the
  // button chosen; an empty `title` is the application's name.
  virtual long ShowMessage(const std::wstring& prompt, long buttons, const std::wstring& title) = 0;
};

class MacroModule {
 public:
  ~MacroModule();
  // Null with `error` set when the text does not compile; nothing of it runs then.
  static std::unique_ptr<MacroModule> Parse(const std::wstring& source, MacroError* error);

  bool HasProcedure(const std::wstring& name) const;  // case-insensitive
  // The names of the public Subs, as written, in the module's order: the macros a user can run.
  std::vector<std::wstring> Macros() const;
  // Runs a procedure without arguments; false with `error` set on a run-time error.
  bool Run(const std::wstring& name, MacroHost& host, MacroError* error) const;

 private:
  explicit MacroModule(std::unique_ptr<macro::Module> module);
  std::unique_ptr<macro::Module> module_;
};

}  // namespace wordhost
