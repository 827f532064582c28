// The cryptographic service layer against the real CryptoAPI (Base provider): containers, keys,
// the password key, symmetric encryption, hash states and the layer's result codes.
#include "CapiTestSupport.h"
#include "CryptoLayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace marlintk;
using marlin_testing::ContainerExists;
using marlin_testing::FromHex;
using marlin_testing::OwnContainersOfThisProcess;
using marlin_testing::ToHex;
using Bytes = std::vector<uint8_t>;

// Every test ends with no more of the layer's containers than it started with.
class CryptoLayer : public ::testing::Test {
 protected:
  // A set of names, not a count, is kept, so a container swapped for another shows up too.
  void SetUp() override { before_ = OwnContainersOfThisProcess(); }
  // Runs after the test body has returned, when the KeyObjectPtr and HashObjectPtr locals have
  // already destroyed their records.
  void TearDown() override {
    EXPECT_EQ(OwnContainersOfThisProcess(), before_) << "leaked containers";
  }

  // The name the layer will give its next container (the counter is process-wide).
  static std::string PeekNextContainerName() {
    // Asking for the current name uses it up. If it ends in -7, the result ends in -8, and it
    // holds only until something else takes a name, so call this right before the operation under
    // test.
    const std::string current = NewContainerName();
    // The process id is also set off by a dash, so the counter is found from the last one.
    const size_t dash = current.rfind('-');
    const int next = std::stoi(current.substr(dash + 1)) + 1;
    return current.substr(0, dash + 1) + std::to_string(next);
  }

 private:
  std::set<std::string> before_;
};

// Returns an owning pointer. Google Test's ASSERT macros need a void function, so a failure is
// only recorded here and the test carries on with whatever pointer came back.
KeyObjectPtr PasswordKey(const char* password) {
  KeyObject* key = nullptr;
  EXPECT_EQ(DerivePasswordKey(password, &key), CAPI_OK);
  return KeyObjectPtr(key);
}

TEST_F(CryptoLayer, ContainerNamesCountUpPerProcess) {
  const std::string first = NewContainerName();
  const std::string second = NewContainerName();
  char expected[64];
  // The counter depends on which tests ran earlier in the process, so the expected names are built
  // from the first number and not from a fixed one.
  const int n = std::stoi(first.substr(first.rfind('-') + 1));
  std::snprintf(expected, sizeof expected, "Attestix-%lu-%d", GetCurrentProcessId(), n);
  EXPECT_EQ(first, expected);
  std::snprintf(expected, sizeof expected, "Attestix-%lu-%d", GetCurrentProcessId(), n + 1);
  EXPECT_EQ(second, expected);
}

TEST_F(CryptoLayer, HashRecordsLiveInTheirOwnContainersUntilDestroyed) {
  const std::string firstName = PeekNextContainerName();
  HashObject* first = nullptr;
  HashObject* second = nullptr;
  ASSERT_EQ(CreateHashObject(kHashMd5, &first), CAPI_OK);
  ASSERT_EQ(CreateHashObject(kHashSha1, &second), CAPI_OK);
  EXPECT_EQ(first->container, firstName);
  const int n = std::stoi(firstName.substr(firstName.rfind('-') + 1));
  // The second record's number is exactly one higher, so creating a hash record takes a single
  // name.
  EXPECT_EQ(second->container,
            firstName.substr(0, firstName.rfind('-') + 1) + std::to_string(n + 1));
  // The state combines two things in one value: the algorithm class and the stage the hash has
  // reached.
  EXPECT_EQ(first->state, kHashMd5 | kHashCreated);
  const std::string secondName = second->container;
  EXPECT_TRUE(ContainerExists(firstName));
  EXPECT_TRUE(ContainerExists(secondName));
  // Without this, a listing that came back empty each time would let the fixture's leak check pass
  // unnoticed.
  EXPECT_EQ(OwnContainersOfThisProcess().count(secondName), 1u) << "the leak check sees containers";

  DestroyHashObject(first);
  DestroyHashObject(second);
  EXPECT_FALSE(ContainerExists(firstName));
  EXPECT_FALSE(ContainerExists(secondName));
}

TEST_F(CryptoLayer, KeyPairContainerIsDeletedWithItsRecord) {
  KeyObject* key = nullptr;
  ASSERT_EQ(GenerateKeyPair(&key), CAPI_OK);
  EXPECT_EQ(key->kind, kKeySignature);
  // Copied because the record, and its string with it, is gone after DestroyKeyObject.
  const std::string container = key->container;
  EXPECT_EQ(container.rfind("Attestix-", 0), 0u);
  EXPECT_TRUE(ContainerExists(container));
  DestroyKeyObject(key);
  EXPECT_FALSE(ContainerExists(container));
}

TEST_F(CryptoLayer, OnlyTheLayersOwnContainersAreDeleted) {
  const std::string other = "Other-1";
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireProvider(&provider, kBaseProvider, other.c_str()), CAPI_OK);
  // Deletion is requested and the call succeeds, yet the container stays: its name does not begin
  // with the layer's "Attestix-".
  EXPECT_EQ(ReleaseProvider(provider, kBaseProvider, other.c_str(), true), CAPI_OK);
  EXPECT_TRUE(ContainerExists(other));
  // Clean up by hand: the layer never deletes it.
  HCRYPTPROV unused = 0;
  // With CRYPT_DELETEKEYSET no usable handle comes back, so `unused` is not released.
  CryptAcquireContextA(&unused, other.c_str(), kBaseProvider, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
  EXPECT_FALSE(ContainerExists(other));
}

TEST_F(CryptoLayer, UnknownProviderNames) {
  HCRYPTPROV provider = 0;
  EXPECT_EQ(AcquireProvider(&provider, "Microsoft Strong Cryptographic Provider", nullptr),
            CAPI_E_UNAVAILABLE);
  // A missing provider name gets the same answer as an unknown one; there is no default to fall
  // back on.
  EXPECT_EQ(AcquireProvider(&provider, nullptr, nullptr), CAPI_E_UNAVAILABLE);
  ASSERT_EQ(AcquireProvider(&provider, kBaseProvider, nullptr), CAPI_OK);
  // Even with a valid handle, an unknown provider name is refused.
  EXPECT_EQ(ReleaseProvider(provider, "No Such Provider", "Attestix-x", true), CAPI_E_UNAVAILABLE);
}

// Files written by one implementation are read by another: the password key must be the Base
// provider's RC2 key derived from the MD5 of the password, with its default mode and padding.
TEST_F(CryptoLayer, PasswordKeyKnownAnswer) {
  KeyObjectPtr key = PasswordKey("secret");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->kind, kKeyPassword);
  // The password key is derived again whenever it is needed, so it has no named container to clean
  // up.
  EXPECT_TRUE(key->container.empty());
  Bytes buffer(24, 0);
  std::memcpy(buffer.data(), "hello world 12345", 17);
  // 17 bytes are padded to the next multiple of 8, so the ciphertext fills all 24 bytes of the
  // buffer.
  DWORD length = 17;
  ASSERT_EQ(EncryptBuffer(key.get(), buffer.data(), &length, 24), CAPI_OK);
  EXPECT_EQ(length, 24u);
  // Pins the exact bytes. A change of hash, key length, mode or padding would still pass a round
  // trip within one build, but would show here.
  EXPECT_EQ(ToHex(buffer), "e3f8798f27a58bfbe060d2b2e27f5815d093519f5e4d633a");
}

TEST_F(CryptoLayer, SamePasswordKeysDecryptEachOther) {
  for (const char* password : {"secret", ""}) {
    KeyObjectPtr writer = PasswordKey(password);
    // A second key derived on its own, so success depends on the derivation being repeatable and
    // not on sharing a key object.
    KeyObjectPtr reader = PasswordKey(password);
    ASSERT_TRUE(writer && reader) << password;
    Bytes buffer(40, 0);
    const char plain[] = "the quick brown fox jumps";
    std::memcpy(buffer.data(), plain, sizeof plain - 1);
    // The terminator is left out: 25 bytes of text, which padding brings to 32. Decryption must
    // set the length back to 25 for the comparison below to hold.
    DWORD length = sizeof plain - 1;
    ASSERT_EQ(EncryptBuffer(writer.get(), buffer.data(), &length, 40), CAPI_OK);
    EXPECT_EQ(length, 32u);
    ASSERT_EQ(DecryptBuffer(reader.get(), buffer.data(), &length), CAPI_OK);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), plain) << password;
  }
}

TEST_F(CryptoLayer, WrongPasswordShowsAsBadData) {
  KeyObjectPtr right = PasswordKey("secret");
  // Differs only in the case of the last letter. A wrong key is noticed through the padding of the
  // decrypted data, not by a check of the password itself, so the input is fixed to keep the
  // outcome the same on each run.
  KeyObjectPtr wrong = PasswordKey("secreT");
  Bytes buffer(24, 0);
  std::memcpy(buffer.data(), "hello world 12345", 17);
  DWORD length = 17;
  ASSERT_EQ(EncryptBuffer(right.get(), buffer.data(), &length, 24), CAPI_OK);
  EXPECT_EQ(DecryptBuffer(wrong.get(), buffer.data(), &length), CAPI_E_BADDATA);
}

// Memory that ends where a no-access page begins: a read or write past the end faults.
class BufferAgainstNoAccessPage {
 public:
  // Commits two pages and closes the second. With 4096-byte pages and a size of 17, data() is base
  // + 4079, so its last byte is the last one accessible. A size above one page, or a failed call,
  // leaves data() null, which users must check.
  explicit BufferAgainstNoAccessPage(size_t size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<BYTE*>(
        VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ && size <= page_ && VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old))
      data_ = base_ + page_ - size;
  }
  ~BufferAgainstNoAccessPage() {
    // MEM_RELEASE requires a size of 0 and gives back both pages together.
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  // A copy would release the same memory twice.
  BufferAgainstNoAccessPage(const BufferAgainstNoAccessPage&) = delete;
  BufferAgainstNoAccessPage& operator=(const BufferAgainstNoAccessPage&) = delete;
  BYTE* data() const { return data_; }

 private:
  size_t page_ = 0;
  BYTE* base_ = nullptr;
  BYTE* data_ = nullptr;
};

// The provider decrypts whole blocks in place: a partial last block would be read and written
// past the buffer's end. Such lengths are refused before it sees them.
TEST_F(CryptoLayer, DecryptRefusesPartialBlocks) {
  KeyObjectPtr key = PasswordKey("secret");
  ASSERT_TRUE(key);
  // Covers each possible remainder, sizes 17 to 23, with the buffer ending right at the closed
  // page.
  for (DWORD extra = 1; extra < 8; ++extra) {
    const DWORD size = 16 + extra;
    BufferAgainstNoAccessPage buffer(size);
    ASSERT_NE(buffer.data(), nullptr);
    std::memset(buffer.data(), 0x5A, size);
    DWORD length = size;
    EXPECT_EQ(DecryptBuffer(key.get(), buffer.data(), &length), CAPI_E_BADDATA) << size;
    // A refused call must leave both the length and the bytes as they were.
    EXPECT_EQ(length, size);
    EXPECT_EQ(buffer.data()[size - 1], 0x5A) << "nothing was decrypted";
  }
  // Whole blocks at the very end of the memory decrypt as before.
  BufferAgainstNoAccessPage whole(24);
  ASSERT_NE(whole.data(), nullptr);
  std::memcpy(whole.data(), "hello world 12345", 17);
  DWORD length = 17;
  // Here the padded result exactly fills the 24 bytes, so a write of even one byte more would
  // fault.
  ASSERT_EQ(EncryptBuffer(key.get(), whole.data(), &length, 24), CAPI_OK);
  ASSERT_EQ(length, 24u);
  ASSERT_EQ(DecryptBuffer(key.get(), whole.data(), &length), CAPI_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.data()), length), "hello world 12345");
}

// `length` is the plaintext size, `capacity` the room the caller claims, and `expected` the result
// code.
struct CapacityCase {
  DWORD length;
  DWORD capacity;
  short expected;
};

// Not derived from CryptoLayer, so these cases run without the container leak check.
class EncryptCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(EncryptCapacity, NeedsTheLengthRoundedDownPlusOneBlock) {
  const CapacityCase& c = GetParam();
  KeyObjectPtr key = PasswordKey("secret");
  // Always 64 bytes, more than any capacity passed in, so a write beyond the claimed room would
  // land in memory the test can inspect.
  Bytes buffer(64, 0x41);
  DWORD length = c.length;
  EXPECT_EQ(EncryptBuffer(key.get(), buffer.data(), &length, c.capacity), c.expected);
  if (c.expected != CAPI_OK) {
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(buffer, Bytes(64, 0x41)) << "nothing encrypted";
  } else {
    // Padding always adds between 1 and 8 bytes, so a length that is already a multiple of 8 grows
    // by a whole block: 16 becomes 24, as do 17 and 23, and 0 becomes 8.
    EXPECT_EQ(length, (c.length & ~7u) + 8);
  }
}

// Lengths 0, 16 and 17 are tried with just enough room and with one byte less. 23 is the longest
// input that still fits in 24.
INSTANTIATE_TEST_SUITE_P(
    Lengths, EncryptCapacity,
    ::testing::Values(CapacityCase{16, 24, CAPI_OK}, CapacityCase{16, 23, CAPI_E_BUFFERTOOSMALL},
                      CapacityCase{17, 24, CAPI_OK}, CapacityCase{17, 23, CAPI_E_BUFFERTOOSMALL},
                      CapacityCase{0, 8, CAPI_OK}, CapacityCase{0, 7, CAPI_E_BUFFERTOOSMALL},
                      CapacityCase{23, 24, CAPI_OK}));

TEST_F(CryptoLayer, EncryptionArgumentChecks) {
  KeyObjectPtr key = PasswordKey("secret");
  BYTE buffer[16] = {};
  DWORD length = 8;
  EXPECT_EQ(EncryptBuffer(nullptr, buffer, &length, 16), CAPI_E_NORECORD);
  EXPECT_EQ(EncryptBuffer(key.get(), buffer, nullptr, 16), CAPI_E_NOARG);
  EXPECT_EQ(DecryptBuffer(nullptr, buffer, &length), CAPI_E_NORECORD);
  EXPECT_EQ(DecryptBuffer(key.get(), nullptr, &length), CAPI_E_NOARG);
  EXPECT_EQ(DecryptBuffer(key.get(), buffer, nullptr), CAPI_E_NOARG);
  // Zero is refused for decryption though encryption accepts it, since even an empty plaintext
  // encrypts to one full block.
  length = 0;
  EXPECT_EQ(DecryptBuffer(key.get(), buffer, &length), CAPI_E_NOARG);
}

TEST_F(CryptoLayer, HashStatesAndValues) {
  struct Case {
    DWORD algorithmClass;
    const char* abcDigest;
  };
  // The digests are the well-known published values for "abc".
  for (const Case& c : {Case{kHashMd5, "900150983cd24fb0d6963f7d28e17f72"},
                        Case{kHashSha1, "a9993e364706816aba3e25717850c26c9cd0d89d"}}) {
    HashObject* raw = nullptr;
    ASSERT_EQ(CreateHashObject(c.algorithmClass, &raw), CAPI_OK);
    HashObjectPtr hash(raw);
    DWORD length = 0;
    // A new hash has no value yet: data must be added before the value can be read.
    EXPECT_EQ(GetHashObjectValue(hash.get(), nullptr, &length), CAPI_E_HASHSTATE);
    EXPECT_EQ(HashObjectData(hash.get(), reinterpret_cast<const BYTE*>("abc"), 0), CAPI_E_NOARG);
    EXPECT_EQ(HashObjectData(hash.get(), nullptr, 3), CAPI_E_NOARG);
    // The low four bits hold the stage. The refused calls above must not have moved it on.
    EXPECT_EQ(hash->state & 0x0F, kHashCreated);

    // Feeding "a" and then "bc" must give the digest of "abc", which shows that data accumulates
    // over calls.
    ASSERT_EQ(HashObjectData(hash.get(), reinterpret_cast<const BYTE*>("a"), 1), CAPI_OK);
    ASSERT_EQ(HashObjectData(hash.get(), reinterpret_cast<const BYTE*>("bc"), 2), CAPI_OK);
    EXPECT_EQ(hash->state, c.algorithmClass | kHashHashed);
    // A null buffer asks only for the size, 16 bytes for MD5 and 20 for SHA-1, and leaves the
    // value to be read by the next call.
    ASSERT_EQ(GetHashObjectValue(hash.get(), nullptr, &length), CAPI_OK);
    Bytes value(length);
    ASSERT_EQ(GetHashObjectValue(hash.get(), value.data(), &length), CAPI_OK);
    EXPECT_EQ(ToHex(value), c.abcDigest);
  }
}

TEST_F(CryptoLayer, HashArgumentAndStateChecks) {
  DWORD length = 0;
  EXPECT_EQ(HashObjectData(nullptr, reinterpret_cast<const BYTE*>("a"), 1), CAPI_E_NORECORD);
  EXPECT_EQ(GetHashObjectValue(nullptr, nullptr, &length), CAPI_E_NORECORD);
  EXPECT_EQ(CreateHashObject(kHashMd5, nullptr), CAPI_E_NOARG);

  HashObject* raw = nullptr;
  ASSERT_EQ(CreateHashObject(kHashMd5, &raw), CAPI_OK);
  HashObjectPtr hash(raw);
  EXPECT_EQ(GetHashObjectValue(hash.get(), nullptr, nullptr), CAPI_E_NOARG);
  hash->state = kHashMd5 | 3;  // a record in no valid state
  EXPECT_EQ(HashObjectData(hash.get(), reinterpret_cast<const BYTE*>("a"), 1), CAPI_E_HASHSTATE);
  EXPECT_EQ(GetHashObjectValue(hash.get(), nullptr, &length), CAPI_E_HASHSTATE);
}

TEST_F(CryptoLayer, UnsupportedHashClassLeavesNoContainer) {
  const std::string name = PeekNextContainerName();
  // A marker that is never dereferenced. A null start could not show whether the call left the
  // pointer alone or cleared it.
  HashObject* hash = reinterpret_cast<HashObject*>(1);
  EXPECT_EQ(CreateHashObject(0x30, &hash), CAPI_E_ALGORITHM);
  EXPECT_EQ(hash, reinterpret_cast<HashObject*>(1)) << "no record handed out";
  // Relies on the name peeked before the call, the one the layer would have used for this record.
  EXPECT_FALSE(ContainerExists(name));
}

TEST_F(CryptoLayer, ExportAndImportKeyPairs) {
  KeyObject* raw = nullptr;
  ASSERT_EQ(GenerateKeyPair(&raw), CAPI_OK);
  KeyObjectPtr key(raw);

  DWORD size = 0;
  ASSERT_EQ(ExportKeyPair(key.get(), nullptr, &size), CAPI_OK);
  // The blob has an 8-byte header and a 12-byte RSA header, then the modulus and private exponent
  // at 128 bytes each and five values of 64: 20 + 576 = 596 bytes.
  EXPECT_EQ(size, 20u + 9 * 1024 / 16) << "a 1024-bit PRIVATEKEYBLOB";
  Bytes blob(size);
  // One byte short must fail without changing the length, so here the caller does not learn the
  // needed size from it.
  DWORD length = size - 1;
  EXPECT_EQ(ExportKeyPair(key.get(), blob.data(), &length), CAPI_E_BUFFERTOOSMALL);
  EXPECT_EQ(length, size - 1);
  length = size;
  ASSERT_EQ(ExportKeyPair(key.get(), blob.data(), &length), CAPI_OK);
  EXPECT_EQ(length, size);
  EXPECT_EQ(blob[0], PRIVATEKEYBLOB);
  EXPECT_EQ(std::memcmp(&blob[8], "RSA2", 4), 0);

  KeyObject* imported = nullptr;
  ASSERT_EQ(ImportKeyPair(blob.data(), size, &imported), CAPI_OK);
  KeyObjectPtr copy(imported);
  EXPECT_EQ(copy->kind, kKeySignature);
  // The import creates a container of its own, so destroying one record does not take the other's
  // key away.
  EXPECT_NE(copy->container, key->container);
  Bytes again(size);
  length = size;
  ASSERT_EQ(ExportKeyPair(copy.get(), again.data(), &length), CAPI_OK);
  // Identical blobs show that the whole key pair survived, private parts included.
  EXPECT_EQ(again, blob);

  EXPECT_EQ(ExportKeyPair(nullptr, nullptr, &size), CAPI_E_NOARG);
  EXPECT_EQ(ExportKeyPair(key.get(), nullptr, nullptr), CAPI_E_NOARG);
  KeyObjectPtr password = PasswordKey("secret");
  // A password key is a symmetric key, so there is no pair to export.
  EXPECT_EQ(ExportKeyPair(password.get(), nullptr, &size), CAPI_E_NORECORD);
}

TEST_F(CryptoLayer, ImportRefusesBlobsThatDoNotHoldTheirKey) {
  KeyObject* raw = nullptr;
  ASSERT_EQ(GenerateKeyPair(&raw), CAPI_OK);
  KeyObjectPtr key(raw);
  DWORD size = 0;
  ASSERT_EQ(ExportKeyPair(key.get(), nullptr, &size), CAPI_OK);
  Bytes blob(size);
  ASSERT_EQ(ExportKeyPair(key.get(), blob.data(), &size), CAPI_OK);

  KeyObject* imported = nullptr;
  EXPECT_EQ(ImportKeyPair(nullptr, size, &imported), CAPI_E_NOARG);
  EXPECT_EQ(ImportKeyPair(blob.data(), 0, &imported), CAPI_E_NOARG);
  EXPECT_EQ(ImportKeyPair(blob.data(), size, nullptr), CAPI_E_NOARG);
  // The last byte is cut off, so the size no longer matches what the header announces.
  EXPECT_EQ(ImportKeyPair(blob.data(), size - 1, &imported), CAPI_E_FAILED);
  Bytes bigger = blob;
  // Byte 13 is the second byte of the little-endian bit length at offset 12: 0x0400 becomes
  // 0x0800. Such a key would need 20 + 1152 = 1172 bytes, but the blob has 596.
  bigger[13] = 0x08;  // bit length 2048 in a blob that holds 1024 bits
  EXPECT_EQ(ImportKeyPair(bigger.data(), size, &imported), CAPI_E_FAILED);
  Bytes notPrivate = blob;
  notPrivate[0] = PUBLICKEYBLOB;
  EXPECT_EQ(ImportKeyPair(notPrivate.data(), size, &imported), CAPI_E_FAILED);
  // None of the refused imports may hand out a record, which would also leave a container behind.
  EXPECT_EQ(imported, nullptr);
}

TEST_F(CryptoLayer, CompareDigests) {
  // 21 bytes, one more than the longer digest, so both classes can be compared on the same data.
  const Bytes a = FromHex("000102030405060708090a0b0c0d0e0f1011121314");
  Bytes lastOfMd5 = a;
  // Index 15 is the last byte MD5 compares and index 19 the last for SHA-1. Flipping a single bit
  // there checks that the comparison reaches the very end.
  lastOfMd5[15] ^= 1;
  Bytes lastOfSha1 = a;
  lastOfSha1[19] ^= 1;
  EXPECT_EQ(CompareDigests(a.data(), a.data(), kHashMd5), CAPI_OK);
  EXPECT_EQ(CompareDigests(a.data(), lastOfMd5.data(), kHashMd5), CAPI_E_MISMATCH);
  EXPECT_EQ(CompareDigests(a.data(), lastOfSha1.data(), kHashMd5), CAPI_OK)
      << "MD5 compares 16 bytes";
  EXPECT_EQ(CompareDigests(a.data(), lastOfSha1.data(), kHashSha1), CAPI_E_MISMATCH);
  // An unknown class is an error even for identical data, and its code differs from the one
  // CreateHashObject gives for the same class.
  EXPECT_EQ(CompareDigests(a.data(), a.data(), 0x30), CAPI_E_UNAVAILABLE);
}

}  // namespace
