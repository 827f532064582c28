// The prefix, integrity digest and password protection that signature files and tokens share.
//
//   0  u16 magic 0x0500        4  u32 L, the stored body length (ciphertext length when sealed)
//   2  u16 flags               8  16 bytes MD5 of the plain bytes from 24 to the end of the body
//  24  u16 check value 0x0500 (proves the right password)   26 u16 zero   28 u32 time
//
// The body (offset 8 to the end) is encrypted as a whole with the password key when protected.
#pragma once

#include "MarlinTk.h"

namespace marlintk {

constexpr WORD kBlockMagic = 0x0500;
constexpr WORD kProtectedFlag = 0x0800;
constexpr size_t kFlagsOffset = 2;
constexpr size_t kLengthOffset = 4;
constexpr size_t kBodyOffset = 8;
constexpr size_t kDigestOffset = 8;
constexpr size_t kCheckOffset = 24;
constexpr size_t kZeroOffset = 26;
constexpr size_t kTimeOffset = 28;
constexpr size_t kHashedFrom = 24;
// Every body reaches at least to the end of the time field.
constexpr DWORD kMinimumPlainBody = 32 - kBodyOffset;

// Writes the prefix fields both formats share into a zeroed block: magic, flags, check value, time.
void WriteBlockHeader(BYTE* block, WORD flags, const SYSTEMTIME& localTime);

// The time stored at offset 28, as local time; left alone when it cannot be broken down.
void ReadBlockTime(const BYTE* block, SYSTEMTIME* localTime);

// Digests the plain block of `plainLength` bytes (prefix included) and, with a password, encrypts
// its body in place; `capacity` is the block's allocated size, at least plainLength + 8. Stores the
// body length L at offset 4 and in *storedLength.
VekResult SealBlock(BYTE* block, DWORD plainLength, DWORD capacity, const char* password,
                    DWORD* storedLength);

// Opens a block whose body of `storedLength` bytes follows the prefix: decrypts it in place when a
// password is given (a body that is not whole cipher blocks: MTK_E_CORRUPT, before decrypting; bad
// data or a wrong check value: MTK_E_BADPASSWORD), then checks its length and digest
// (MTK_E_CORRUPT). *plainBodyLength receives the body length after decryption.
VekResult OpenSealedBlock(BYTE* block, DWORD storedLength, const char* password,
                          DWORD* plainBodyLength);

}  // namespace marlintk
