// The fax and scanner forms: Word prints one with the user's name, e-mail and a code of both,
// which the fax service reads back from the signed page.
#pragma once

#include <windows.h>

#include <string>

namespace wizard {

// "XXX" + the bytes of name|email| as lower-case hexadecimal + "XX" + the sum of those hexadecimal
// digits' character codes + "X". -1 when an argument is missing, else 0.
int EncodeNameAndEmail(const char* name, const char* email, std::string* text);

// Prints the form `formName` of the installation folder through Word, its bookmarks filled with
// the name, the e-mail and their code. Word is the running one (left running, the form closed
// again) or one started for the print and quit again. False when the form was not printed.
bool PrintForm(HWND page, const char* name, const char* email, const std::string& formName);

}  // namespace wizard
