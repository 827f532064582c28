#include "TemplateBackup.h"

#include <marlin/HResult.h>

namespace normpatch {

std::wstring BackupPathOf(const std::wstring& templatePath) {
  if (templatePath.size() < 3) return {};
  return templatePath.substr(0, templatePath.size() - 3) + L"old";
}

HRESULT BackUpTemplate(const std::wstring& templatePath) {
  const std::wstring backup = BackupPathOf(templatePath);
  if (backup.empty()) return E_INVALIDARG;
  if (CopyFileW(templatePath.c_str(), backup.c_str(), FALSE)) return S_OK;
  const DWORD error = GetLastError();
  // Word writes a missing normal template (and its folder, in a profile Word never saved one in)
  // when it saves it; there is nothing older to keep.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return S_FALSE;
  SetLastError(error);
  return marlin::LastErrorResult();
}

}  // namespace normpatch
