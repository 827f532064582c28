// Owned GDI objects.
#pragma once

#include <windows.h>

#include <utility>

namespace marlin {

// A GDI object (bitmap, font, pen, brush) deleted when it goes.
template <typename T>
class ScopedGdiObject {
 public:
  ScopedGdiObject() = default;
  explicit ScopedGdiObject(T object) : object_(object) {}
  ScopedGdiObject(ScopedGdiObject&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)) {}
  ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  ~ScopedGdiObject() { Reset(); }

  T Get() const { return object_; }
  void Reset(T object = nullptr) {
    if (object_) DeleteObject(object_);
    object_ = object;
  }

 private:
  T object_ = nullptr;
};

using ScopedBitmap = ScopedGdiObject<HBITMAP>;
using ScopedFont = ScopedGdiObject<HFONT>;
using ScopedPen = ScopedGdiObject<HPEN>;
using ScopedBrush = ScopedGdiObject<HBRUSH>;

// An old-style metafile, deleted with DeleteMetaFile when it goes.
class ScopedMetafile {
 public:
  ScopedMetafile() = default;
  explicit ScopedMetafile(HMETAFILE metafile) : metafile_(metafile) {}
  ScopedMetafile(ScopedMetafile&& other) noexcept
      : metafile_(std::exchange(other.metafile_, nullptr)) {}
  ScopedMetafile& operator=(ScopedMetafile&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.metafile_, nullptr));
    return *this;
  }
  ScopedMetafile(const ScopedMetafile&) = delete;
  ScopedMetafile& operator=(const ScopedMetafile&) = delete;
  ~ScopedMetafile() { Reset(); }

  HMETAFILE Get() const { return metafile_; }
  explicit operator bool() const { return metafile_ != nullptr; }
  // Gives the metafile up to the caller, who deletes it.
  HMETAFILE Take() { return std::exchange(metafile_, nullptr); }
  void Reset(HMETAFILE metafile = nullptr) {
    if (metafile_) DeleteMetaFile(metafile_);
    metafile_ = metafile;
  }

 private:
  HMETAFILE metafile_ = nullptr;
};

// A window's device context (the screen's for a null window), released when it goes.
class ScopedWindowDc {
 public:
  explicit ScopedWindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedWindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  ScopedWindowDc(const ScopedWindowDc&) = delete;
  ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// A memory device context compatible with another (the screen's for null), deleted when it goes.
class ScopedMemoryDc {
 public:
  explicit ScopedMemoryDc(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
  ~ScopedMemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  ScopedMemoryDc(const ScopedMemoryDc&) = delete;
  ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

// A device context's state, saved for one scope (SaveDC) and restored at its end (RestoreDC of
// that very state).
class SavedDcState {
 public:
  SavedDcState() = default;
  explicit SavedDcState(HDC dc) : dc_(dc), id_(dc ? SaveDC(dc) : 0) {}
  SavedDcState(SavedDcState&& other) noexcept
      : dc_(std::exchange(other.dc_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  SavedDcState& operator=(SavedDcState&& other) noexcept {
    if (this != &other) {
      Restore();
      dc_ = std::exchange(other.dc_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SavedDcState(const SavedDcState&) = delete;
  SavedDcState& operator=(const SavedDcState&) = delete;
  ~SavedDcState() { Restore(); }

  bool Saved() const { return id_ != 0; }
  void Restore() {
    if (id_ != 0) RestoreDC(dc_, id_);
    dc_ = nullptr;
    id_ = 0;
  }

 private:
  HDC dc_ = nullptr;
  int id_ = 0;
};

// A GDI object selected into a device context until Deselect or the end of the scope.
class ScopedSelection {
 public:
  ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {
    if (previous_ == HGDI_ERROR) previous_ = nullptr;
  }
  ~ScopedSelection() { Deselect(); }
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;

  bool Selected() const { return previous_ != nullptr; }
  void Deselect() {
    if (previous_) SelectObject(dc_, previous_);
    previous_ = nullptr;
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace marlin
