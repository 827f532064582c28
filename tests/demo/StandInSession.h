// One run of the Word stand-in as a user has it: started with a document on its command line,
// its window placed where the demo's pictures expect it, reached through automation the way the
// system's programs reach a running Word, and closed with its close box.
#pragma once

#include "WizardDriver.h"

#include <marlin/ComPtr.h>

#include <windows.h>

#include <memory>
#include <string>

namespace demo {

class StandInSession {
 public:
  StandInSession() = default;
  ~StandInSession();
  StandInSession(const StandInSession&) = delete;
  StandInSession& operator=(const StandInSession&) = delete;

  // Starts wordhost.exe from the build folder with `document`; false, with the reason, when its
  // window or its automation object does not come.
  bool Open(const std::string& document, std::string* why);

  HWND Window() const { return window_; }
  IDispatch* Application() const { return word_.Get(); }
  IDispatch* Document() const { return document_.Get(); }

  // The window of the document's signing control once it has one (the control is active); null
  // when none comes within `timeoutMs`.
  HWND ControlWindow(DWORD timeoutMs) const;
  // Whether the document holds a signing control at all.
  bool HasControl() const;

  bool Save(std::string* why) const;
  // Lets go of the automation objects and closes the window; false when the program does not end.
  bool Close(std::string* why);

 private:
  marlin::ComPtr<IDispatch> ControlShape() const;

  std::unique_ptr<marlin_testing::ChildProcess> process_;
  HWND window_ = nullptr;
  marlin::ComPtr<IDispatch> word_;
  marlin::ComPtr<IDispatch> document_;
};

}  // namespace demo
