// The Selection object: the active document's selection, with Word's moving commands.
#pragma once

#include "DocumentObject.h"

namespace wordhost {

IWordSelection* NewSelection(DocumentObject* document);

}  // namespace wordhost
