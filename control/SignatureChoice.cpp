#include "SignatureChoice.h"

#include "ControlModule.h"
#include "RememberedPassword.h"

#include <marlin/Settings.h>

#include <string>

namespace marlin::control {
namespace {

// Copies `text` into a buffer of `capacity` bytes, cut to fit with its terminator.
void CopyText(const std::string& text, char* buffer, size_t capacity) {
  const size_t length = text.size() < capacity ? text.size() : capacity - 1;
  text.copy(buffer, length);
  buffer[length] = '\0';
}

}  // namespace

bool ChooseSignatureFile(HWND parent, SignatureChoice* choice) {
  ToolkitBinding& toolkit = ControlModule::Toolkit();
  if (toolkit.LoadToolkit() != 0) {
    MessageBoxA(nullptr, "Unable to load the Lumeda Toolkit DLL.", "Lumeda Error", MB_ICONERROR);
    return false;
  }
  int remember = 0;
  std::string path;
  if (marlin::GetSettingString("DefaultGLYFile", &path) && !path.empty()) {
    if (RememberedPassword::Recall(choice->password, sizeof choice->password)) remember = 1;
  } else {
    // No file used yet: the dialog starts in the signature-file folder.
    path.clear();
    marlin::GetSettingString("GLYPath", &path);
  }
  CopyText(path, choice->path, sizeof choice->path);

  const int chosen = toolkit.GetValidatedGLYFile()(parent, choice->path,
                                                   SignatureChoice::kPathCapacity, choice->password,
                                                   SignatureChoice::kPasswordCapacity, &remember);
  choice->path[sizeof choice->path - 1] = '\0';
  choice->password[sizeof choice->password - 1] = '\0';
  if (chosen != 0) return false;

  // Settings that cannot be written leave the choice unremembered; signing goes on.
  if (!marlin::SetSettingString("DefaultGLYFile", choice->path)) return true;
  if (remember)
    RememberedPassword::Remember(choice->password);
  else
    RememberedPassword::Forget();
  return true;
}

}  // namespace marlin::control
