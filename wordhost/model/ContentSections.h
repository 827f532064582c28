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
  // Leaves a failure in the reader when the contents are damaged. Sections are read in the order
  // of KnownSections, so a section may refer to what an earlier one read.
  void (*read)(FieldReader& reader, DocumentContent* content);
  // Whether the content needs the section; null for one that is always written.
  bool (*needed)(const DocumentContent& content) = nullptr;
};

// In the order the writer puts them and the reader reads them.
const std::vector<SectionCodec>& KnownSections();

}  // namespace wordhost
