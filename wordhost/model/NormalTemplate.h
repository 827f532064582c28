// The normal template: the code modules every document can run, kept in a file of its own.
//
// File layout, little-endian: the 8 bytes "WHDOT1\0\0", a u32 count of modules, then per module
// a u32 type (1 standard module, 100 document module), the name and the count of lines, each line
// as a string (a u32 count of UTF-16 code units, then the units).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wordhost {

struct CodeModuleData {
  static constexpr int kStandard = 1;
  static constexpr int kDocument = 100;

  std::wstring name;
  int type = kStandard;
  std::vector<std::wstring> lines;
};

class NormalTemplate {
 public:
  // A template as a new installation has it: the document module "ThisDocument" and nothing else.
  explicit NormalTemplate(std::wstring path);

  const std::wstring& path() const { return path_; }
  size_t Count() const { return modules_.size(); }
  std::shared_ptr<CodeModuleData> At(size_t index) const { return modules_.at(index); }
  // Null when there is no module of that name (names compare ignoring case).
  std::shared_ptr<CodeModuleData> Find(const std::wstring& name) const;
  // A new module named "Module<n>" with the first n not taken.
  std::shared_ptr<CodeModuleData> Add(int type);
  // A new module named `name`, or `name` and the first number from 1 that makes it free, as the
  // VBA editor names an imported module whose name is taken.
  std::shared_ptr<CodeModuleData> AddNamed(int type, const std::wstring& name);

  // Reads the file at path(): false, with a message, when it is missing or damaged (the template
  // then stays as it was).
  bool Load(std::wstring* error);
  // Writes the file at path(), replacing the old one only once the new one is complete.
  bool Save(std::wstring* error) const;

  std::vector<uint8_t> Serialize() const;
  bool Deserialize(const uint8_t* bytes, size_t size, std::wstring* error);

 private:
  std::shared_ptr<CodeModuleData> AddUnique(int type, const std::wstring& stem, int first);

  std::wstring path_;
  std::vector<std::shared_ptr<CodeModuleData>> modules_;
};

// The lines of a text file as a code module takes them: split at CR LF, LF or CR.
std::vector<std::wstring> SplitLines(const std::wstring& text);

}  // namespace wordhost
