// The signature file viewer: started with the name of a signature file, the wizard asks for the
// file's password and shows the file's facts, its signature and its certificate, and lets the user
// give the file a new password.
#pragma once

#include <windows.h>

#include <cstddef>

namespace wizard {

// The size of the path buffer ViewSignatureFile takes: the signature file dialog may write a
// full path of this size into it.
constexpr size_t kViewPathSize = 520;

// Asks for the password of the file in `path` when it has one and no `password` is given (the
// user may pick another file there; `path` then names it), and shows the view. 0 after the view
// was shown; -1 when the user cancelled or the file cannot be shown (the user was told).
int ViewSignatureFile(HINSTANCE instance, char (&path)[kViewPathSize], const char* password);

// Opens the file with `password` and runs the view dialog; 0, or -1 when the file cannot be
// opened or has no signature image.
int ShowSignatureView(HINSTANCE instance, HWND owner, const char* path, const char* password);

}  // namespace wizard
