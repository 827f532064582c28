// The sections of a document file that this version knows: each one's tag, and how its contents
// are written from and read into a document's content.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteSink.h"
#include "DocumentContent.h"
#include "FieldReader.h"

namespace wordhost {

struct SectionCodec {
  uint32_t tag;
  void (*write)(ByteSink& sink, const DocumentContent& content);
  // Leaves a failure in the reader when the contents are damaged.
  void (*read)(FieldReader& reader, DocumentContent* content);
};

// In the order the writer puts them.
const std::vector<SectionCodec>& KnownSections();

}  // namespace wordhost
