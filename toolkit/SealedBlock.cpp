/*
 * Seals and opens a memory block in place: sealing hashes the plain bytes and then, given a
 * password, encrypts the body; opening decrypts first and checks the hash last. The header fields
 * must be written before sealing, because the check value and time lie in the hashed and encrypted
 * range. Magic, flags and length stay in the clear.
 */
#include "SealedBlock.h"

#include "CryptoLayer.h"

#include <marlin/ByteOrder.h>

#include <algorithm>

namespace marlintk {

namespace {

// The MD5 of block[24, end) through a VekDigest, as the formats specify.
bool BodyDigest(const BYTE* block, DWORD end, BYTE (&digest)[16]) {
  VekDigest md5;
  DWORD length = sizeof digest;
  // The end must lie past offset 24, which also keeps the subtraction from wrapping.
  return end > kHashedFrom && md5.Create(16) == MTK_OK &&
         md5.Hash(block + kHashedFrom, end - static_cast<DWORD>(kHashedFrom)) == MTK_OK &&
         md5.GetDigest(digest, &length) == MTK_OK && length == sizeof digest;
}

KeyObjectPtr PasswordKey(const char* password) {
  KeyObject* key = nullptr;
  if (DerivePasswordKey(password, &key) != CAPI_OK) return KeyObjectPtr();
  return KeyObjectPtr(key);
}

}  // namespace

void WriteBlockHeader(BYTE* block, WORD flags, const SYSTEMTIME& localTime) {
  marlin::StoreU16LE(block, kBlockMagic);
  marlin::StoreU16LE(block + kFlagsOffset, flags);
  marlin::StoreU16LE(block + kCheckOffset, kBlockMagic);
  marlin::StoreU32LE(block + kTimeOffset, static_cast<DWORD>(VekTime(localTime, -1).GetTime()));
}

void ReadBlockTime(const BYTE* block, SYSTEMTIME* localTime) {
  VekTime(static_cast<long>(marlin::LoadU32LE(block + kTimeOffset))).GetAsSystemTime(localTime, 0);
}

VekResult SealBlock(BYTE* block, DWORD plainLength, DWORD capacity, const char* password,
                    DWORD* storedLength) {
  BYTE digest[16];
  // Hashing comes before encryption because the digest at offset 8 is itself encrypted. Success
  // also proves plainLength exceeds 24, so subtracting 8 cannot wrap.
  if (!BodyDigest(block, plainLength, digest)) return MTK_E_FAILED;
  std::copy(digest, digest + sizeof digest, block + kDigestOffset);

  DWORD length = plainLength - static_cast<DWORD>(kBodyOffset);
  if (password) {
    KeyObjectPtr key = PasswordKey(password);
    if (!key || EncryptBuffer(key.get(), block + kBodyOffset, &length,
                              capacity - static_cast<DWORD>(kBodyOffset)) != CAPI_OK)
      return MTK_E_FAILED;
  }
  // Encryption may have changed the length, so it is stored last. Without a password, a
  // plainLength of 40 stores 32.
  marlin::StoreU32LE(block + kLengthOffset, length);
  *storedLength = length;
  return MTK_OK;
}

VekResult OpenSealedBlock(BYTE* block, DWORD storedLength, const char* password,
                          DWORD* plainBodyLength) {
  DWORD length = storedLength;
  if (password) {
    // Sealing always stores whole cipher blocks; any other length was not written by a seal.
    if (length == 0 || length % kCipherBlockSize != 0) return MTK_E_CORRUPT;
    KeyObjectPtr key = PasswordKey(password);
    if (!key) return MTK_E_FAILED;
    const short rc = DecryptBuffer(key.get(), block + kBodyOffset, &length);
    if (rc == CAPI_E_BADDATA) return MTK_E_BADPASSWORD;
    if (rc != CAPI_OK) return MTK_E_FAILED;
  }
  if (length < kMinimumPlainBody) return password ? MTK_E_BADPASSWORD : MTK_E_CORRUPT;
  // A wrong key can still decrypt without an error; comparing the decrypted check value with the
  // unencrypted magic catches that.
  if (password && marlin::LoadU16LE(block + kCheckOffset) != marlin::LoadU16LE(block))
    return MTK_E_BADPASSWORD;

  BYTE digest[16];
  // The smallest accepted body, 24 bytes, gives an end of 32 and so hashes 8 bytes.
  if (!BodyDigest(block, static_cast<DWORD>(kBodyOffset) + length, digest)) return MTK_E_FAILED;
  if (CompareDigests(digest, block + kDigestOffset, kHashMd5) != CAPI_OK) return MTK_E_CORRUPT;
  *plainBodyLength = length;
  return MTK_OK;
}

}  // namespace marlintk
