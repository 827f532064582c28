// The window framework of the signature windows: one window class, and a window object that gets
// its window's messages through virtual handlers.
#pragma once

#include <VekComponents.h>

#include <windows.h>

namespace vek {

// Mouse event kinds and buttons as the handlers receive them.
enum MouseKind { kMouseDown = 0, kMouseUp = 1, kMouseDoubleClick = 2, kMouseMove = 3 };
enum MouseButton { kLeftButton = 1, kMiddleButton = 2, kRightButton = 4 };

class WindowObject {
 public:
  WindowObject() = default;
  WindowObject(const WindowObject&) = delete;
  WindowObject& operator=(const WindowObject&) = delete;
  // Destroys the window if it still exists.
  virtual ~WindowObject();

  virtual BOOL OnNcCreate(CREATESTRUCTA* create);
  virtual BOOL OnCreate(CREATESTRUCTA* create);
  // TRUE would post a quit message.
  virtual BOOL OnDestroy();
  virtual BOOL OnReserved();
  virtual void OnPaint(HDC dc, PAINTSTRUCT* paint);
  virtual void OnMouse(int kind, const LONG point[2], int buttons);
  // TRUE when the message was handled; *result is then what the window procedure returns.
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void OnCommand(int code, WPARAM wParam, LPARAM lParam);

  // Creates the window once (the object has no window yet); true when a window resulted.
  bool Create(HWND parent, const RECT& rect, DWORD style);
  void DestroyWindowNow();
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The class is registered when the first window is created; a failure is not retried.
  static void RegisterClassOnce();

  HWND window_ = nullptr;
};

// A window that shows an image: it paints it with the extent mapped and the aspect ratio kept.
class ImageWindowObject : public WindowObject {
 public:
  ~ImageWindowObject() override;
  void OnPaint(HDC dc, PAINTSTRUCT* paint) override;

  // Takes a reference to `image` (null allowed), releasing the one held before.
  void SetImage(IVekSigImage* image);
  IVekSigImage* Image() const { return image_; }

 private:
  IVekSigImage* image_ = nullptr;
};

}  // namespace vek
