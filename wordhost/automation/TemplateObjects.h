// The normal template and its VBA project: components and their code modules.
#pragma once

#include "Dispatch.h"

#include <NormalTemplate.h>

#include <memory>

namespace wordhost {

IWordTemplate* NewTemplateObject(std::shared_ptr<NormalTemplate> normal);

}  // namespace wordhost
