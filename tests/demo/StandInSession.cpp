#include "StandInSession.h"

#include "DemoCalls.h"
#include "GuiDriver.h"
#include "MacrosDialogDriver.h"
#include "TempDir.h"

#include <marlin/Automation.h>
#include <marlin/word/WordCalls.h>

#include <ole2.h>

namespace demo {
namespace {

constexpr wchar_t kControlProgId[] = L"MARLIN.MarlinCtrl.1";

// Prefix, eight digits and terminator take 11 of the 16 characters. E_FAIL comes out as
// "0x80004005".
std::string Hex(HRESULT hr) {
  char text[16];
  wsprintfA(text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

}  // namespace

StandInSession::~StandInSession() {
  // A destructor has no caller to tell, so the reason is dropped. After an explicit Close process_
  // is null and nothing happens here; after an Open that failed later than the launch it is still
  // set.
  std::string ignored;
  if (process_) Close(&ignored);
}

bool StandInSession::Open(const std::string& document, std::string* why) {
  process_ = std::make_unique<marlin_testing::ChildProcess>(
      marlin_testing::ProgramPath{marlin_testing::BuildFolder() + "\\wordhost.exe"},
      "\"" + document + "\"");
  if (!process_->Started()) {
    *why = "wordhost.exe did not start";
    return false;
  }
  window_ = wordhost_testing::HostWindow();
  if (!window_) {
    *why = "the stand-in's window did not show";
    return false;
  }
  // Every run in the same place, so that the pictures line up and the signature line is on view.
  SetWindowPos(window_, HWND_TOP, 0, 0, 900, 740, SWP_SHOWWINDOW);
  SetForegroundWindow(window_);
  // The stand-in enters the running-object table once the document is open.
  HRESULT hr = E_FAIL;
  // At most 100 tries with 100 ms between them, so about ten seconds plus the time the lookups
  // take. The last HRESULT is kept for the message.
  for (int i = 0; i < 100 && FAILED(hr); ++i) {
    hr = marlin::word::FindRunningWord(&word_);
    if (FAILED(hr)) Sleep(100);
  }
  if (FAILED(hr)) {
    *why = "the running stand-in was not found: " + Hex(hr);
    return false;
  }
  document_ = Object(marlin::Get(word_.Get(), L"ActiveDocument"));
  if (!document_) {
    *why = "the stand-in has no active document";
    return false;
  }
  marlin_testing::PumpMessages(300);
  return true;
}

marlin::ComPtr<IDispatch> StandInSession::ControlShape() const {
  marlin::ComPtr<IDispatch> shapes = Object(marlin::Get(document_.Get(), L"InlineShapes"));
  const long count = marlin::Get(shapes.Get(), L"Count").value.AsLong();
  // Automation collections count from 1, so the last index is count itself; a count of 0 skips the
  // loop.
  for (long i = 1; i <= count; ++i) {
    marlin::ComPtr<IDispatch> shape =
        Object(marlin::Call(shapes.Get(), L"Item", {marlin::Variant(i)}));
    marlin::ComPtr<IDispatch> format = Object(marlin::Get(shape.Get(), L"OLEFormat"));
    if (format && marlin::Get(format.Get(), L"ProgID").value.AsText() == kControlProgId)
      return shape;
  }
  return {};
}

bool StandInSession::HasControl() const { return static_cast<bool>(ControlShape()); }

HWND StandInSession::ControlWindow(DWORD timeoutMs) const {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
  // 0x20, or 32 ms. The test stands at the loop's end, so a timeout of 0 still gets one look.
  const DWORD start = GetTickCount();
  do {
    // Looked up afresh on each pass, since the control may be inserted or activated while the
    // messages are pumped.
    if (marlin::ComPtr<IDispatch> shape = ControlShape()) {
      marlin::ComPtr<IDispatch> control =
          Object(marlin::Get(Object(marlin::Get(shape.Get(), L"OLEFormat")).Get(), L"Object"));
      marlin::ComPtr<IOleWindow> ole = control.As<IOleWindow>();
      HWND window = nullptr;
      if (ole && ole->GetWindow(&window) == S_OK && IsWindow(window) && IsWindowVisible(window))
        return window;
    }
    marlin_testing::PumpMessages(100);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

bool StandInSession::Save(std::string* why) const {
  const marlin::CallResult saved = marlin::Call(document_.Get(), L"Save");
  if (saved.Ok()) return true;
  *why = "saving failed: " + Hex(saved.hr);
  return false;
}

bool StandInSession::Close(std::string* why) {
  // The references go first, so that none is still held on objects of a process that is about to
  // end.
  document_.Reset();
  word_.Reset();
  if (!process_) return true;
  if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
  const bool ended = process_->WaitForExit(15000) != marlin_testing::ChildProcess::kStillRunning;
  process_.reset();
  window_ = nullptr;
  if (!ended) *why = "the stand-in did not end when its window was closed";
  return ended;
}

}  // namespace demo
