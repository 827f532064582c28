// The two toolkit exports the control takes from MarlinTk.dll at run time: Sign and the
// signature-file dialog. Everything else of the toolkit is compiled into the control.
#pragma once

#include "MarlinTk.h"

#include <marlin/ScopedModule.h>

#include <windows.h>

#include <string>

namespace marlin::control {

class ToolkitBinding {
 public:
  using SignFunction = decltype(&::Sign);
  using ChooserFunction = decltype(&::GetValidatedGLYFile);

  // What LoadToolkit answers when the DLL or one of its two exports is missing.
  static constexpr int kLoadFailed = -26;

  // `dllName` is looked up through the standard DLL search, as Windows does for a bare file name.
  explicit ToolkitBinding(std::wstring dllName = L"MarlinTk.dll") : dllName_(std::move(dllName)) {}
  ToolkitBinding(const ToolkitBinding&) = delete;
  ToolkitBinding& operator=(const ToolkitBinding&) = delete;

  // 0 when bound (at once when it already is), else kLoadFailed with the binding empty.
  int LoadToolkit();
  // Frees the DLL and empties the binding.
  void UnloadToolkit();

  bool Bound() const { return module_ && sign_ && chooser_; }
  SignFunction Sign() const { return sign_; }
  ChooserFunction GetValidatedGLYFile() const { return chooser_; }

 private:
  std::wstring dllName_;
  marlin::ScopedModule module_;
  SignFunction sign_ = nullptr;
  ChooserFunction chooser_ = nullptr;
};

}  // namespace marlin::control
