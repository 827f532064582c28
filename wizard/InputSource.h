// Capture sources: the wizard's thin wrapper of a signature window and its settings, started in
// the signature input page.
#pragma once

#include <windows.h>

#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wizard {

// The capture components may live in-process or in a local server.
constexpr DWORD kComponentContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

// Paths of input files are kept with at most this many characters.
constexpr size_t kPathCharacters = 249;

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
  // Creates the window settings with a black pen of `width` hundredths of a millimetre, the
  // page's top-level window as the frame and the plain mode; null when they cannot be made.
  marlin::ComPtr<IVekWinSettingsEdit> CreateWindowSettings(LONG width);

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

// The signature written with a pen on an input device, through its plug-in.
class TabletSource : public InputSource {
 public:
  // `plugin` is the input-device plug-in's class, as the plug-in manager lists it.
  explicit TabletSource(const CLSID& plugin) : plugin_(plugin) {}
  bool IsInteractive() const override { return true; }
  // Fails when the plug-in cannot be created (no driver, not registered).
  bool Initialize() override;

 private:
  CLSID plugin_;
};

// The signature in a file: a handheld's point file or a scanned bitmap.
class FileSource : public InputSource {
 public:
  enum Type : LONG { kPointFile = 1, kBitmap = 2 };
  // The path is kept with at most 249 characters.
  FileSource(const char* path, Type type);
  bool IsInteractive() const override { return false; }
  // Fails when the file cannot be read into an image.
  bool Initialize() override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  Type type_;
};

// The signature image an intermediate signature file keeps, shown as it is.
class StaticImageSource : public InputSource {
 public:
  // `bytes` are the image's persisted form, `imageClass` the class that reads them.
  StaticImageSource(std::vector<uint8_t> bytes, const CLSID& imageClass)
      : bytes_(std::move(bytes)), imageClass_(imageClass) {}
  bool IsInteractive() const override { return false; }
  // Fails when the image cannot be made from the bytes.
  bool Initialize() override;

 private:
  std::vector<uint8_t> bytes_;
  CLSID imageClass_;
  marlin::ComPtr<IVekSigImage> image_;
};

}  // namespace wizard
