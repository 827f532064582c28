// The signer's name as the signature file and the token keep it.
#pragma once

#include "MarlinTk.h"

#include <cstring>
#include <string>

namespace marlintk {

inline VekResult StoreUserName(std::string* target, const char* name) {
  if (!name) return MTK_E_NULLARG;
  target->assign(name);
  return MTK_OK;
}

inline DWORD UserNameLength(const std::string& name) { return static_cast<DWORD>(name.size() + 1); }

inline VekResult CopyUserName(const std::string& name, char* buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return MTK_E_NULLARG;
  const size_t copied = name.size() < capacity - 1 ? name.size() : capacity - 1;
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  return MTK_OK;
}

}  // namespace marlintk
