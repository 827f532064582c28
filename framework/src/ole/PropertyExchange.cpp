/*
 * Saves the property set's version as a named value or loads it back, taking a version that cannot
 * be read as 0.
 */
#include <marlin/ole/PropertyExchange.h>

namespace marlin::ole {

bool PropertyExchange::ExchangeVersion(DWORD ownVersion) {
  int32_t version = static_cast<int32_t>(ownVersion);
  if (!loading_) {
    version_ = ownVersion;
    return Long(L"_Version", &version, version);
  }
  const bool read = Long(L"_Version", &version, 0);
  version_ = read ? static_cast<DWORD>(version) : 0;
  return read;
}

}  // namespace marlin::ole
