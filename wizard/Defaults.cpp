#include "Defaults.h"

#include "WizardData.h"

#include <marlin/RegKey.h>
#include <marlin/SettingsKey.h>

#include <string>

namespace wizard {
namespace {

constexpr char kOfficeUserInfoKey[] = "Software\\Microsoft\\MS Setup (ACME)\\User Info";

}  // namespace

void FillDefaultUserName(WizardData& data) {
  if (data.userName[0]) return;
  marlin::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kOfficeUserInfoKey, KEY_READ) == ERROR_SUCCESS)
    key.ReadText("DefName", data.userName, kTextSize);
  if (data.userName[0]) return;
  DWORD size = kTextSize;
  if (!GetUserNameA(data.userName, &size)) data.userName[0] = '\0';
}

void FillDefaultSignatureFile(WizardData& data) {
  marlin::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_READ) == ERROR_SUCCESS) {
    if (!data.signatureFolder[0]) key.ReadText("GLYPath", data.signatureFolder, kTextSize);
    if (!data.signatureFilePath[0])
      key.ReadText("DefaultGLYFile", data.signatureFilePath, kTextSize);
  }
  if (data.signatureFilePath[0]) return;
  const std::string path = std::string(data.signatureFolder) + "\\" + data.userName + ".gly";
  CopyText(data.signatureFilePath, path.c_str());
}

bool ReadInstallPath(char (&path)[kInstallPathSize]) {
  path[0] = '\0';
  marlin::RegKey key;
  return key.Open(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_READ) == ERROR_SUCCESS &&
         key.ReadText("InstallPath", path, kInstallPathSize);
}

void RememberSignatureFile(const WizardData& data) {
  marlin::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, marlin::kSettingsKeyPath, KEY_SET_VALUE) != ERROR_SUCCESS) return;
  key.WriteText("GLYPath", data.signatureFolder);
  key.WriteText("DefaultGLYFile", data.signatureFilePath);
}

}  // namespace wizard
