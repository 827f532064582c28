#include "DocumentSigning.h"

#include "SignTexts.h"
#include "WelcomeDialog.h"

#include <marlin/Automation.h>
#include <marlin/ComPtr.h>
#include <marlin/word/WordCalls.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace marlin::signentry {
namespace {

using word::ScreenUpdatingOff;
using word::WordCalls;
namespace kind = word::kind;

// Word's constants for the calls made here.
constexpr long kEmbeddedOleObject = 1;         // InlineShape.Type
constexpr long kVerticalPosition = 6;          // Selection.Information: points from the page's top
constexpr long kSentence = 3;                  // unit of StartOf and EndOf
constexpr long kLine = 5;                      // unit of MoveUp
constexpr long kExtend = 1;                    // StartOf, EndOf, MoveUp extend the selection
constexpr long kCollapseStart = 1;             // Collapse direction
constexpr long kFindContinue = 1;              // Find.Execute wraps to the start
constexpr size_t kFindWrapArgument = 7;        // Wrap is Execute's eighth argument
constexpr size_t kOleObjectRangeArgument = 7;  // Range is AddOLEObject's eighth argument

bool Contains(const std::optional<std::wstring>& text, const wchar_t* part) {
  return text && text->find(part) != std::wstring::npos;
}

// Arguments left to Word's defaults but the one at `index`.
std::vector<Variant> MissingBut(size_t count, size_t index, Variant value) {
  std::vector<Variant> arguments(count, Variant::Missing());
  arguments[index] = std::move(value);
  return arguments;
}

// One run over the active document of a running Word.
class SigningRun {
 public:
  SigningRun(ComPtr<IDispatch> application, ComPtr<IDispatch> document)
      : application_(std::move(application)), document_(std::move(document)) {}

  int Run() {
    {
      ScreenUpdatingOff screen(word_, application_.Get());
      selection_ = word_.Object(application_.Get(), kind::kApplication, L"Selection");
      hyperlinks_ = word_.Object(document_.Get(), kind::kDocument, L"Hyperlinks");
      inlineShapes_ = word_.Object(document_.Get(), kind::kDocument, L"InlineShapes");
      if (!screen.Off() || !selection_ || !hyperlinks_ || !inlineShapes_) return 0;
      if (!ReplaceEarlierControl()) return 0;
      const std::optional<bool> tooLittleRoom = TooLittleRoom();
      if (!tooLittleRoom || !InsertLinkLine()) return 0;
      screen.On();
      if (*tooLittleRoom && !BreakPageBeforeSelection()) return 0;
    }
    ComPtr<IDispatch> shape = InsertControl();
    if (!shape) {
      MessageBoxA(nullptr, kFailureText, kFailureCaption, MB_OK);
      return 0;
    }
    return KeepOnlyIfSigned(shape.Get()) ? 1 : 0;
  }

 private:
  ComPtr<IDispatch> SelectionRange() {
    return word_.Object(selection_.Get(), kind::kSelection, L"Range");
  }

  // Takes out the first earlier control and its link line, leaving the insertion point where the
  // user had it. False when a call fails.
  bool ReplaceEarlierControl() {
    const std::optional<long> count =
        word_.Long(inlineShapes_.Get(), kind::kInlineShapes, L"Count");
    if (!count) return false;
    for (long i = 1; i <= *count; ++i) {
      ComPtr<IDispatch> shape =
          word_.Object(inlineShapes_.Get(), kind::kInlineShapes, L"Item", {Variant(i)});
      if (!shape) return false;
      if (word_.Long(shape.Get(), kind::kInlineShape, L"Type") != kEmbeddedOleObject) continue;
      ComPtr<IDispatch> format = word_.Object(shape.Get(), kind::kInlineShape, L"OLEFormat");
      if (!Contains(word_.Text(format.Get(), kind::kOleFormat, L"ProgID"), kControlProgIdStem))
        continue;
      return ReplaceControl(shape.Get());
    }
    return true;
  }

  bool ReplaceControl(IDispatch* shape) {
    ComPtr<IDispatch> bookmarks = word_.Object(document_.Get(), kind::kDocument, L"Bookmarks");
    ComPtr<IDispatch> range = SelectionRange();
    if (!bookmarks || !range ||
        !word_.Call(bookmarks.Get(), kind::kBookmarks, L"Add",
                    {Variant(kInsertionBookmark), Variant::Object(range.Get())}) ||
        !word_.Call(shape, kind::kInlineShape, L"Delete") || !RemoveLink())
      return false;
    return ReturnToBookmark(bookmarks.Get());
  }

  // Selects the insertion point's bookmark and removes it.
  bool ReturnToBookmark(IDispatch* bookmarks) {
    const std::optional<long> count = word_.Long(bookmarks, kind::kBookmarks, L"Count");
    if (!count) return false;
    for (long i = 1; i <= *count; ++i) {
      ComPtr<IDispatch> bookmark = word_.Object(bookmarks, kind::kBookmarks, L"Item", {Variant(i)});
      if (!bookmark) return false;
      if (word_.Text(bookmark.Get(), kind::kBookmark, L"Name") != std::wstring(kInsertionBookmark))
        continue;
      return word_.Call(bookmark.Get(), kind::kBookmark, L"Select") &&
             word_.Call(bookmark.Get(), kind::kBookmark, L"Delete");
    }
    return true;
  }

  // Removes the viewer link and its line. False when a hyperlink or the Find object cannot be had.
  bool RemoveLink() {
    const std::optional<long> count = word_.Long(hyperlinks_.Get(), kind::kHyperlinks, L"Count");
    if (!count) return false;
    for (long i = 1; i <= *count; ++i) {
      ComPtr<IDispatch> link =
          word_.Object(hyperlinks_.Get(), kind::kHyperlinks, L"Item", {Variant(i)});
      if (!link) return false;
      if (!Contains(word_.Text(link.Get(), kind::kHyperlink, L"Address"), kLinkAddress)) continue;
      // Only the link goes here; its text goes with the line below.
      word_.Call(link.Get(), kind::kHyperlink, L"Delete");
      break;
    }
    ComPtr<IDispatch> find = word_.Object(selection_.Get(), kind::kSelection, L"Find");
    if (!find) return false;
    std::vector<Variant> arguments =
        MissingBut(kFindWrapArgument + 1, kFindWrapArgument, Variant(kFindContinue));
    arguments[0] = Variant(kLinkText);
    const std::optional<long> found =
        word_.CallForLong(find.Get(), kind::kFind, L"Execute", std::move(arguments));
    if (found.value_or(0) == 0) return true;
    // The found text is selected: out with it, then with the line breaks before it.
    word_.Call(selection_.Get(), kind::kSelection, L"Cut");
    word_.Call(selection_.Get(), kind::kSelection, L"MoveUp",
               {Variant(kLine), Variant(2), Variant(kExtend)});
    word_.Call(selection_.Get(), kind::kSelection, L"Cut");
    return true;
  }

  // Whether the control would not fit below the insertion point on its page; nothing when a call
  // fails.
  std::optional<bool> TooLittleRoom() {
    // Information answers a VARIANT of the type each kind of information has.
    const CallResult information =
        marlin::Get(selection_.Get(), L"Information", {Variant(kVerticalPosition)});
    const std::optional<float> position = information.value.ToFloat();
    ComPtr<IDispatch> setup = word_.Object(document_.Get(), kind::kDocument, L"PageSetup");
    const std::optional<float> height = word_.Float(setup.Get(), kind::kPageSetup, L"PageHeight");
    const std::optional<float> bottom = word_.Float(setup.Get(), kind::kPageSetup, L"BottomMargin");
    if (!information.Ok() || !position || !height || !bottom) return std::nullopt;
    const long below = static_cast<long>(*height) - static_cast<long>(*bottom);
    return below < static_cast<long>(std::ceil(*position)) + kControlRoom;
  }

  // The link text as a hyperlink to the viewer in Arial 10, on a line of its own.
  bool InsertLinkLine() {
    ComPtr<IDispatch> range = SelectionRange();
    if (!word_.Put(range.Get(), kind::kRange, L"Text", Variant(kLinkText)) ||
        !word_.Call(selection_.Get(), kind::kSelection, L"EndOf",
                    {Variant(kSentence), Variant(kExtend)}))
      return false;
    range = SelectionRange();
    if (!range || !word_.Call(hyperlinks_.Get(), kind::kHyperlinks, L"Add",
                              {Variant::Object(range.Get()), Variant(kLinkAddress), Variant(L"")}))
      return false;
    if (!word_.Call(selection_.Get(), kind::kSelection, L"StartOf",
                    {Variant(kSentence), Variant(kExtend)}))
      return false;
    range = SelectionRange();
    ComPtr<IDispatch> font = word_.Object(range.Get(), kind::kRange, L"Font");
    const wchar_t lineFeed[] = {L'\n', 0};
    return font && word_.Put(font.Get(), kind::kFont, L"Name", Variant(kLinkFont)) &&
           word_.Put(font.Get(), kind::kFont, L"Size", Variant(kLinkFontSize)) &&
           word_.Call(selection_.Get(), kind::kSelection, L"Collapse", {Variant(kCollapseStart)}) &&
           word_.Call(selection_.Get(), kind::kSelection, L"InsertBefore", {Variant(lineFeed)}) &&
           word_.Call(selection_.Get(), kind::kSelection, L"InsertAfter", {Variant(lineFeed)});
  }

  bool BreakPageBeforeSelection() {
    ComPtr<IDispatch> paragraphs = word_.Object(selection_.Get(), kind::kSelection, L"Paragraphs");
    ComPtr<IDispatch> paragraph =
        word_.Object(paragraphs.Get(), kind::kParagraphs, L"Item", {Variant(1)});
    return paragraph &&
           word_.Put(paragraph.Get(), kind::kParagraph, L"PageBreakBefore", Variant(true));
  }

  // The control at the selection; it signs the document while it is being made. Null when it
  // cannot be inserted.
  ComPtr<IDispatch> InsertControl() {
    ComPtr<IDispatch> range = SelectionRange();
    if (!range) return {};
    std::vector<Variant> arguments = MissingBut(
        kOleObjectRangeArgument + 1, kOleObjectRangeArgument, Variant::Object(range.Get()));
    arguments[0] = Variant(kControlProgId);
    return word_.Object(inlineShapes_.Get(), kind::kInlineShapes, L"AddOLEObject",
                        std::move(arguments));
  }

  // A control whose signing was cancelled or failed goes again, with its link line. False when
  // a call fails.
  bool KeepOnlyIfSigned(IDispatch* shape) {
    ComPtr<IDispatch> format = word_.Object(shape, kind::kInlineShape, L"OLEFormat");
    ComPtr<IDispatch> control = word_.Object(format.Get(), kind::kOleFormat, L"Object");
    const std::optional<long> valid = word_.Long(control.Get(), kind::kControl, L"ValidState");
    if (!valid) return false;
    if (*valid != 0) return true;
    ScreenUpdatingOff screen(word_, application_.Get());
    return word_.Call(shape, kind::kInlineShape, L"Delete") && RemoveLink();
  }

  WordCalls word_;
  ComPtr<IDispatch> application_, document_, selection_, hyperlinks_, inlineShapes_;
};

}  // namespace

int SignActiveDocument() {
  ComPtr<IDispatch> application;
  if (FAILED(word::FindRunningWord(&application))) return 0;
  WordCalls word;
  ComPtr<IDispatch> document =
      word.Object(application.Get(), kind::kApplication, L"ActiveDocument");
  if (!document) return 0;
  if (WelcomeWanted() && !ShowWelcomeDialog()) return 0;
  return SigningRun(std::move(application), std::move(document)).Run();
}

}  // namespace marlin::signentry
