// Reading the content of formatted documents from the Word stand-in: from the benchmark's process,
// against the automation calls the content layout cannot do without, each made as cheaply as a
// call can be; and inside the stand-in's process, where the control reads it, against reading the
// same document's text and runs straight from the stand-in's model (the floor).
//
// The stand-in is started through COM by the first row that needs it (the benchmark's Wine prefix
// has it registered) and quit when the program ends. Each row's document is built through the
// object model: a "page" is ten paragraphs of about 300 characters, each with a bold, an italic
// and a coloured word and an alignment of its own, and every tenth page has a text box.
#include "Benchmark.h"
#include "ChooserDriver.h"
#include "ContentProbe.h"
#include "SignatureFileFixture.h"
#include "TempDir.h"

#include <DocContent.h>
#include <Document.h>
#include <DocumentFile.h>
#include <Layout.h>
#include <marlin/Automation.h>
#include <marlin/RegKey.h>
#include <marlin/ScopedHandle.h>
#include <marlin/Settings.h>

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using marlin::ComPtr;
using marlin::Variant;
using marlin_bench::Benchmark;
using marlin_bench::DoNotOptimize;

constexpr int kParagraphsPerPage = 10;

ComPtr<IDispatch> Object(const marlin::CallResult& result) { return result.value.AsObject(); }

class WordDocuments {
 public:
  WordDocuments() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid = {};
    if (SUCCEEDED(CLSIDFromProgID(L"Word.Application", &clsid)))
      CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, word_.ReceiveVoid());
  }
  ~WordDocuments() {
    document_.Reset();
    range_.Reset();
    if (word_) marlin::Call(word_.Get(), L"Quit", {Variant(false)});
  }

  bool Running() const { return static_cast<bool>(word_); }

  // Makes a document of `pages` pages the active (and only) one.
  void Use(int pages) {
    if (!word_ || pages == pages_) return;
    if (document_) marlin::Call(document_.Get(), L"Close", {Variant(false)});
    document_ = Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Add"));
    pages_ = pages;
    // Without screen updating the stand-in does not lay the document out again after each call.
    ScreenUpdating(false);
    Build(pages);
    ScreenUpdating(true);
    range_ = Object(marlin::Get(document_.Get(), L"Content"));
    marlin::IdOfName(range_.Get(), L"Start", &startId_);
    Measure();
    const std::string path = folder_.File("document.whd");
    marlin::Call(document_.Get(), L"SaveAs", {Variant(std::wstring(path.begin(), path.end()))});
    model_ = wordhost::LoadDocumentFile(std::wstring(path.begin(), path.end()), nullptr);
  }

  // One extraction inside the stand-in's process: the probe macro run through Application.Run.
  // The time the probe measured in there, in seconds; negative when it did not run.
  double ExtractInHost() {
    if (!probeInstalled_) InstallProbe();
    marlin::Call(word_.Get(), L"Run", {Variant(content_probe::kMacro)});
    marlin::RegKey key;
    char text[128] = {};
    if (key.Open(HKEY_CURRENT_USER, content_probe::kKey, KEY_QUERY_VALUE) != ERROR_SUCCESS ||
        !key.ReadText(content_probe::kValue, text, sizeof text))
      return -1.0;
    unsigned long micros = 0, calls = 0;
    long bytes = -1;
    double callMicros = -1.0;
    if (std::sscanf(text, "%lu %lu %ld %lf", &micros, &calls, &bytes, &callMicros) != 4 ||
        bytes < 0)
      return -1.0;
    inHostSeconds_ = micros / 1e6;
    inHostCalls_ = calls;
    inHostCallSeconds_ = callMicros / 1e6;
    return inHostSeconds_;
  }

  // The floor: the document's text and its character-format runs read straight from the
  // stand-in's model, as loaded from the saved file.
  void ReadModel() {
    if (!model_) return;
    ReadStory(model_->mainStory());
    for (size_t i = 0; i < model_->floatingShapes().Count(); ++i)
      ReadStory(model_->floatingShapes().At(i)->textFrame);
  }

  // The whole layout of the document as loaded, as the window makes it again after each edit.
  void LayOut() {
    if (!model_) return;
    const wordhost::Layout layout = wordhost::Layout::Of(*model_);
    DoNotOptimize(&layout);
  }

  // The document of `pages` pages signed with a signing control at its end and saved beside the
  // unsigned one, the host shown, and the opening macro in the normal template. False when the
  // control did not sign.
  bool PrepareSigned(int pages) {
    Use(pages);
    if (!word_ || signedReady_) return signedReady_;
    marlin::SetSettingFlag("FirstTime", false);  // no About box on this user's first control
    constexpr char kPassword[] = "bench-password";
    const std::string file = folder_.File("bench.gly");
    if (marlin_testing::WriteSignatureFile(file, kPassword) != 0) return false;
    marlin::Put(word_.Get(), L"Visible", Variant(true));
    const long end = marlin::Get(range_.Get(), L"End").value.AsLong(1);
    ComPtr<IDispatch> at =
        Object(marlin::Call(document_.Get(), L"Range", {Variant(end - 1), Variant(end - 1)}));
    const Variant missing = Variant::Missing();
    ComPtr<IDispatch> shape;
    {
      control_testing::ChooserDriver driver(control_testing::ChooserPlan::Typing(file, kPassword));
      shape = Object(marlin::Call(Object(marlin::Get(document_.Get(), L"InlineShapes")).Get(),
                                  L"AddOLEObject",
                                  {Variant(L"MARLIN.MarlinCtrl.1"), missing, missing, missing,
                                   missing, missing, missing, Variant::Object(at.Get())}));
      driver.Finish();
    }
    if (!shape || !Verified(shape.Get())) return false;
    const std::string path = folder_.File("signed.whd");
    marlin::Call(document_.Get(), L"SaveAs", {Variant(std::wstring(path.begin(), path.end()))});
    Import("OpeningVerifies.bas", content_probe::kOpeningModule);
    signedReady_ = true;
    return true;
  }

  // Opens the signed document, or the unsigned one, and closes it again; for the signed one,
  // counts whether its control verified as it opened.
  void OpenAndClose(bool signedCopy) {
    const std::string path = folder_.File(signedCopy ? "signed.whd" : "document.whd");
    ComPtr<IDispatch> opened =
        Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Open",
                            {Variant(std::wstring(path.begin(), path.end()))}));
    if (!opened) return;
    if (signedCopy) {
      ComPtr<IDispatch> shapes = Object(marlin::Get(opened.Get(), L"InlineShapes"));
      const long count = marlin::Get(shapes.Get(), L"Count").value.AsLong();
      ComPtr<IDispatch> shape = Object(marlin::Call(shapes.Get(), L"Item", {Variant(count)}));
      ++opens_;
      if (shape && Verified(shape.Get())) ++verifiedOpens_;
    }
    marlin::Call(opened.Get(), L"Close", {Variant(false)});
  }

  std::string OpeningDetail() const {
    if (!signedReady_) return "the document could not be signed: nothing measured";
    char text[120];
    std::snprintf(text, sizeof text, "the control verified on %lu of %lu opens", verifiedOpens_,
                  opens_);
    return text;
  }

  std::string InHostDetail() const {
    if (!word_) return "the Word stand-in could not be started: nothing measured";
    if (inHostSeconds_ < 0) return "the probe did not run in the stand-in";
    char text[300];
    std::snprintf(text, sizeof text,
                  "measured inside the stand-in: %.1f ms, %lu automation calls; %lu characters\n"
                  "  as many Range.Start reads alone, the calls' own cost: %.1f ms",
                  inHostSeconds_ * 1e3, inHostCalls_, characters_, inHostCallSeconds_ * 1e3);
    return text;
  }

  // One extraction into a block of the control's size.
  void Extract(marlin::content::ExtractionStats* stats = nullptr) {
    marlin::GlobalBlock block;
    block.AllocateZeroed(marlin::content::kInitialCapacity);
    LONG length = 0, code = 0;
    const HGLOBAL returned =
        marlin::content::GetDocContentOf(word_.Get(), block.Get(), &length, &code, "", stats);
    if (returned) {
      block.Take();
      block.Reset(returned);
    }
    DoNotOptimize(&length);
  }

  // The calls the layout needs at the least, each a read of Range.Start by a known DISPID, with
  // screen updating off as the extraction has it.
  void MinimalCalls() {
    ScreenUpdating(false);
    for (unsigned long i = 0; i < minimum_; ++i) {
      marlin::CallResult r = marlin::CallById(range_.Get(), startId_, DISPATCH_PROPERTYGET);
      DoNotOptimize(&r);
    }
    ScreenUpdating(true);
  }

  std::string Detail() const {
    if (!word_) return "the Word stand-in could not be started: nothing measured";
    char text[200];
    std::snprintf(text, sizeof text,
                  "automation calls per extraction: %lu, the layout's least: %lu (%.2fx); "
                  "%lu characters, %lu paragraphs, %lu matches",
                  calls_, minimum_, minimum_ ? double(calls_) / double(minimum_) : 0.0, characters_,
                  stats_.paragraphs, stats_.matches);
    return text;
  }

 private:
  // The probe's macro, imported once into the normal template of the stand-in this program runs.
  void InstallProbe() {
    Import("ContentProbe.bas", content_probe::kModule);
    probeInstalled_ = true;
  }

  // A module written as `name` and imported into the normal template.
  void Import(const char* name, const char* module) {
    const std::string path = folder_.File(name);
    std::ofstream(path, std::ios::binary) << module;
    ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
    ComPtr<IDispatch> components =
        Object(marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
    marlin::Call(components.Get(), L"Import", {Variant(std::wstring(path.begin(), path.end()))});
  }

  static bool Verified(IDispatch* shape) {
    ComPtr<IDispatch> control =
        Object(marlin::Get(Object(marlin::Get(shape, L"OLEFormat")).Get(), L"Object"));
    return control && marlin::Get(control.Get(), L"ValidState").value.AsBool();
  }

  static void ReadStory(const wordhost::Story& story) {
    std::wstring text = story.Text(0, story.Length(), false, false);
    DoNotOptimize(&text);
    size_t runs = 0;
    const wordhost::CharFormat* previous = nullptr;
    for (size_t i = 0; i < story.Length(); ++i) {
      const wordhost::CharFormat* format = &story.FormatAt(i);
      if (format != previous && !(previous && *format == *previous)) ++runs;
      previous = format;
    }
    DoNotOptimize(&runs);
  }

  void Build(int pages) {
    std::wstring text;
    std::vector<long> starts;
    for (int p = 0; p < pages * kParagraphsPerPage; ++p) {
      starts.push_back(static_cast<long>(text.size()));
      text += L"Clause " + std::to_wstring(p + 1) +
              L": the parties agree that the signed terms bind both of them, that no change is "
              L"made without the written consent of each, that notices go to the addresses "
              L"above, and that this clause survives the end of the agreement for as long as "
              L"any obligation under it remains to be performed by either party.\r";
    }
    ComPtr<IDispatch> content = Object(marlin::Get(document_.Get(), L"Content"));
    marlin::Call(content.Get(), L"InsertAfter", {Variant(text)});
    ComPtr<IDispatch> paragraphs = Object(marlin::Get(document_.Get(), L"Paragraphs"));
    for (size_t p = 0; p < starts.size(); ++p) {
      const long at = starts[p];
      // "the" at 12 bold, "parties" at 16 italic, "signed" at 36 coloured.
      Format(at + 12, at + 15, L"Bold", 1);
      Format(at + 16, at + 23, L"Italic", 1);
      Format(at + 36, at + 42, L"ColorIndex", static_cast<long>(p % 16) + 1);
      ComPtr<IDispatch> paragraph =
          Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(static_cast<long>(p) + 1)}));
      marlin::Put(paragraph.Get(), L"Alignment", Variant(static_cast<long>(p % 4)));
    }
    ComPtr<IDispatch> shapes = Object(marlin::Get(document_.Get(), L"Shapes"));
    for (int box = 0; box < pages / 10; ++box) {
      ComPtr<IDispatch> shape = Object(marlin::Call(
          shapes.Get(), L"AddTextbox",
          {Variant(1L), Variant(72.0f), Variant(100.0f + box), Variant(200.0f), Variant(50.0f)}));
      ComPtr<IDispatch> frame = Object(marlin::Get(shape.Get(), L"TextFrame"));
      marlin::Put(Object(marlin::Get(frame.Get(), L"TextRange")).Get(), L"Text",
                  Variant(L"Approved by the board."));
    }
  }

  void ScreenUpdating(bool on) { marlin::Put(word_.Get(), L"ScreenUpdating", Variant(on)); }

  void Format(long start, long end, const wchar_t* property, long value) {
    ComPtr<IDispatch> range =
        Object(marlin::Call(document_.Get(), L"Range", {Variant(start), Variant(end)}));
    marlin::Put(Object(marlin::Get(range.Get(), L"Font")).Get(), property, Variant(value));
  }

  // What one extraction of the document reads and calls, and the least calls its bytes need:
  // the 26 searches of each story and one more per match, one read per paragraph, four per
  // floating shape and two per inline shape.
  void Measure() {
    stats_ = {};
    Extract(&stats_);
    calls_ = stats_.automationCalls;
    minimum_ = 26 * stats_.stories + stats_.matches + stats_.paragraphs + 4 * stats_.shapes +
               2 * stats_.inlineShapes;
    characters_ = static_cast<unsigned long>(marlin::Get(range_.Get(), L"End").value.AsLong(0));
  }

  marlin_testing::ScopedTempDir folder_;
  ComPtr<IDispatch> word_;
  ComPtr<IDispatch> document_;
  ComPtr<IDispatch> range_;
  std::unique_ptr<wordhost::Document> model_;
  bool probeInstalled_ = false;
  bool signedReady_ = false;
  unsigned long opens_ = 0, verifiedOpens_ = 0;
  double inHostSeconds_ = -1.0;
  unsigned long inHostCalls_ = 0;
  double inHostCallSeconds_ = -1.0;
  DISPID startId_ = 0;
  int pages_ = 0;
  marlin::content::ExtractionStats stats_;
  unsigned long calls_ = 0, minimum_ = 0, characters_ = 0;
};

WordDocuments& Shared() {
  static WordDocuments documents;
  return documents;
}

// Each cross-process call of the stand-in under Wine takes milliseconds: the 100-page document
// takes tens of seconds per extraction and is timed in 3 rounds.
Benchmark ExtractionRow(const char* name, int pages, int rounds) {
  return Benchmark{name,
                   "the layout's least automation calls, each a Range.Start read by DISPID",
                   [pages] {
                     WordDocuments& w = Shared();
                     w.Use(pages);
                     if (w.Running()) w.Extract();
                   },
                   [pages] {
                     WordDocuments& w = Shared();
                     w.Use(pages);
                     if (w.Running()) w.MinimalCalls();
                   },
                   1,
                   0,
                   [] { return Shared().Detail(); },
                   rounds};
}

// The extraction as the control makes it, inside the stand-in, against the floor. The time is the
// whole Application.Run of the probe's macro (one cross-process call and the macro's run around
// the extraction); the probe's own measure of the extraction is printed under the row.
Benchmark InHostRow(const char* name, int pages, double maxRatio) {
  return Benchmark{name,
                   "the same document's text and format runs read from the stand-in's model",
                   [pages] {
                     WordDocuments& w = Shared();
                     w.Use(pages);
                     if (w.Running()) w.ExtractInHost();
                   },
                   [pages] {
                     WordDocuments& w = Shared();
                     w.Use(pages);
                     w.ReadModel();
                   },
                   1,
                   maxRatio,
                   [] { return Shared().InHostDetail(); },
                   5};
}

const bool registered =
    marlin_bench::Register(
        InHostRow("GetDocContent2 inside the stand-in, 1-page document", 1, 0)) &&
    marlin_bench::Register(
        InHostRow("GetDocContent2 inside the stand-in, 10-page document", 10, 0)) &&
    marlin_bench::Register(
        InHostRow("GetDocContent2 inside the stand-in, 100-page document", 100, 0)) &&
    marlin_bench::Register(ExtractionRow("GetDocContent2 of a 10-page document", 10, 15)) &&
    marlin_bench::Register(ExtractionRow("GetDocContent2 of a 100-page document", 100, 3)) &&
    marlin_bench::Register(
        Benchmark{"Laying out the 100-page document",
                  "the same document's text and format runs read from the stand-in's model",
                  [] {
                    WordDocuments& w = Shared();
                    w.Use(100);
                    w.LayOut();
                  },
                  [] {
                    WordDocuments& w = Shared();
                    w.Use(100);
                    w.ReadModel();
                  },
                  1, 0, nullptr, 5}) &&
    marlin_bench::Register(
        Benchmark{"Opening the signed 100-page document, verified",
                  "opening the same document unsigned (the macro finds no control)",
                  [] {
                    WordDocuments& w = Shared();
                    if (w.PrepareSigned(100)) w.OpenAndClose(true);
                  },
                  [] {
                    WordDocuments& w = Shared();
                    if (w.PrepareSigned(100)) w.OpenAndClose(false);
                  },
                  1, 0, [] { return Shared().OpeningDetail(); }, 5});

}  // namespace
