// The texts shown to the user for the toolkit's result codes (for a signature file that does not
// open, for example).
#pragma once

#include "MarlinTk.h"

namespace marlintk {

const char* ResultText(VekResult code);

}  // namespace marlintk
