/*
 * Holds a list of code modules, which begins with one document module, and stores it in a single
 * binary file. Add and AddNamed both go through AddUnique, which finds a free name. Load reads the
 * file into memory and hands it to Deserialize; Save makes the folder and writes what Serialize
 * returns. Serialize and Deserialize must agree on the order of fields, since the records carry no
 * tags.
 */
#include "NormalTemplate.h"

#include "ByteSink.h"
#include "FieldReader.h"
#include "WholeFile.h"

#include <windows.h>

#include <cstring>

namespace wordhost {
namespace {

constexpr uint8_t kMagic[8] = {'W', 'H', 'D', 'O', 'T', '1', 0, 0};
constexpr uint64_t kMaxFileBytes = 16 * 1024 * 1024;

// Ignores case by ordinal rules, so "Module1" and "MODULE1" are the same name whatever the user's
// locale.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

NormalTemplate::NormalTemplate(std::wstring path) : path_(std::move(path)) {
  auto document = std::make_shared<CodeModuleData>();
  document->name = L"ThisDocument";
  document->type = CodeModuleData::kDocument;
  modules_.push_back(document);
}

std::shared_ptr<CodeModuleData> NormalTemplate::Find(const std::wstring& name) const {
  for (const auto& module : modules_)
    if (SameName(module->name, name)) return module;
  return nullptr;
}

std::shared_ptr<CodeModuleData> NormalTemplate::Add(int type) {
  return AddUnique(type, L"Module", 1);
}

std::shared_ptr<CodeModuleData> NormalTemplate::AddNamed(int type, const std::wstring& name) {
  return AddUnique(type, name, 0);
}

// `stem` with the first number from `first` that no module has; 0 stands for the stem alone.
std::shared_ptr<CodeModuleData> NormalTemplate::AddUnique(int type, const std::wstring& stem,
                                                          int first) {
  auto module = std::make_shared<CodeModuleData>();
  module->type = type;
  // With Module1 and Module2 present, Add gives Module3. AddNamed tries the name alone, then the
  // name with 1, 2 and so on. The new module joins the list after the loop, or Find would meet the
  // module itself and no name would ever be free.
  for (int n = first;; ++n) {
    module->name = n == 0 ? stem : stem + std::to_wstring(n);
    if (!Find(module->name)) break;
  }
  modules_.push_back(module);
  return module;
}

std::vector<uint8_t> NormalTemplate::Serialize() const {
  ByteSink sink;
  sink.Raw(kMagic, sizeof kMagic);
  sink.Count(modules_.size());
  for (const auto& module : modules_) {
    sink.U32(static_cast<uint32_t>(module->type));
    sink.String(module->name);
    sink.Count(module->lines.size());
    for (const std::wstring& line : module->lines) sink.String(line);
  }
  return sink.Take();
}

bool NormalTemplate::Deserialize(const uint8_t* bytes, size_t size, std::wstring* error) {
  // The size test comes first so that memcmp does not read past a short or empty file.
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    *error = L"The file is not a template of this host.";
    return false;
  }
  FieldReader reader(bytes + sizeof kMagic, size - sizeof kMagic);
  // Modules are gathered in a local list that replaces modules_ once everything has been read, so
  // a damaged file leaves the current modules as they were.
  std::vector<std::shared_ptr<CodeModuleData>> modules;
  // A module takes at least its type, an empty name and a line count.
  const size_t count = reader.Count(12);
  for (size_t i = 0; i < count && reader.Ok(); ++i) {
    auto module = std::make_shared<CodeModuleData>();
    module->type = static_cast<int>(reader.U32());
    module->name = reader.String();
    // Even an empty line takes 4 bytes, so with 40 bytes left there can be at most 10 lines.
    const size_t lines = reader.Count(4);
    for (size_t j = 0; j < lines && reader.Ok(); ++j) module->lines.push_back(reader.String());
    modules.push_back(module);
  }
  // Left-over bytes count as damage, so data cannot be appended to this format without this reader
  // refusing the file.
  if (reader.Ok() && reader.Remaining() != 0) reader.Fail(L"has bytes after its last module");
  if (!reader.Ok()) {
    *error = L"The template file is damaged: it " + reader.Problem() + L".";
    return false;
  }
  modules_ = std::move(modules);
  return true;
}

bool NormalTemplate::Load(std::wstring* error) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(path_, kMaxFileBytes, &bytes, L"The template file cannot be read",
                       L"The template file is too large.", error) &&
         Deserialize(bytes.data(), bytes.size(), error);
}

bool NormalTemplate::Save(std::wstring* error) const {
  // Word keeps its templates folder; a profile in which Word never saved a template has none yet.
  const std::wstring what = L"The template could not be saved as " + path_;
  return MakeFolderOf(path_, what, error) && WriteWholeFile(path_, Serialize(), what, error);
}

// CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", an empty line and "b". A break at the
// very end adds no empty line, so "a\r\n" gives one line, and empty text gives none.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      lines.push_back(line);
      line.clear();
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace wordhost
