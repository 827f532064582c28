// Test helpers that ask CryptoAPI itself (not the toolkit's bookkeeping) about key containers, and
// small conversions used by the crypto tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace marlin_testing {

extern const char kBaseProviderName[];

// Whether the Base provider has a key container of this name for the current user.
bool ContainerExists(const std::string& name);

// The Base provider's containers whose names start with "Attestix-<this process id>-".
std::set<std::string> OwnContainersOfThisProcess();

// Digests computed with CryptoAPI directly, independently of the toolkit.
std::vector<uint8_t> Md5(const uint8_t* data, size_t length);
std::vector<uint8_t> Sha1(const uint8_t* data, size_t length);

std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const uint8_t* data, size_t length);
inline std::string ToHex(const std::vector<uint8_t>& data) {
  return ToHex(data.data(), data.size());
}

}  // namespace marlin_testing
