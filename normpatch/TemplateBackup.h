// The copy of the normal template kept before the macro module goes into it.
#pragma once

#include <windows.h>

#include <string>

namespace normpatch {

// The template's path with its last three characters replaced by "old" (Normal.dot becomes
// Normal.old); empty when the path has fewer than three characters.
std::wstring BackupPathOf(const std::wstring& templatePath);

// Copies the template file to its backup path, replacing an older copy. S_FALSE when the template
// has no file yet (nothing to keep); a failure when it cannot be copied.
HRESULT BackUpTemplate(const std::wstring& templatePath);

}  // namespace normpatch
