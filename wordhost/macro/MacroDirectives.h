// Conditional compilation: `#If`, `#ElseIf`, `#Else` and `#End If` lines choose which lines of a
// module compile, by the constants VBA defines for the platform it runs on.
#pragma once

#include <string>

namespace wordhost::macro {

// The host runs as a 64-bit program when built as one; VBA7 then wants PtrSafe on its Declares.
constexpr bool kWin64 = sizeof(void*) == 8;

// The source with the directive lines, and the lines of the branches not taken, left empty, so
// that line numbers stay those of the text. A condition is a constant, or Not and a constant;
// names VBA does not define are Empty, and so false. Throws CompileFault.
std::wstring ApplyDirectives(const std::wstring& source);

}  // namespace wordhost::macro
