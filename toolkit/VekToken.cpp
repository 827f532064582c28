// The signature token. Layout (little-endian), after the shared prefix of SealedBlock.h:
//
//   24 u16 check value 0x0500   26 u16 0   28 u32 signing time   32 16 zero bytes
//   48 u16 N + 1                50 user name (N + 1 bytes, zero-terminated)
//   51 + N  element list: TAG_IMAGE (image CLSID chosen by the blob's kind, then the image blob),
//           TAG_SIGNATURE (signature blob), end marker
//
// The body is sealed with the key text when the flags word is not zero.
#include "MarlinTk.h"

#include "ElementList.h"
#include "ImageBlob.h"
#include "SealedBlock.h"
#include "SecureBuffer.h"
#include "UserName.h"

#include <VekComponents.h>
#include <marlin/ByteOrder.h>
#include <marlin/GuidBytes.h>

#include <cstring>

using marlintk::SecureBuffer;

namespace {

constexpr size_t kNameLengthOffset = 48;
constexpr size_t kNameOffset = 50;
constexpr DWORD kClassIdSize = 16;
// Header to offset 50, the name's terminator, the two element headers, the class identifier and
// the end marker.
constexpr unsigned long long kFixedSize = 91;
// GetTokenLen allows one block of growth for the encryption.
constexpr DWORD kSealingRoom = 8;

// Tokens store the image class by the blob's kind, not by asking an image object.
bool ImageClassOfKind(BYTE kind, CLSID* clsid) {
  switch (kind) {
    case marlintk::kImageKindVector:
      *clsid = CLSID_VekVecImage;
      return true;
    case marlintk::kImageKindStatic:
      *clsid = CLSID_VekStaticImage;
      return true;
    default:
      return false;
  }
}

}  // namespace

VekToken::VekTokenParams::VekTokenParams() : wFlags(marlintk::kProtectedFlag) {
  GetLocalTime(&stTime);
}

VekToken::VekToken() : m_pDigSig(new VekDigSig), m_pImage(new VekImage) {}

VekToken::~VekToken() {
  delete m_pDigSig;
  delete m_pImage;
}

VekResult VekToken::GetTokenLen(DWORD* length) {
  if (!length) return MTK_E_NULLARG;
  DWORD imageSize = 0, signatureSize = 0;
  if (!m_pImage || !m_pDigSig || m_pImage->GetObjLen(&imageSize) != MTK_OK ||
      m_pDigSig->GetObjLen(&signatureSize) != MTK_OK)
    return MTK_E_FAILED;
  const unsigned long long total =
      kFixedSize + m_strUserName.size() + imageSize + signatureSize + kSealingRoom;
  if (total > 0xFFFFFFFFull) return MTK_E_FAILED;
  *length = static_cast<DWORD>(total);
  return MTK_OK;
}

VekResult VekToken::GetToken(const char* keyText, BYTE* buffer, DWORD* length) {
  if (!buffer || !length || !keyText) return MTK_E_NULLARG;
  if (!m_pDigSig || !m_pImage) return MTK_E_MISSINGPART;
  const size_t nameLength = m_strUserName.size();
  DWORD imageSize = 0, signatureSize = 0;
  if (nameLength >= 0xFFFF || m_pImage->GetObjLen(&imageSize) != MTK_OK ||
      m_pDigSig->GetObjLen(&signatureSize) != MTK_OK)
    return MTK_E_FAILED;
  const unsigned long long total = kFixedSize + nameLength + imageSize + signatureSize;
  if (total + kSealingRoom > *length) return MTK_E_BUFFERTOOSMALL;
  const DWORD plainLength = static_cast<DWORD>(total);

  // From here on a failure leaves nothing of the token in the caller's buffer.
  std::memset(buffer, 0, plainLength + kSealingRoom);
  auto fail = [&](VekResult code) {
    SecureZeroMemory(buffer, plainLength + kSealingRoom);
    return code;
  };

  marlintk::WriteBlockHeader(buffer, m_Params.wFlags, m_Params.stTime);
  marlin::StoreU16LE(buffer + kNameLengthOffset, static_cast<WORD>(nameLength + 1));
  std::memcpy(buffer + kNameOffset, m_strUserName.data(), nameLength);
  BYTE* next = buffer + kNameOffset + nameLength + 1;

  {
    SecureBuffer image;
    if (!image.Allocate(static_cast<size_t>(imageSize) + kClassIdSize))
      return fail(MTK_E_OUTOFMEMORY);
    DWORD written = imageSize;
    CLSID clsid;
    if (m_pImage->GetObjectA(image.data() + kClassIdSize, &written) != MTK_OK ||
        !ImageClassOfKind(image.data()[kClassIdSize], &clsid))
      return fail(MTK_E_FAILED);
    marlin::StoreGuid(image.data(), clsid);
    next = Serialize(next, TAG_IMAGE, image.data(), kClassIdSize + written);
  }
  {
    SecureBuffer signature;
    if (!signature.Allocate(signatureSize)) return fail(MTK_E_OUTOFMEMORY);
    DWORD written = signatureSize;
    if (m_pDigSig->GetObjectA(signature.data(), &written) != MTK_OK) return fail(MTK_E_FAILED);
    next = Serialize(next, TAG_SIGNATURE, signature.data(), written);
  }
  Serialize(next, TAG_END, nullptr, 0);

  DWORD stored = 0;
  const VekResult sealed = marlintk::SealBlock(buffer, plainLength, plainLength + kSealingRoom,
                                               m_Params.wFlags ? keyText : nullptr, &stored);
  if (sealed != MTK_OK) return fail(sealed);
  *length = stored + 8;
  return MTK_OK;
}

VekResult VekToken::SetToken(const char* keyText, const BYTE* token) {
  if (!token || !keyText) return MTK_E_NULLARG;
  if (marlin::LoadU16LE(token) != marlintk::kBlockMagic) return MTK_E_BADVERSION;
  // This form has no length: the token's own prefix says where it ends.
  const DWORD stored = marlin::LoadU32LE(token + marlintk::kLengthOffset);
  if (stored > 0xFFFFFFFFu - 8) return MTK_E_CORRUPT;
  return SetToken(keyText, token, stored + 8);
}

VekResult VekToken::SetToken(const char* keyText, const BYTE* token, DWORD available) {
  if (!token || !keyText) return MTK_E_NULLARG;
  if (available >= 2 && marlin::LoadU16LE(token) != marlintk::kBlockMagic) return MTK_E_BADVERSION;
  if (available < 8) return MTK_E_CORRUPT;
  const DWORD stored = marlin::LoadU32LE(token + marlintk::kLengthOffset);
  if (stored > available - 8) return MTK_E_CORRUPT;

  SecureBuffer block;
  if (!block.Allocate(static_cast<size_t>(stored) + 8)) return MTK_E_OUTOFMEMORY;
  BYTE* b = block.data();
  std::memcpy(b, token, static_cast<size_t>(stored) + 8);

  const WORD flags = marlin::LoadU16LE(b + marlintk::kFlagsOffset);
  if (flags != 0 && flags != marlintk::kProtectedFlag) return MTK_E_BADVERSION;
  DWORD bodyLength = 0;
  VekResult rc = marlintk::OpenSealedBlock(b, stored, flags ? keyText : nullptr, &bodyLength);
  if (rc != MTK_OK) return rc;
  const size_t end = marlintk::kBodyOffset + bodyLength;
  if (end < kNameOffset) return MTK_E_CORRUPT;

  const size_t nameRegion = marlin::LoadU16LE(b + kNameLengthOffset);
  if (nameRegion == 0 || nameRegion > end - kNameOffset ||
      !std::memchr(b + kNameOffset, 0, nameRegion))
    return MTK_E_CORRUPT;
  SetUserName(reinterpret_cast<const char*>(b + kNameOffset));
  m_Params.wFlags = flags;
  marlintk::ReadBlockTime(b, &m_Params.stTime);

  marlintk::ElementWalk walk(b + kNameOffset + nameRegion, b + end);
  tag_Object element;
  marlintk::ElementWalk::Step step;
  while ((step = walk.Next(&element)) == marlintk::ElementWalk::kElement) {
    if (element.tag == TAG_IMAGE) {
      // The blob's kind says what the image is; the stored class identifier is only checked to
      // be one of the image classes, as every token holds.
      if (element.length < kClassIdSize || !marlintk::IsImageClass(marlin::LoadGuid(element.data)))
        return MTK_E_CORRUPT;
      rc = m_pImage->SetObject(element.data + kClassIdSize, element.length - kClassIdSize);
      if (rc != MTK_OK) return rc == MTK_E_CORRUPT ? MTK_E_CORRUPT : MTK_E_FAILED;
    } else if (element.tag == TAG_SIGNATURE) {
      if (m_pDigSig->SetObject(element.data, element.length) != MTK_OK) return MTK_E_FAILED;
    }
  }
  return step == marlintk::ElementWalk::kEnd ? MTK_OK : MTK_E_CORRUPT;
}

VekResult VekToken::SetUserName(const char* name) {
  return marlintk::StoreUserName(&m_strUserName, name);
}

DWORD VekToken::GetUserNameLen() { return marlintk::UserNameLength(m_strUserName); }

VekResult VekToken::GetUserNameA(char* buffer, DWORD capacity) {
  return marlintk::CopyUserName(m_strUserName, buffer, capacity);
}

VekResult VekToken::SetParams(const VekTokenParams* params) {
  if (!params) return MTK_E_NULLARG;
  m_Params = *params;
  return MTK_OK;
}

VekResult VekToken::GetParams(VekTokenParams* params) {
  if (!params) return MTK_E_NULLARG;
  *params = m_Params;
  return MTK_OK;
}
