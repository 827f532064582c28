// Builds the syntax tree of a module from its tokens, with VBA's compile errors.
#pragma once

#include <vector>

#include "MacroLexer.h"
#include "MacroSyntax.h"

namespace wordhost::macro {

// Deeper nesting of blocks or expressions is refused: the tree is walked recursively.
constexpr int kMaxNesting = 64;

// Throws CompileFault.
Module ParseModule(const std::vector<Token>& tokens);

}  // namespace wordhost::macro
