// The host's window: the active document shown as pages, with a caret at the selection, typing
// and deleting at it, and scrolling.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace wordhost {

class ApplicationObject;
class Document;
class DocumentObject;

class DocumentWindow {
 public:
  explicit DocumentWindow(ApplicationObject& application);
  ~DocumentWindow();
  DocumentWindow(const DocumentWindow&) = delete;
  DocumentWindow& operator=(const DocumentWindow&) = delete;

  HWND Handle() const { return window_; }
  // The window's keys (Alt+F8) for a message the host's loop took; true when it was one of them.
  bool TranslateKeys(MSG* message) const;
  // Shows or hides the window as the application's Visible says, and repaints it when the
  // document shown changed, unless screen updating is off. Called after every client call: a call
  // that changes nothing costs nothing.
  void Follow();
  // Where the inline shape at `position` of a document lies in the window (client coordinates).
  RECT ShapeRect(DocumentObject* document, size_t position) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client);
  void Command(WORD id);
  void Type(wchar_t c);
  void Key(WPARAM key);
  void Scroll(int to);
  void UpdateScrollBar();
  void PlaceCaret();
  // The top-left corner of a page in client coordinates.
  POINT PageOrigin(int page) const;

  ApplicationObject& application_;
  HWND window_ = nullptr;
  HACCEL keys_ = nullptr;      // a resource of the program: nothing to free
  int scroll_ = 0;             // pixels scrolled down
  int contentHeight_ = 0;      // pixels of all pages and the gaps between them
  bool shownVisible_ = false;  // the window is made without WS_VISIBLE
  // What the title shows: set yet, for a document, and that document's name.
  bool titleSet_ = false;
  bool titledDocument_ = false;
  std::wstring titledName_;
  // The document and its revision the window last followed.
  const Document* shown_ = nullptr;
  uint64_t shownRevision_ = 0;
  // The caret, made while the window has the keyboard focus: known here, as asking the system for
  // the focus after every client call is a round trip to the window server.
  bool caret_ = false;
  // Where the caret was last put: the same place is not set again.
  struct CaretPlace {
    const Document* model = nullptr;
    uint64_t revision = 0;
    size_t at = 0;
    int scroll = 0;
    bool operator==(const CaretPlace& other) const {
      return model == other.model && revision == other.revision && at == other.at &&
             scroll == other.scroll;
    }
  };
  CaretPlace caretPlace_;
  bool caretPlaced_ = false;  // caretPlace_ holds where the caret made last stands
};

}  // namespace wordhost
