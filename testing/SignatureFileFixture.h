// Signature files made the way the signature wizard makes them: a real vector image of a
// zig-zag signature in green ink (through the registered capture components) and a self-signed
// identity valid for five years, protected by a password of the test's choosing.
//
// Compiled into each test program that needs it, which links the toolkit either as MarlinTk.dll
// or as its static library.
#pragma once

#include <windows.h>

#include <string>

namespace marlin_testing {

// The ink of the signature: a colour no caption or mark of the system's pictures uses, so that a
// test can tell the signature's strokes apart on the screen.
constexpr COLORREF kSignatureInk = RGB(0, 128, 0);

// Writes the signature file of `userName` to `path`. Returns the toolkit's result code (0 when
// written); -1 when the vector image class is missing or takes no ink. COM must be initialised.
int WriteSignatureFile(const std::string& path, const std::string& password,
                       const char* userName = "Jane Doe");

}  // namespace marlin_testing
