#include "TemplateObjects.h"

#include "RangeObjects.h"

#include <WholeFile.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wordhost {
namespace {

constexpr DWORD kMaxSourceBytes = 1024 * 1024;
const wchar_t kNoMember[] = L"The requested member of the collection does not exist.";

// A source file as the VBA editor imports it: text in the system's ANSI code page.
bool ReadSource(const std::wstring& path, std::wstring* text) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxSourceBytes, &bytes, L"", L"", nullptr)) return false;
  const char* ansi = reinterpret_cast<const char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi, size, nullptr, 0);
  text->assign(static_cast<size_t>(units), L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, ansi, size, &(*text)[0], units);
  return true;
}

// Identifiers as VBA has them: a letter, then letters, digits and underscores, at most 31.
bool ValidName(const std::wstring& name) {
  if (name.empty() || name.size() > 31 || !IsCharAlphaW(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [](wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_'; });
}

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
    if (startLine < 1 || count < 0 || startLine - 1 + count > total)
      return Fail(E_INVALIDARG, L"The value is out of range.");
    std::wstring joined;
    for (long i = startLine - 1; i < startLine - 1 + count; ++i) {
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
    if (index && V_VT(index) == VT_BSTR) {
      found = normal_->Find(FromBstr(V_BSTR(index)));
    } else if (index && OptionalLong(index, 0, &number) && number >= 1 &&
               static_cast<size_t>(number) <= normal_->Count()) {
      found = normal_->At(static_cast<size_t>(number - 1));
    }
    if (!found) return Fail(DISP_E_BADINDEX, kNoMember);
    return HandOut(new ComponentObject(normal_, found), component);
  }
  HRESULT STDMETHODCALLTYPE Add(long componentType, IWordVBComponent** component) override {
    if (componentType != CodeModuleData::kStandard)
      return Fail(E_NOTIMPL, L"This host adds standard modules only.");
    return HandOut(new ComponentObject(normal_, normal_->Add(componentType)), component);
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
