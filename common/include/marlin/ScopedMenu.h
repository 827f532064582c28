// An owned menu, destroyed with DestroyMenu when it goes (with its submenus).
#pragma once

#include <windows.h>

#include <utility>

namespace marlin {

class ScopedMenu {
 public:
  ScopedMenu() = default;
  explicit ScopedMenu(HMENU menu) : menu_(menu) {}
  ScopedMenu(ScopedMenu&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}
  ScopedMenu& operator=(ScopedMenu&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.menu_, nullptr));
    return *this;
  }
  ScopedMenu(const ScopedMenu&) = delete;
  ScopedMenu& operator=(const ScopedMenu&) = delete;
  ~ScopedMenu() { Reset(); }

  HMENU Get() const { return menu_; }
  explicit operator bool() const { return menu_ != nullptr; }
  void Reset(HMENU menu = nullptr) {
    if (menu_) DestroyMenu(menu_);
    menu_ = menu;
  }

 private:
  HMENU menu_ = nullptr;
};

}  // namespace marlin
