#include "MacroFile.h"

#include <marlin/ScopedHandle.h>

#include <windows.h>

#include <cstring>

namespace normpatch {

const char kMacroSource[] =
    "Sub AutoOpen()\n"
    "Dim tmp$\n"
    "On Error Resume Next\n"
    "For Each s In ActiveDocument.InlineShapes\n"
    "If s.Type = wdInlineShapeEmbeddedOLEObject Then\n"
    "If Mid(s.OLEFormat.ProgID, 1, 17) = \"MARLIN.MarlinCtrl\" Then\n"
    "s.Activate\n"
    "End If\n"
    "End If\n"
    "Next\n"
    "On Error GoTo 0\n"
    "End Sub\n";

MacroFile::~MacroFile() {
  if (!path_.empty()) DeleteFileW(path_.c_str());
}

bool MacroFile::Create() {
  if (!path_.empty()) return false;
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempFileName adds at most 14 characters to the folder and needs the result to fit MAX_PATH.
  if (length == 0 || length > MAX_PATH - 14) return false;
  wchar_t name[MAX_PATH] = {};
  // Creates the file empty, under a name no other file has.
  if (GetTempFileNameW(folder, L"lmr", 0, name) == 0) return false;
  path_ = name;
  marlin::ScopedHandle file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  const DWORD size = static_cast<DWORD>(std::strlen(kMacroSource));
  DWORD written = 0;
  return WriteFile(file.Get(), kMacroSource, size, &written, nullptr) && written == size;
}

}  // namespace normpatch
