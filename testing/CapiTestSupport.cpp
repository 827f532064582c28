#include "CapiTestSupport.h"

#include <wincrypt.h>

#include <cstdio>

namespace marlin_testing {

const char kBaseProviderName[] = "Microsoft Base Cryptographic Provider v1.0";

bool ContainerExists(const std::string& name) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, name.c_str(), kBaseProviderName, PROV_RSA_FULL, 0))
    return false;
  CryptReleaseContext(provider, 0);
  return true;
}

namespace {

// One pass over the provider's containers, keeping the names that start with `prefix`.
void AddContainersStartingWith(const std::string& prefix, std::set<std::string>* names) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, kBaseProviderName, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT))
    return;
  char name[1024];
  DWORD flags = CRYPT_FIRST;
  for (;;) {
    DWORD length = sizeof name;
    if (!CryptGetProvParam(provider, PP_ENUMCONTAINERS, reinterpret_cast<BYTE*>(name), &length,
                           flags))
      break;
    flags = CRYPT_NEXT;
    const std::string found(name);
    if (found.compare(0, prefix.size(), prefix) == 0) names->insert(found);
  }
  CryptReleaseContext(provider, 0);
}

}  // namespace

std::set<std::string> OwnContainersOfThisProcess() {
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, "Attestix-%lu-", GetCurrentProcessId());
  // The provider enumerates by position while test processes running beside this one add and
  // delete their own containers, so one pass can skip a name. This process's own containers do
  // not change during the call: passes are joined until one finds nothing new.
  std::set<std::string> names;
  for (int pass = 0; pass < 8; ++pass) {
    const size_t before = names.size();
    AddContainersStartingWith(prefix, &names);
    if (pass > 0 && names.size() == before) break;
  }
  return names;
}

namespace {

std::vector<uint8_t> Digest(ALG_ID algorithm, const uint8_t* data, size_t length) {
  std::vector<uint8_t> value;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  if (CryptAcquireContextA(&provider, nullptr, kBaseProviderName, PROV_RSA_FULL,
                           CRYPT_VERIFYCONTEXT)) {
    if (CryptCreateHash(provider, algorithm, 0, 0, &hash)) {
      DWORD size = 20;
      value.resize(size);
      if (!CryptHashData(hash, data, static_cast<DWORD>(length), 0) ||
          !CryptGetHashParam(hash, HP_HASHVAL, value.data(), &size, 0))
        size = 0;
      value.resize(size);
      CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
  }
  return value;
}

}  // namespace

std::vector<uint8_t> Md5(const uint8_t* data, size_t length) {
  return Digest(CALG_MD5, data, length);
}

std::vector<uint8_t> Sha1(const uint8_t* data, size_t length) {
  return Digest(CALG_SHA1, data, length);
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string ToHex(const uint8_t* data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

}  // namespace marlin_testing
