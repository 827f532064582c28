// The signing macro put into Word the way a user puts it there once: SignDocument.bas from the
// installation folder imported into the normal template (the Visual Basic editor's File > Import
// File), and the template saved.
#pragma once

#include <oaidl.h>

#include <string>

namespace demo {

// Into the normal template of the running `word`; false, with the reason, when it fails.
bool ImportSigningMacro(IDispatch* word, const std::string& install, std::string* why);
// The same with a Word started for the purpose and ended afterwards.
bool ImportSigningMacro(const std::string& install, std::string* why);

}  // namespace demo
