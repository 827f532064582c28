#include "ToolkitBinding.h"

namespace marlin::control {

int ToolkitBinding::LoadToolkit() {
  if (Bound()) return 0;
  module_.Reset(LoadLibraryW(dllName_.c_str()));
  // The exports are cdecl with C linkage, so both builds export the plain names.
  sign_ = module_.Export<SignFunction>("Sign");
  chooser_ = sign_ ? module_.Export<ChooserFunction>("GetValidatedGLYFile") : nullptr;
  if (Bound()) return 0;
  UnloadToolkit();
  return kLoadFailed;
}

void ToolkitBinding::UnloadToolkit() {
  sign_ = nullptr;
  chooser_ = nullptr;
  module_.Reset();
}

}  // namespace marlin::control
