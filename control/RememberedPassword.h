// The signature file's password, remembered in the settings when the user asks for it.
//
// Stored as the binary value "GLYPassword", protected with the data protection API for the
// current user: only this user's account opens it again, on this computer or wherever the user's
// protection keys roam. Values it cannot open (another user's, the older cipher form, damaged
// bytes) count as no remembered password.
#pragma once

#include <cstddef>

namespace marlin::control {

class RememberedPassword {
 public:
  RememberedPassword() = delete;

  // The longest password remembered, in characters.
  static constexpr size_t kMaxLength = 199;

  // Copies the remembered password and its terminator into `buffer`. False, with the buffer
  // untouched, when there is none that opens or it does not fit `capacity`.
  static bool Recall(char* buffer, size_t capacity);

  // Remembers `password`. A longer one than kMaxLength is not remembered, and any remembered
  // before is forgotten so that a stale one is never offered: false then, as when the value
  // cannot be protected or written.
  static bool Remember(const char* password);

  static void Forget();
};

}  // namespace marlin::control
