// The file as a whole: the header, then tagged sections up to the end section. A reader skips
// sections it does not know, so later versions can add sections older hosts still read past.
#include "DocumentFile.h"

#include <cstring>
#include <map>

#include "ByteSink.h"
#include "ContentSections.h"
#include "DocumentContent.h"
#include "FieldReader.h"
#include "FileLayout.h"
#include "RtfReader.h"

namespace wordhost {

namespace {

using file_layout::kEndTag;
using file_layout::kMagic;
using file_layout::kMainStoryTag;
using file_layout::kVersion;

FileError NotADocument() { return {L"The file is not a document of this host."}; }

FileError Damaged(const std::wstring& problem) {
  return {L"The file is damaged: " + problem + L"."};
}

std::wstring TagName(uint32_t tag) {
  std::wstring name;
  for (int shift = 0; shift < 32; shift += 8) name += static_cast<wchar_t>((tag >> shift) & 0xFF);
  return name;
}

const SectionCodec* FindSection(uint32_t tag) {
  for (const SectionCodec& section : KnownSections()) {
    if (section.tag == tag) return &section;
  }
  return nullptr;
}

// Reads one known section's contents, which must fill it exactly.
bool ReadSection(const SectionCodec& section, const uint8_t* contents, size_t length,
                 DocumentContent* content, FileError* error) {
  FieldReader reader(contents, length);
  section.read(reader, content);
  if (reader.Remaining() > 0) reader.Fail(L"has bytes left over");
  if (reader.Ok()) return true;
  *error = Damaged(L"the " + TagName(section.tag) + L" section " + reader.Problem());
  return false;
}

bool ReadHeader(FieldReader& file, FileError* error) {
  const uint8_t* magic = file.Block(sizeof kMagic);
  if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    *error = NotADocument();
    return false;
  }
  const uint8_t* version = file.Block(1);
  if (!version || *version == 0) {
    *error = Damaged(L"its version is not valid");
    return false;
  }
  if (*version > kVersion) {
    *error = {L"The file was saved by a later version of this host, which this one cannot read."};
    return false;
  }
  return true;
}

// Where a known section's contents lie in the file.
struct SectionBlock {
  const uint8_t* contents;
  size_t length;
};

bool ReadSections(FieldReader& file, DocumentContent* content, FileError* error) {
  std::map<uint32_t, SectionBlock> found;
  for (;;) {
    uint32_t tag = file.U32();
    size_t length = file.U32();
    const uint8_t* contents = file.Block(length);
    if (!file.Ok()) {
      *error = Damaged(L"it ends too early");
      return false;
    }
    if (tag == kEndTag) {
      if (length == 0) break;
      *error = Damaged(L"its end is not valid");
      return false;
    }
    if (!FindSection(tag)) continue;  // from a later version
    if (!found.emplace(tag, SectionBlock{contents, length}).second) {
      *error = Damaged(L"the " + TagName(tag) + L" section appears twice");
      return false;
    }
  }
  if (file.Remaining() > 0) {
    *error = Damaged(L"bytes follow its end");
    return false;
  }
  if (!found.count(kMainStoryTag)) {
    *error = Damaged(L"its text is missing");
    return false;
  }
  // In the writer's order whatever the file's, so that a section may refer to an earlier one.
  for (const SectionCodec& section : KnownSections()) {
    auto block = found.find(section.tag);
    if (block == found.end()) continue;
    if (!ReadSection(section, block->second.contents, block->second.length, content, error))
      return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> WriteDocument(const Document& document) {
  DocumentContent content = CaptureDocument(document);
  ByteSink sink;
  sink.Raw(kMagic, sizeof kMagic);
  sink.U8(kVersion);
  for (const SectionCodec& section : KnownSections()) {
    if (!section.needed || section.needed(content))
      sink.Section(section.tag, [&] { section.write(sink, content); });
  }
  sink.Section(kEndTag, [] {});
  return sink.Take();
}

std::unique_ptr<Document> ReadDocument(const uint8_t* bytes, size_t size, FileError* error) {
  FileError ignored;
  if (!error) error = &ignored;
  DocumentContent content;
  if (IsRtf(bytes, size)) {
    // Word opens RTF whatever the file is called; such a file is saved in the host's format.
    std::wstring problem;
    if (!ReadRtf(bytes, size, &content, &problem)) {
      *error = Damaged(problem);
      return nullptr;
    }
  } else {
    FieldReader file(bytes, size);
    if (!ReadHeader(file, error) || !ReadSections(file, &content, error)) return nullptr;
  }
  std::wstring problem = FindProblem(content);
  if (!problem.empty()) {
    *error = Damaged(problem);
    return nullptr;
  }
  return BuildDocument(content);
}

}  // namespace wordhost
