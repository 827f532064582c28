/*
 * Exposes the normal template's VBA modules to automation clients as a chain of small objects:
 * template, project, component list, component, code module. Each one is made when asked for and
 * keeps only shared pointers, so two objects handed out for one module work on the same
 * CodeModuleData and see each other's changes. Source text comes in either by Import, which makes
 * a new module, or by AddFromFile and AddFromString, which extend an existing one. Edits go to the
 * shared module data; writing the template is asked for in TemplateObject::Save.
 */
#include "TemplateObjects.h"

#include "RangeObjects.h"

#include <WholeFile.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace wordhost {
namespace {

constexpr DWORD kMaxSourceBytes = 1024 * 1024;

// A source file as the VBA editor imports it: text in the system's ANSI code page.
bool ReadSource(const std::wstring& path, std::wstring* text) {
  std::vector<uint8_t> bytes;
  // Nothing is written to *text before the read succeeds, so a failed read leaves the caller's
  // string as it was.
  if (!ReadWholeFile(path, kMaxSourceBytes, &bytes, L"", L"", nullptr)) return false;
  const char* ansi = reinterpret_cast<const char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  // The first call only measures, the second converts into a buffer of that size. The byte count
  // is passed explicitly, so no terminating null is counted or needed. An empty file gives 0
  // units, which skips the second call and returns true with empty text.
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi, size, nullptr, 0);
  text->assign(static_cast<size_t>(units), L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, ansi, size, &(*text)[0], units);
  return true;
}

// Identifiers as VBA has them: a letter, then letters, digits and underscores, at most 31.
bool ValidName(const std::wstring& name) {
  // The empty test comes first because name[0] is read in the same condition. "Module1" passes;
  // "1Module" and "_x" fail on their first character.
  if (name.empty() || name.size() > 31 || !IsCharAlphaW(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [](wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_'; });
}

std::wstring Trimmed(const std::wstring& text) {
  // Only spaces and tabs count as blanks. For "  a b " first is 2 and the last non-blank is 4, so
  // 4 - 2 + 1 = 3 characters, "a b", remain. Blank-only text returns early, as there is no
  // position to cut from.
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Compares without regard to case and wants a space or tab right after the word, so "Attributes x"
// does not match "Attribute", nor does the bare word at the end of the line. A match therefore
// guarantees that line[n] exists.
bool StartsWithWord(const std::wstring& line, const wchar_t* word) {
  const size_t n = wcslen(word);
  return line.size() > n && _wcsnicmp(line.c_str(), word, n) == 0 &&
         (line[n] == L' ' || line[n] == L'\t');
}

// A standard module as the VBA editor exports it: `Attribute VB_...` lines on top, which the
// editor keeps to itself (VB_Name names the module), then the code.
struct ModuleFile {
  std::wstring name;  // empty when the file names none
  std::vector<std::wstring> lines;
};

// Reads the header only as far as the first line that is not an Attribute line; Attribute lines
// further down stay in the code. If VB_Name occurs twice in the header, the later one wins.
ModuleFile ReadModuleFile(const std::wstring& text) {
  ModuleFile file;
  std::vector<std::wstring> lines = SplitLines(text);
  size_t code = 0;
  for (; code < lines.size() && StartsWithWord(lines[code], L"Attribute"); ++code) {
    const std::wstring& line = lines[code];
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;
    // The 9 is the length of "Attribute". In `Attribute VB_Name = "Module1"` the equals sign is at
    // 18, so substr(9, 9) gives " VB_Name ", trimmed to "VB_Name". StartsWithWord has matched a
    // blank at index 9, so equals is at least 10 and the length cannot wrap.
    if (_wcsicmp(Trimmed(line.substr(9, equals - 9)).c_str(), L"VB_Name") != 0) continue;
    std::wstring value = Trimmed(line.substr(equals + 1));
    // Two characters are needed at least: a lone quote is both front and back, and its size minus
    // 2 would wrap around.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
      value = value.substr(1, value.size() - 2);
    file.name = value;
  }
  file.lines.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(code)),
                    std::make_move_iterator(lines.end()));
  return file;
}

// Works directly on the lines of the shared module data. Holding normal_ keeps the template alive
// for as long as a client keeps this object.
class CodeModuleObject final : public DispatchObject<IWordCodeModule> {
 public:
  CodeModuleObject(std::shared_ptr<NormalTemplate> normal, std::shared_ptr<CodeModuleData> module)
      : normal_(std::move(normal)), module_(std::move(module)) {}

  HRESULT STDMETHODCALLTYPE get_CountOfLines(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(module_->lines.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Lines(long startLine, long count, BSTR* text) override {
    const long total = static_cast<long>(module_->lines.size());
    // Lines count from 1. With 5 lines, start 4 and count 2 give 3 + 2 = 5 and pass, while count 3
    // gives 6 and is refused. A count of 0 is allowed and yields empty text.
    if (startLine < 1 || count < 0 || startLine - 1 + count > total)
      return Fail(kValueOutOfRange, L"The value is out of range.");
    std::wstring joined;
    for (long i = startLine - 1; i < startLine - 1 + count; ++i) {
      // The break goes before each line but the first. The test on i matters when the first line
      // is empty: joined is still empty then, yet its break must not be lost.
      if (!joined.empty() || i > startLine - 1) joined += L"\r\n";
      joined += module_->lines[static_cast<size_t>(i)];
    }
    return CopyText(joined, text);
  }
  HRESULT STDMETHODCALLTYPE AddFromFile(BSTR fileName) override {
    std::wstring text;
    if (!ReadSource(FromBstr(fileName), &text))
      return Fail(STG_E_FILENOTFOUND, L"The file could not be read.");
    Append(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddFromString(BSTR source) override {
    Append(FromBstr(source));
    return S_OK;
  }

 private:
  // Adds after the lines already there and leaves the module's name alone: a VB_Name line is
  // dropped here, where Import would take the name from it.
  void Append(const std::wstring& text) {
    for (std::wstring& line : SplitLines(text)) {
      // The editor keeps a module's name itself, not as a line of code.
      if (line.rfind(L"Attribute VB_Name", 0) == 0) continue;
      module_->lines.push_back(std::move(line));
    }
  }
  std::shared_ptr<NormalTemplate> normal_;
  std::shared_ptr<CodeModuleData> module_;
};

class ComponentObject final : public DispatchObject<IWordVBComponent> {
 public:
  ComponentObject(std::shared_ptr<NormalTemplate> normal, std::shared_ptr<CodeModuleData> module)
      : normal_(std::move(normal)), module_(std::move(module)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return CopyText(module_->name, name); }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    const std::wstring text = FromBstr(name);
    if (!ValidName(text)) return Fail(E_INVALIDARG, L"Invalid module name.");
    const auto other = normal_->Find(text);
    // Find may return this very module when the name is the one it already has; that is no
    // conflict, so only a different module blocks the change.
    if (other && other != module_)
      return Fail(E_INVALIDARG, L"Name conflicts with existing module.");
    module_->name = text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Type(long* type) override {
    if (!type) return E_POINTER;
    *type = module_->type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CodeModule(IWordCodeModule** module) override {
    return HandOut(new CodeModuleObject(normal_, module_), module);
  }

 private:
  std::shared_ptr<NormalTemplate> normal_;
  std::shared_ptr<CodeModuleData> module_;
};

class ComponentsObject final : public DispatchObject<IWordVBComponents> {
 public:
  explicit ComponentsObject(std::shared_ptr<NormalTemplate> normal) : normal_(std::move(normal)) {}

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(normal_->Count());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(VARIANT* index, IWordVBComponent** component) override {
    std::shared_ptr<CodeModuleData> found;
    long number = 0;
    // A string is looked up as a name, even when it consists of digits. Anything else must give a
    // number counted from 1: 1 becomes At(0), and with three modules 4 is refused before At is
    // reached.
    if (index && V_VT(index) == VT_BSTR) {
      found = normal_->Find(FromBstr(V_BSTR(index)));
    } else if (index && OptionalLong(index, 0, &number) && number >= 1 &&
               static_cast<size_t>(number) <= normal_->Count()) {
      found = normal_->At(static_cast<size_t>(number - 1));
    }
    // The Visual Basic editor's objects answer as Visual Basic does.
    if (!found) return Fail(WordError(9), L"Subscript out of range");
    return HandOut(new ComponentObject(normal_, found), component);
  }
  HRESULT STDMETHODCALLTYPE Add(long componentType, IWordVBComponent** component) override {
    if (componentType != CodeModuleData::kStandard)
      return Fail(E_NOTIMPL, L"This host adds standard modules only.");
    return HandOut(new ComponentObject(normal_, normal_->Add(componentType)), component);
  }
  // A module file becomes a new standard module named by its VB_Name; a taken name gets a number.
  HRESULT STDMETHODCALLTYPE Import(BSTR fileName, IWordVBComponent** component) override {
    std::wstring text;
    if (!ReadSource(FromBstr(fileName), &text)) return Fail(STG_E_FILENOTFOUND, L"File not found");
    // Exported classes and forms open with a VERSION line. They are turned away before anything is
    // added, so a refused import leaves no empty module in the template.
    if (StartsWithWord(text, L"VERSION"))
      return Fail(E_NOTIMPL, L"This host imports standard modules only.");
    ModuleFile file = ReadModuleFile(text);
    // ValidName also fails for an empty name, so a file without VB_Name takes the same way as one
    // with an unusable name: Add chooses the name.
    const std::shared_ptr<CodeModuleData> module =
        ValidName(file.name) ? normal_->AddNamed(CodeModuleData::kStandard, file.name)
                             : normal_->Add(CodeModuleData::kStandard);
    module->lines = std::move(file.lines);
    return HandOut(new ComponentObject(normal_, module), component);
  }

 private:
  std::shared_ptr<NormalTemplate> normal_;
};

class ProjectObject final : public DispatchObject<IWordVBProject> {
 public:
  explicit ProjectObject(std::shared_ptr<NormalTemplate> normal) : normal_(std::move(normal)) {}
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return CopyText(L"Normal", name); }
  HRESULT STDMETHODCALLTYPE get_VBComponents(IWordVBComponents** components) override {
    return HandOut(new ComponentsObject(normal_), components);
  }

 private:
  std::shared_ptr<NormalTemplate> normal_;
};

class TemplateObject final : public DispatchObject<IWordTemplate> {
 public:
  explicit TemplateObject(std::shared_ptr<NormalTemplate> normal) : normal_(std::move(normal)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
    return CopyText(FileNameOf(normal_->path()), name);
  }
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR* name) override {
    return CopyText(normal_->path(), name);
  }
  HRESULT STDMETHODCALLTYPE get_VBProject(IWordVBProject** project) override {
    return HandOut(new ProjectObject(normal_), project);
  }
  HRESULT STDMETHODCALLTYPE Save() override {
    std::wstring error;
    // The message that NormalTemplate::Save leaves in error becomes the client's error
    // description.
    return normal_->Save(&error) ? S_OK : Fail(STG_E_CANTSAVE, error);
  }

 private:
  std::shared_ptr<NormalTemplate> normal_;
};

}  // namespace

IWordTemplate* NewTemplateObject(std::shared_ptr<NormalTemplate> normal) {
  return new TemplateObject(std::move(normal));
}

}  // namespace wordhost
