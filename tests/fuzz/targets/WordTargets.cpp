// The Word stand-in's readers: its document file, its normal template file, and the macro text
// its interpreter compiles.
#include "../harness/FaultReporter.h"
#include "../harness/Target.h"

#include "Document.h"
#include "DocumentFile.h"
#include "MacroModule.h"
#include "NormalTemplate.h"
#include "StoryChars.h"
#include "model_test_support.h"

#include "TempDir.h"

#include "../../../normpatch/MacroFile.h"

#include <windows.h>

#include <memory>
#include <string>

namespace fuzz {

namespace {

using namespace wordhost_test;  // story builders

// Documents that use each part of the model: formats, fields, hidden text, inline shapes,
// bookmarks, hyperlinks, floating shapes with text frames, page setup.
std::vector<std::unique_ptr<wordhost::Document>> SampleDocuments() {
  std::vector<std::unique_ptr<wordhost::Document>> documents;
  documents.push_back(std::make_unique<wordhost::Document>());

  auto rich = std::make_unique<wordhost::Document>();
  wordhost::Story& main = rich->mainStory();
  Append(main, std::wstring(L"Dear ") + wordhost::kFieldBegin + L" PAGE " +
                   wordhost::kFieldSeparator + L"7" + wordhost::kFieldEnd + L" reader");
  Append(main, L" hidden", Hidden());
  Append(main, L"\rBold", Bold(Color(4)));
  Append(main, L" and italic\r", Italic(Underline(1)));
  Append(main, std::wstring(L"Object ") + wordhost::kInlineObject + L" here\rLast");
  wordhost::InlineShapeData shape;
  shape.type = 1;
  shape.progId = L"MARLIN.MarlinCtrl.1";
  shape.payload = {1, 2, 3, 4};
  rich->inlineShapes().Add(main.Characters().find(wordhost::kInlineObject), shape);
  rich->bookmarks().Add(L"Greeting", {0, 4});
  rich->hyperlinks().Add({5, 9}, L"http://example.test/");
  auto framed = rich->floatingShapes().Add({10.0f, 20.0f, 200.0f, 50.0f}, true);
  Append(framed->textFrame, L"Framed\rtext", Bold());
  rich->floatingShapes().Add({-5.0f, 300.0f, 100.0f, 40.0f}, false);
  wordhost::PageSetup page;
  page.pageWidth = 595.3f;
  page.leftMargin = 50.0f;
  rich->SetPageSetup(page);
  documents.push_back(std::move(rich));
  return documents;
}

class DocumentTarget : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    for (const auto& document : SampleDocuments())
      seeds.push_back(wordhost::WriteDocument(*document));
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    wordhost::FileError error;
    const std::unique_ptr<wordhost::Document> document = wordhost::ReadDocument(data, size, &error);
    if (!document) return;
    // What was read is written, and reads back as the same bytes.
    const Bytes written = wordhost::WriteDocument(*document);
    const std::unique_ptr<wordhost::Document> again =
        wordhost::ReadDocument(written.data(), written.size(), &error);
    if (!again) FaultReporter::Fail("a written document does not read again");
    if (wordhost::WriteDocument(*again) != written)
      FaultReporter::Fail("a written document reads back as another");
  }
};

// The forms the installer ships, RTF that the stand-in reads into its own model, and a small
// document with what those forms do not use.
std::vector<Bytes> RtfSeeds() {
  std::vector<Bytes> seeds;
  for (const char* form : {"Lumeda Fax Form.doc", "Lumeda Scanner Form.doc"})
    seeds.push_back(marlin_testing::ReadFileBytes(std::string(MARLIN_FUZZ_FORMS) + "\\" + form));
  static constexpr char kSmall[] =
      "{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}\\pard\\qr\\b\\i\\ul "
      "A\\'e9\\u8364?\\tab B\\line C\\page{\\*\\bkmkstart M}D{\\*\\bkmkend M}\\par}";
  seeds.emplace_back(kSmall, kSmall + sizeof kSmall - 1);
  return seeds;
}

// RTF read into the model, which then writes and reads back as the stand-in's own documents do.
class RtfTarget final : public DocumentTarget {
 public:
  std::vector<Bytes> Seeds() override { return RtfSeeds(); }
};

// The macro modules the system ships: the verification macro the patcher installs and the signing
// module the installer copies.
std::vector<std::wstring> ShippedMacros() {
  std::vector<std::wstring> macros;
  const std::string patcher = normpatch::kMacroSource;
  macros.emplace_back(patcher.begin(), patcher.end());
  HANDLE file = CreateFileA(MARLIN_FUZZ_SIGNING_MODULE, GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char buffer[64 * 1024];
    DWORD read = 0;
    if (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
      macros.emplace_back(buffer, buffer + read);
    CloseHandle(file);
  }
  return macros;
}

class TemplateTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    wordhost::NormalTemplate fresh(L"unused.dot");
    std::vector<Bytes> seeds = {fresh.Serialize()};
    wordhost::NormalTemplate full(L"unused.dot");
    for (const std::wstring& source : ShippedMacros())
      full.Add(wordhost::CodeModuleData::kStandard)->lines = wordhost::SplitLines(source);
    seeds.push_back(full.Serialize());
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    wordhost::NormalTemplate read(L"unused.dot");
    std::wstring error;
    if (!read.Deserialize(data, size, &error)) return;
    const Bytes written = read.Serialize();
    wordhost::NormalTemplate again(L"unused.dot");
    if (!again.Deserialize(written.data(), written.size(), &error) || again.Serialize() != written)
      FaultReporter::Fail("a written template does not read back as itself");
  }
};

// Macro text as bytes of the ANSI code page's first 256 characters: mutations of bytes stay
// characters.
class MacroTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    for (const std::wstring& source : ShippedMacros()) {
      Bytes bytes;
      for (wchar_t c : source) bytes.push_back(static_cast<uint8_t>(c));
      seeds.push_back(std::move(bytes));
    }
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    const std::wstring source(data, data + size);
    wordhost::MacroError error;
    const std::unique_ptr<wordhost::MacroModule> module =
        wordhost::MacroModule::Parse(source, &error);
    if (!module) return;
    for (const std::wstring& name : module->Macros()) module->HasProcedure(name);
    module->HasProcedure(L"AutoOpen");
  }
};

const TargetRegistration kDocument("document",
                                   [] { return std::unique_ptr<Target>(new DocumentTarget); });
const TargetRegistration kTemplate("template",
                                   [] { return std::unique_ptr<Target>(new TemplateTarget); });
const TargetRegistration kMacro("macro", [] { return std::unique_ptr<Target>(new MacroTarget); });
const TargetRegistration kRtf("rtf", [] { return std::unique_ptr<Target>(new RtfTarget); });

}  // namespace

}  // namespace fuzz
