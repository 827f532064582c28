#include "RememberedPassword.h"

#include <marlin/Settings.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace marlin::control {
namespace {

constexpr char kValueName[] = "GLYPassword";
// A protected password of 199 characters takes a few hundred bytes; far more is no such value.
constexpr DWORD kMaxStoredBytes = 64 * 1024;
// Ties the protected value to this use, so that another program's blob of the same user does
// not open as a password here.
constexpr char kEntropy[] = "MARLIN.MarlinCtrl remembered signature file password";

DATA_BLOB EntropyBlob() {
  DATA_BLOB blob;
  blob.cbData = sizeof kEntropy - 1;
  blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
  return blob;
}

BOOL Protect(DATA_BLOB* in, DATA_BLOB* entropy, DATA_BLOB* out) {
  return CryptProtectData(in, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
}

BOOL Unprotect(DATA_BLOB* in, DATA_BLOB* entropy, DATA_BLOB* out) {
  return CryptUnprotectData(in, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
}

// A blob the protection functions allocated: wiped, as it may hold the password, and freed.
class LocalBlob {
 public:
  LocalBlob() = default;
  LocalBlob(const LocalBlob&) = delete;
  LocalBlob& operator=(const LocalBlob&) = delete;
  ~LocalBlob() {
    if (!blob_.pbData) return;
    SecureZeroMemory(blob_.pbData, blob_.cbData);
    LocalFree(blob_.pbData);
  }
  DATA_BLOB* Receive() { return &blob_; }
  const DATA_BLOB& Get() const { return blob_; }

 private:
  DATA_BLOB blob_ = {0, nullptr};
};

}  // namespace

bool RememberedPassword::Recall(char* buffer, size_t capacity) {
  std::vector<uint8_t> stored;
  if (!buffer || !marlin::GetSettingBinary(kValueName, kMaxStoredBytes, &stored) || stored.empty())
    return false;
  DATA_BLOB in;
  in.cbData = static_cast<DWORD>(stored.size());
  in.pbData = stored.data();
  DATA_BLOB entropy = EntropyBlob();
  LocalBlob plain;
  if (!Unprotect(&in, &entropy, plain.Receive())) return false;
  const DATA_BLOB& text = plain.Get();
  // Only what Remember could have written: the characters of a password, without a terminator.
  if (!text.pbData || text.cbData > kMaxLength || text.cbData >= capacity ||
      std::memchr(text.pbData, 0, text.cbData))
    return false;
  std::memcpy(buffer, text.pbData, text.cbData);
  buffer[text.cbData] = '\0';
  return true;
}

bool RememberedPassword::Remember(const char* password) {
  const size_t length = password ? strnlen(password, kMaxLength + 1) : kMaxLength + 1;
  if (length > kMaxLength) {
    Forget();
    return false;
  }
  DATA_BLOB in;
  in.cbData = static_cast<DWORD>(length);
  in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(password));
  DATA_BLOB entropy = EntropyBlob();
  LocalBlob sealed;
  if (!Protect(&in, &entropy, sealed.Receive())) {
    Forget();
    return false;
  }
  return marlin::SetSettingBinary(kValueName, sealed.Get().pbData, sealed.Get().cbData);
}

void RememberedPassword::Forget() { marlin::DeleteSetting(kValueName); }

}  // namespace marlin::control
