/*
 * Shows the active document as pages and turns keys, mouse, menu and scrolling into edits and
 * moves. Messages pass from WindowProc to Handle; typing, the handled keys and macro runs end in
 * Follow, which brings visibility, title, scroll bar, picture and caret up to date. The document
 * is asked of the application anew each time, and the window keeps just its scroll position and a
 * record of what it last showed. Layout positions in points become pixels through Px, and
 * PageOrigin takes off the scroll offset, so pages, caret and shape rectangles share one
 * coordinate system.
 */
#include "DocumentWindow.h"

#include "Application.h"
#include "DocumentObject.h"
#include "HostResources.h"
#include "MacroRunner.h"
#include "MacrosDialog.h"
#include "PageRenderer.h"

#include <Layout.h>
#include <StoryChars.h>

#include <algorithm>

namespace wordhost {
namespace {

constexpr wchar_t kWindowClass[] = L"WordHostDocumentWindow";
constexpr float kScale = 96.0f / 72.0f;  // pixels per point at 100 %
constexpr int kGap = 16;                 // pixels around and between pages
constexpr int kLineScroll = 40;

struct View {
  Document* model = nullptr;
  RangeObject* selection = nullptr;
};

// Both pointers are null without an active document, so callers test them first. They are
// borrowed: each use fetches them again, since the active document can change between messages.
View ActiveView(ApplicationObject& application) {
  View view;
  if (DocumentObject* document = application.ActiveDocument()) {
    view.model = document->Model();
    view.selection = document->Selection();
  }
  return view;
}

// Adding a half before the cast rounds to the nearest pixel for values from zero up: 14.4 points
// are 19.2 pixels and give 19, 612 points give 816.
int Px(float points) { return static_cast<int>(points * kScale + 0.5f); }

}  // namespace

DocumentWindow::DocumentWindow(ApplicationObject& application) : application_(application) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.hbrBackground = nullptr;  // everything is painted
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  RegisterClassExW(&wc);
  // The menu belongs to the window, which destroys it.
  HMENU menu = LoadMenuW(wc.hInstance, MAKEINTRESOURCEW(IDR_MAIN_MENU));
  keys_ = LoadAcceleratorsW(wc.hInstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  // Passing `this` as the last argument is what lets WindowProc find the object: messages already
  // arrive while CreateWindowExW is running, before its result is assigned here.
  window_ =
      CreateWindowExW(0, kWindowClass, L"Word Host", WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                      CW_USEDEFAULT, CW_USEDEFAULT, 900, 700, nullptr, menu, wc.hInstance, this);
}

bool DocumentWindow::TranslateKeys(MSG* message) const {
  // TranslateAcceleratorW sends WM_COMMAND to the window and returns after it was handled. When
  // this gives true the macro dialog has already come and gone, and the loop must not dispatch the
  // message again.
  return window_ && keys_ && TranslateAcceleratorW(window_, keys_, message) != 0;
}

// Tools > Macro > Macros...: the chosen macro runs here, on the window's thread, as in Word.
void DocumentWindow::Command(WORD id) {
  if (id != IDM_MACROS) return;
  const std::optional<MacroEntry> chosen = ChooseMacro(window_, ListMacros(application_));
  if (!chosen) return;
  RunMacro(application_, *chosen);
  // The macro may have changed the text, the selection or the active document, so the window
  // catches up at once.
  Follow();
}

DocumentWindow::~DocumentWindow() {
  // DestroyWindow sends further messages to Handle before it returns. They are answered while the
  // members still exist, and application_ must still be alive too.
  if (window_) DestroyWindow(window_);
}

void DocumentWindow::Follow() {
  if (!window_) return;
  // Only this follow-up shows or hides the window: what it last did is what the window is.
  const bool visible = application_.Visible();
  if (visible != shownVisible_) {
    ShowWindow(window_, visible ? SW_SHOW : SW_HIDE);
    shownVisible_ = visible;
  }
  DocumentObject* document = application_.ActiveDocument();
  // Every client call comes here: the title is made again only when the name it shows changed.
  const bool titleCurrent =
      document ? titledDocument_ && document->Name() == titledName_ : titleSet_ && !titledDocument_;
  if (!titleCurrent) {
    const std::wstring title =
        (document ? document->Name() + L" - " : std::wstring()) + L"Word Host";
    SetWindowTextW(window_, title.c_str());
    // A new window and one that already shows no document both have titledDocument_ false;
    // titleSet_ tells them apart, so the bare title is set once.
    titleSet_ = true;
    titledDocument_ = document != nullptr;
    titledName_ = document ? document->Name() : std::wstring();
  }
  // Visibility and title are followed even with screen updating off. shown_ and shownRevision_
  // stay as they were meanwhile, so the first call after it is turned on again sees the difference
  // and repaints.
  if (!application_.ScreenUpdating()) return;
  const Document* model = document ? document->Model() : nullptr;
  const uint64_t revision = model ? model->revision() : 0;
  if (model != shown_ || revision != shownRevision_) {
    shown_ = model;
    shownRevision_ = revision;
    // Comes first because it may pull scroll_ back when the document got shorter, and the objects,
    // the picture and the caret are all placed by scroll_.
    UpdateScrollBar();
    if (document) document->MoveActiveObjects();
    InvalidateRect(window_, nullptr, FALSE);
  }
  // Runs even when the model and revision are the same, because the caret also depends on the
  // selection.
  PlaceCaret();
}

LRESULT CALLBACK DocumentWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // The first message that carries the object's pointer. It is stored with the window, and window_
  // is set here because Handle uses it before the constructor has it. Messages that come earlier
  // find no pointer and get the default treatment. WM_NCCREATE itself goes on through Handle to
  // DefWindowProcW, whose result lets the creation continue.
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<DocumentWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<DocumentWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, wParam, lParam)
              : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT DocumentWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even when nothing is drawn: they mark the area as painted,
      // without which Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(window_, &ps);
      // With screen updating off the window keeps what it showed.
      if (application_.ScreenUpdating()) {
        RECT client;
        GetClientRect(window_, &client);
        // Drawn off screen first, so the pages do not flicker while typing.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        Paint(memory, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted properly while it is selected into a device context, so the
        // old one goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
      }
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_SIZE:
      UpdateScrollBar();
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO info = {};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      // SIF_ALL also fetches nTrackPos, the full thumb position; the one in wParam has only 16
      // bits. The cases below need not check limits, as Scroll does.
      GetScrollInfo(window_, SB_VERT, &info);
      int to = scroll_;
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          to -= kLineScroll;
          break;
        case SB_LINEDOWN:
          to += kLineScroll;
          break;
        case SB_PAGEUP:
          to -= static_cast<int>(info.nPage);
          break;
        case SB_PAGEDOWN:
          to += static_cast<int>(info.nPage);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          to = info.nTrackPos;
          break;
        default:
          break;
      }
      Scroll(to);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch is a delta of 120, which gives 1 * 3 * 40 = 120 pixels; turning the wheel away
      // from the user is positive and lowers scroll_.
      Scroll(scroll_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3 * kLineScroll);
      return 0;
    case WM_LBUTTONDOWN:
      // A click on the document outside an active object ends that object's activation.
      SetFocus(window_);
      if (DocumentObject* document = application_.ActiveDocument()) document->DeactivateObjects();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_COMMAND:
      Command(LOWORD(wParam));
      return 0;
    case WM_CHAR:
      Type(static_cast<wchar_t>(wParam));
      return 0;
    case WM_KEYDOWN:
      Key(wParam);
      return 0;
    case WM_SETFOCUS:
      // The caret is shared by the thread's windows, so it exists only while this one has the
      // focus. It starts hidden, and PlaceCaret runs before ShowCaret so that it never appears in
      // the corner.
      caret_ = CreateCaret(window_, nullptr, 2, Px(14.4f)) != FALSE;
      caretPlaced_ = false;  // a new caret stands at the window's corner
      PlaceCaret();
      ShowCaret(window_);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      caret_ = false;
      return 0;
    // Returning without DefWindowProcW keeps the window from being destroyed here; the destructor
    // does that.
    case WM_CLOSE:
      // Closing the window ends the host, as closing Word's last window does.
      application_.Quit(nullptr, nullptr, nullptr);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

// Pages count from 1 and stack downward. With pages 1056 pixels high and no scrolling, page 2
// starts at 16 + 1 * (1056 + 16) = 1088. A page is centred, but its left edge stays at least kGap
// from the window's: 816 pixels in a 1000-pixel client start at 92, in a 700-pixel one at 16.
POINT DocumentWindow::PageOrigin(int page) const {
  const View view = ActiveView(application_);
  const PageSetup setup = view.model ? view.model->pageSetup() : PageSetup();
  RECT client;
  GetClientRect(window_, &client);
  const int width = Px(setup.pageWidth);
  const int x = std::max<int>(kGap, (client.right - width) / 2);
  return {x, kGap + (page - 1) * (Px(setup.pageHeight) + kGap) - scroll_};
}

void DocumentWindow::Paint(HDC dc, const RECT& client) {
  HBRUSH desk = CreateSolidBrush(RGB(160, 165, 175));
  // The whole area is filled first: the window class has no background brush, and the off-screen
  // bitmap starts with undefined content.
  FillRect(dc, &client, desk);
  DeleteObject(desk);
  const View view = ActiveView(application_);
  if (!view.model) return;
  const Layout& layout = view.model->CurrentLayout();
  DocumentObject* document = application_.ActiveDocument();
  // The callback lets the document draw an object that is running in place of its stored picture.
  // It holds a plain pointer, which is enough as the renderer lives only for this call; document
  // is not null, since view.model came from it.
  const PageRenderer renderer(*view.model, layout, kScale,
                              [document](const InlineShape& shape, HDC dc, const RECT& box) {
                                return document->DrawRunningObject(shape, dc, box);
                              });
  const SIZE page = renderer.PageSize();
  for (int p = 1; p <= layout.PageCount(); ++p) {
    const POINT origin = PageOrigin(p);
    // Pages wholly above or below the client area are skipped, so a long document costs drawing
    // only for what is in view.
    if (origin.y > client.bottom || origin.y + page.cy < 0) continue;
    // A shadow under the sheet.
    RECT shadow = {origin.x + 4, origin.y + 4, origin.x + page.cx + 4, origin.y + page.cy + 4};
    HBRUSH shade = CreateSolidBrush(RGB(110, 112, 120));
    FillRect(dc, &shadow, shade);
    DeleteObject(shade);
    renderer.DrawPage(dc, p, origin);
  }
}

RECT DocumentWindow::ShapeRect(DocumentObject* document, size_t position) const {
  Document* model = document ? document->Model() : nullptr;
  if (!model) return {0, 0, 0, 0};
  const Layout& layout = model->CurrentLayout();
  const LineBox& line = layout.Lines()[layout.LineOf(position)];
  // The index is capped at the last glyph, so a position past the end still finds one.
  const Glyph& glyph = layout.Glyphs()[std::min(position, layout.Glyphs().size() - 1)];
  const POINT origin = PageOrigin(line.page);
  const int left = origin.x + Px(layout.CaretX(position));
  const int bottom = origin.y + Px(line.top + line.height);
  // The shape stands on the bottom of its line. In a line with top 100 and height 50 points, a
  // glyph 36 points high ends 200 pixels below the page's origin and begins at 200 - 48 = 152.
  // Without a model the result is an empty rectangle.
  return {left, bottom - Px(glyph.height), left + Px(glyph.width), bottom};
}

void DocumentWindow::UpdateScrollBar() {
  const View view = ActiveView(application_);
  int pages = 1;
  PageSetup setup;
  if (view.model) {
    setup = view.model->pageSetup();
    pages = view.model->CurrentLayout().PageCount();
  }
  // There is a gap above the first page and one below each: two pages of 1056 pixels make 16 + 2 *
  // 1072 = 2160. Without a document, one page of the default setup is assumed.
  contentHeight_ = kGap + pages * (Px(setup.pageHeight) + kGap);
  RECT client;
  GetClientRect(window_, &client);
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = contentHeight_;
  info.nPage = static_cast<UINT>(client.bottom);
  // With 2160 pixels of content and a client height of 700, scroll_ ends at 1460. If everything
  // fits, the inner difference is negative, and the outer max, applied last, brings it to 0.
  scroll_ = std::max(0, std::min(scroll_, contentHeight_ - static_cast<int>(client.bottom)));
  info.nPos = scroll_;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

void DocumentWindow::Scroll(int to) {
  RECT client;
  GetClientRect(window_, &client);
  // Relies on contentHeight_ from the last UpdateScrollBar. scroll_ must be final before the
  // objects, the repaint and the caret below, which follow it.
  scroll_ = std::max(0, std::min(to, contentHeight_ - static_cast<int>(client.bottom)));
  SetScrollPos(window_, SB_VERT, scroll_, TRUE);
  if (DocumentObject* document = application_.ActiveDocument()) document->MoveActiveObjects();
  InvalidateRect(window_, nullptr, FALSE);
  PlaceCaret();
}

void DocumentWindow::PlaceCaret() {
  const View view = ActiveView(application_);
  if (!view.model || !view.selection) return;
  const size_t at = view.selection->Position().Start();
  // The revision is part of the place because an edit elsewhere can shift the line while the
  // position stays equal. Comparing comes before the layout is asked for, so an unchanged caret
  // costs little.
  const CaretPlace place{view.model, view.model->revision(), at, scroll_};
  if (!caret_ || (caretPlaced_ && place == caretPlace_)) return;
  caretPlace_ = place;
  caretPlaced_ = true;
  const Layout& layout = view.model->CurrentLayout();
  const LineBox& line = layout.Lines()[layout.LineOf(at)];
  const POINT origin = PageOrigin(line.page);
  SetCaretPos(origin.x + Px(layout.CaretX(at)), origin.y + Px(line.top));
}

void DocumentWindow::Type(wchar_t c) {
  const View view = ActiveView(application_);
  if (!view.model || !view.selection) return;
  Anchor& selection = view.selection->Position();
  Story& story = view.model->mainStory();
  const Span span = selection.range();
  // Backspace removes the selection, or the character before an empty one; at position 0 there is
  // nothing to remove.
  if (c == L'\b') {
    if (!span.Empty()) {
      story.Delete(span.start, span.end);
    } else if (span.start > 0) {
      story.Delete(span.start - 1, span.start);
    }
  } else if (c == L'\r' || c >= L' ') {
    // Replaces the selected text, or inserts when the selection is empty, and leaves an empty
    // selection behind the new character. Control characters other than Backspace and Enter, such
    // as Tab or Escape, end in the branch below and change nothing.
    const Span typed = story.Replace(span.start, span.end, std::wstring(1, c));
    selection.Set({typed.end, typed.end});
  } else {
    return;
  }
  Follow();
}

// Takes the keys that do not type text; Backspace and Enter come to Type as characters. From a
// selection 3 to 7, Left goes to 2 and Right to 8, as each starts from its own end. Positions are
// unsigned, so Left tests for 0 before subtracting, and Right and Delete stop at last, which keeps
// the final mark.
void DocumentWindow::Key(WPARAM key) {
  const View view = ActiveView(application_);
  if (!view.model || !view.selection) return;
  Anchor& selection = view.selection->Position();
  Story& story = view.model->mainStory();
  const Span span = selection.range();
  const size_t last = story.Length() - 1;  // before the final mark
  switch (key) {
    case VK_ESCAPE:
      if (DocumentObject* document = application_.ActiveDocument()) document->DeactivateObjects();
      break;
    case VK_DELETE:
      if (!span.Empty()) {
        story.Delete(span.start, span.end);
      } else if (span.start < last) {
        story.Delete(span.start, span.start + 1);
      }
      break;
    case VK_LEFT:
      selection.Set({span.start > 0 ? span.start - 1 : 0, span.start > 0 ? span.start - 1 : 0});
      break;
    case VK_RIGHT: {
      const size_t to = std::min(span.end + 1, last);
      selection.Set({to, to});
      break;
    }
    case VK_UP:
    case VK_DOWN: {
      const size_t to = view.model->CurrentLayout().MoveByLines(span.start, key == VK_UP ? -1 : 1);
      selection.Set({to, to});
      break;
    }
    default:
      // Nothing changed, so there is nothing to follow.
      return;
  }
  Follow();
}

}  // namespace wordhost
