// Binding CryptoAPI at run time. CTest runs this program three times: normally (Bound.*), with
// crypt32 disabled through Wine's DLL overrides (Unbound.*), and with a crypt32.dll that lacks the
// entry points (MissingEntryPoints.*); see CMakeLists.txt.
#include "CapiTable.h"
#include "CryptoLayer.h"
#include "MarlinTk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace marlintk;

struct NamedOperation {
  const char* name;
  std::function<short()> run;
};

// Every operation of the layer, each with arguments that would otherwise be valid or at least
// reach the binding first.
std::vector<NamedOperation> LayerOperations() {
  static BYTE buffer[64];
  static DWORD length;
  static HCRYPTPROV provider;
  static KeyObject* key;
  static HashObject* hash;
  return {
      {"AcquireProvider", [] { return AcquireProvider(&provider, kBaseProvider, nullptr); }},
      {"ReleaseProvider", [] { return ReleaseProvider(1, kBaseProvider, "Attestix-1-1", true); }},
      {"GenerateKeyPair", [] { return GenerateKeyPair(&key); }},
      {"DerivePasswordKey", [] { return DerivePasswordKey("secret", &key); }},
      {"ImportKeyPair", [] { return ImportKeyPair(buffer, sizeof buffer, &key); }},
      {"ExportKeyPair", [] { return ExportKeyPair(nullptr, nullptr, &length); }},
      {"EncryptBuffer", [] { return EncryptBuffer(nullptr, buffer, &(length = 8), 64); }},
      {"DecryptBuffer", [] { return DecryptBuffer(nullptr, buffer, &(length = 8)); }},
      {"CreateHashObject", [] { return CreateHashObject(kHashSha1, &hash); }},
      {"HashObjectData", [] { return HashObjectData(nullptr, buffer, 1); }},
      {"GetHashObjectValue", [] { return GetHashObjectValue(nullptr, nullptr, &length); }},
      {"CompareDigests", [] { return CompareDigests(buffer, buffer, kHashMd5); }},
  };
}

// Runs with WINEDLLOVERRIDES=crypt32=d: the library cannot be loaded at all.
TEST(Unbound, EveryOperationReportsThatCryptoApiIsMissing) {
  HMODULE crypt32 = LoadLibraryA("crypt32.dll");
  ASSERT_EQ(crypt32, nullptr) << "this test needs crypt32 disabled for the process";

  EXPECT_EQ(CapiBind(), CAPI_E_UNAVAILABLE);
  EXPECT_EQ(InitMarlinTk(), MTK_E_NOTBOUND);
  for (const NamedOperation& op : LayerOperations()) {
    EXPECT_EQ(op.run(), CAPI_E_NOTBOUND) << op.name;
    EXPECT_EQ(g_pCapi, nullptr) << op.name;
  }
  // The classes report the lack as a plain failure.
  VekDigest digest;
  EXPECT_EQ(digest.Create(32), MTK_E_FAILED);
  VekDigId identity;
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(identity.CreateSelfSigned("Jane Doe", now, now), MTK_E_FAILED);
}

TEST(Bound, BindsOnFirstUseAndAgainAfterUnbinding) {
  ASSERT_EQ(g_pCapi, nullptr) << "nothing has bound yet in this process";
  HashObject* hash = nullptr;
  ASSERT_EQ(CreateHashObject(kHashMd5, &hash), CAPI_OK) << "an operation binds by itself";
  ASSERT_NE(g_pCapi, nullptr);
  EXPECT_EQ(g_pCapi->crypt32, GetModuleHandleA("crypt32.dll"));
  EXPECT_EQ(g_pCapi->advapi32, GetModuleHandleA("advapi32.dll"));
  // Every slot after the two module handles holds an entry point.
  const auto* slots = reinterpret_cast<const void* const*>(&g_pCapi->CryptReleaseContext);
  const size_t entryPoints = (sizeof(CapiTable) - 2 * sizeof(HMODULE)) / sizeof(void*);
  EXPECT_EQ(entryPoints, 38u);
  for (size_t i = 0; i < entryPoints; ++i) {
    void (*slot)() = nullptr;
    std::memcpy(&slot, slots + i, sizeof slot);
    EXPECT_NE(slot, nullptr) << "slot " << i + 2;
  }
  DestroyHashObject(hash);

  UninitMarlinTk();
  EXPECT_EQ(g_pCapi, nullptr);
  EXPECT_EQ(InitMarlinTk(), MTK_OK);
  EXPECT_NE(g_pCapi, nullptr);
  EXPECT_EQ(InitMarlinTk(), MTK_OK) << "binding twice is harmless";
  UninitMarlinTk();
  ASSERT_EQ(CreateHashObject(kHashSha1, &hash), CAPI_OK) << "binds again after unbinding";
  DestroyHashObject(hash);
}

// Runs with a crypt32.dll that exports none of the entry points, found through FAKE_CRYPT32_DIR.
TEST(MissingEntryPoints, BindingFailsAndLeavesTheLayerUnbound) {
  const char* dir = std::getenv("FAKE_CRYPT32_DIR");
  ASSERT_NE(dir, nullptr);
  ASSERT_TRUE(SetDllDirectoryA(dir));
  HMODULE crypt32 = LoadLibraryA("crypt32.dll");
  ASSERT_NE(crypt32, nullptr);
  ASSERT_EQ(GetProcAddress(crypt32, "CertCreateCertificateContext"), nullptr)
      << "this test needs the stand-in crypt32.dll";
  FreeLibrary(crypt32);

  EXPECT_EQ(CapiBind(), CAPI_E_FAILED);
  EXPECT_EQ(g_pCapi, nullptr);
  EXPECT_EQ(GetModuleHandleA("crypt32.dll"), nullptr) << "the library was freed again";
  EXPECT_EQ(InitMarlinTk(), MTK_E_NOTBOUND);
  HashObject* hash = nullptr;
  EXPECT_EQ(CreateHashObject(kHashMd5, &hash), CAPI_E_NOTBOUND);
}

}  // namespace
