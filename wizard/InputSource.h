// Capture sources: the wizard's thin wrapper of a signature window and its settings, started in
// the signature input page.
#pragma once

#include <windows.h>

#include <VekComponents.h>
#include <marlin/ComPtr.h>

namespace wizard {

// A source is created, initialised, started once in a page, cleared any number of times and ended
// by a successful TakeImage, after which its owner destroys it.
class InputSource {
 public:
  virtual ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // True when the user draws the signature in the page (the page then offers Clear).
  virtual bool IsInteractive() const = 0;
  // Creates the settings and window components.
  virtual bool Initialize() = 0;
  // Creates the signature window at `rect` in `page`.
  virtual bool Start(HWND page, const RECT& rect);
  // Interactive sources remove what was drawn; the others have nothing to clear.
  virtual bool Clear();

  enum class Taken { kImage, kNothingDrawn, kFailed };
  // Takes the image and ends the window. An image without a single point is not taken: the
  // source goes on recording in a fresh window. When the image cannot be had, the source stays
  // as it was.
  virtual Taken TakeImage(marlin::ComPtr<IVekSigImage>* image);

  bool IsStarted() const { return started_; }

 protected:
  InputSource() = default;
  // Fails with the exclamation beep when the source is already started.
  bool CheckNotStarted() const;
  // Creates the settings component, releasing the one held before.
  HRESULT CreateSettings(const char* progId, REFIID iid, void** edit);
  // Creates the window component, releasing the one held before.
  HRESULT CreateSigWindow(const char* progId);

 private:
  bool started_ = false;
  marlin::ComPtr<IVekSigWindow> window_;
  marlin::ComPtr<IUnknown> settings_;
  HWND page_ = nullptr;
  RECT rect_ = {};
};

// The signature drawn with the mouse.
class MouseSource : public InputSource {
 public:
  MouseSource() = default;
  bool IsInteractive() const override { return true; }
  bool Initialize() override;
};

}  // namespace wizard
