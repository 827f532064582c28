// Sign and Verify: the toolkit's two operations on a document's content, exchanging movable global
// memory blocks with the caller.
#include "MarlinTk.h"

#include "CertificateInfo.h"
#include "SealedBlock.h"
#include "SecureBuffer.h"

#include <VekComponents.h>
#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>
#include <marlin/ScopedHandle.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using marlintk::SecureBuffer;

namespace {

constexpr size_t kMaxSuffix = 250;
constexpr DWORD kSha1Size = 20;

// The text that seals and opens a token: the content's SHA-1 in uppercase hexadecimal, followed by
// at most 250 characters of the caller's suffix. Whoever holds the content can form it, yet it
// opens the token's plain bytes, so it lives in a buffer that is wiped when it goes.
bool MakeKeyText(const BYTE (&digest)[kSha1Size], const char* suffix, SecureBuffer* text) {
  static const char digits[] = "0123456789ABCDEF";
  size_t suffixLength = 0;
  while (suffixLength < kMaxSuffix && suffix[suffixLength]) ++suffixLength;
  if (!text->Allocate(2 * kSha1Size + suffixLength + 1)) return false;
  char* out = reinterpret_cast<char*>(text->data());
  for (BYTE b : digest) {
    *out++ = digits[b >> 4];
    *out++ = digits[b & 15];
  }
  std::memcpy(out, suffix, suffixLength);  // the buffer came zeroed: the text is terminated
  return true;
}

const char* Text(const SecureBuffer& buffer) {
  return reinterpret_cast<const char*>(buffer.data());
}

// The SHA-1 of the first `length` bytes of the document block.
VekResult HashDocument(HGLOBAL document, LONG length, VekDigest* digest, BYTE (&value)[kSha1Size]) {
  marlin::GlobalLockGuard content(document);
  if (!content.Bytes()) return MTK_E_FAILED;
  if (digest->Create(32) != MTK_OK ||
      digest->Hash(content.Bytes(), static_cast<DWORD>(length)) != MTK_OK)
    return MTK_E_FAILED;
  BYTE buffer[40];
  DWORD size = sizeof buffer;
  if (digest->GetDigest(buffer, &size) != MTK_OK || size != kSha1Size) return MTK_E_FAILED;
  std::memcpy(value, buffer, kSha1Size);
  return MTK_OK;
}

// The content length must lie within the document block.
bool LengthFits(HGLOBAL document, LONG length) {
  return length > 0 && static_cast<SIZE_T>(length) <= GlobalSize(document);
}

HGLOBAL Resize(HGLOBAL block, SIZE_T size) {
  return GlobalReAlloc(block, size ? size : 1, GMEM_MOVEABLE | GMEM_ZEROINIT);
}

void Fill(HGLOBAL block, BYTE value) {
  marlin::GlobalLockGuard memory(block);
  if (memory.Bytes()) std::memset(memory.Bytes(), value, memory.Size());
}

// Writes the signer's name and the signing time into `block`, resizing it.
VekResult WriteNameBlock(VekToken& token, HGLOBAL* block) {
  const DWORD nameSize = token.GetUserNameLen();
  std::unique_ptr<char[]> name(new (std::nothrow) char[nameSize]);
  if (!name) return MTK_E_OUTOFMEMORY;
  VekToken::VekTokenParams params;
  VekResult rc;
  if ((rc = token.GetUserNameA(name.get(), nameSize)) != MTK_OK ||
      (rc = token.GetParams(&params)) != MTK_OK)
    return rc;
  HGLOBAL resized = Resize(*block, static_cast<SIZE_T>(nameSize) + 5);
  if (!resized) return MTK_E_OUTOFMEMORY;
  *block = resized;
  marlin::GlobalLockGuard memory(*block);
  if (!memory.Bytes()) return MTK_E_OUTOFMEMORY;
  std::memcpy(memory.Bytes(), name.get(), nameSize);
  marlin::StoreU32LE(memory.Bytes() + nameSize,
                     static_cast<DWORD>(VekTime(params.stTime, -1).GetTime()));
  memory.Bytes()[nameSize + 4] = 0;
  return MTK_OK;
}

// True when the token's signer name is the common name of the certificate its signature carries.
bool NameMatchesCertificate(VekToken& token) {
  const DWORD nameSize = token.GetUserNameLen();
  std::unique_ptr<char[]> name(new (std::nothrow) char[nameSize]);
  return name && token.GetUserNameA(name.get(), nameSize) == MTK_OK &&
         token.m_pDigSig->SubjectCommonNameIs(name.get());
}

// Copies the signature file's image into the token's image object.
VekResult CopyImage(VekGLYFile& file, VekToken& token) {
  marlin::ComPtr<IVekPersistMem> image;
  if (file.GetImage(IID_IVekPersistMem, image.ReceiveVoid()) != MTK_OK) return MTK_E_FAILED;
  ULONG size = 0;
  if (FAILED(image->GetSizeMax(&size))) return MTK_E_FAILED;
  std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size ? size : 1]);
  if (!bytes) return MTK_E_OUTOFMEMORY;
  ULONG saved = size;
  if (FAILED(image->Save(bytes.get(), &saved)) || saved > size) return MTK_E_FAILED;
  // A failure leaves the token's image empty, which the token's length query then reports.
  token.m_pImage->SetObject(bytes.get(), saved);
  return MTK_OK;
}

}  // namespace

HGLOBAL MARLINTK_CALL Sign(HGLOBAL tokenBlock, const char* suffix, const char* path,
                           const char* password, HGLOBAL document, LONG length, LONG* result) {
  if (!result) return nullptr;
  *result = MTK_OK;
  auto fail = [&](VekResult code) -> HGLOBAL {
    *result = code;
    return nullptr;
  };
  if (!document || !tokenBlock) return fail(MTK_E_NOHANDLE);
  if (!suffix || !path || !password || !LengthFits(document, length)) return fail(MTK_E_NULLARG);

  VekGLYFile file;
  VekResult rc = file.Open(path, password, "");
  if (rc != MTK_OK) return fail(rc);

  VekDigest digest;
  BYTE value[kSha1Size];
  if (HashDocument(document, length, &digest, value) != MTK_OK) return fail(MTK_E_FAILED);

  VekToken token;
  if (file.m_pDigId->Sign(digest, *token.m_pDigSig) != MTK_OK) return fail(MTK_E_FAILED);
  if ((rc = CopyImage(file, token)) != MTK_OK) return fail(rc);

  const DWORD nameSize = file.GetUserNameLen();
  std::unique_ptr<char[]> name(new (std::nothrow) char[nameSize]);
  if (!name) return fail(MTK_E_OUTOFMEMORY);
  if ((rc = file.GetUserNameA(name.get(), nameSize)) != MTK_OK ||
      (rc = token.SetUserName(name.get())) != MTK_OK)
    return fail(rc);

  SecureBuffer keyText;
  if (!MakeKeyText(value, suffix, &keyText)) return fail(MTK_E_OUTOFMEMORY);
  DWORD tokenLength = 0;
  if ((rc = token.GetTokenLen(&tokenLength)) != MTK_OK) return fail(rc);
  HGLOBAL resized = Resize(tokenBlock, tokenLength);
  if (!resized) return fail(MTK_E_OUTOFMEMORY);
  marlin::GlobalLockGuard memory(resized);
  if (!memory.Bytes()) return fail(MTK_E_OUTOFMEMORY);
  std::memset(memory.Bytes(), 0, memory.Size());
  if ((rc = token.GetToken(Text(keyText), memory.Bytes(), &tokenLength)) != MTK_OK) return fail(rc);
  return resized;
}

HGLOBAL MARLINTK_CALL Verify(HGLOBAL image, HGLOBAL name, HGLOBAL certificate, HGLOBAL tokenBlock,
                             const char* suffix, HGLOBAL document, LONG length, LONG* result) {
  if (!result) return nullptr;
  *result = MTK_OK;
  auto fail = [&](VekResult code) -> HGLOBAL {
    *result = code;
    return nullptr;
  };
  if (!image || !name || !certificate || !tokenBlock || !document) return fail(MTK_E_NOHANDLE);
  if (!suffix || !LengthFits(document, length)) return fail(MTK_E_NULLARG);

  // 0xFF in the image block marks an image that was never written.
  Fill(image, 0xFF);
  Fill(name, 0);
  Fill(certificate, 0);

  VekDigest digest;
  BYTE value[kSha1Size];
  if (HashDocument(document, length, &digest, value) != MTK_OK) return fail(MTK_E_FAILED);
  SecureBuffer keyText;
  if (!MakeKeyText(value, suffix, &keyText)) return fail(MTK_E_OUTOFMEMORY);

  VekToken token;
  VekResult rc;
  {
    marlin::GlobalLockGuard memory(tokenBlock);
    if (!memory.Bytes()) return fail(MTK_E_NOHANDLE);
    const SIZE_T available = memory.Size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : memory.Size();
    rc = token.SetToken(Text(keyText), memory.Bytes(), static_cast<DWORD>(available));
  }
  if (rc != MTK_OK) return fail(rc);
  // Sign always seals. A token in the clear opens under any content, so it proves nothing about
  // this one: it is taken as changed content.
  VekToken::VekTokenParams params;
  if ((rc = token.GetParams(&params)) != MTK_OK) return fail(rc);
  if (params.wFlags != marlintk::kProtectedFlag) return fail(MTK_E_BADPASSWORD);
  if (token.m_pDigSig->Verify(digest) != MTK_OK) return fail(MTK_E_FAILED);
  // The signature covers the content's digest only, and anyone holding the content can reseal the
  // token: the name shown must be the one the signer's certificate names.
  if (!NameMatchesCertificate(token)) return fail(MTK_E_FAILED);

  if ((rc = WriteNameBlock(token, &name)) != MTK_OK) return fail(rc);
  if ((rc = marlintk::WriteCertificateInfo(*token.m_pDigSig, &certificate)) != MTK_OK)
    return fail(rc);

  DWORD imageSize = 0;
  if ((rc = token.m_pImage->GetObjLen(&imageSize)) != MTK_OK) return fail(rc);
  HGLOBAL resized = Resize(image, imageSize);
  if (!resized) return fail(MTK_E_OUTOFMEMORY);
  marlin::GlobalLockGuard memory(resized);
  if (!memory.Bytes()) return fail(MTK_E_OUTOFMEMORY);
  DWORD written = imageSize;
  if ((rc = token.m_pImage->GetObjectA(memory.Bytes(), &written)) != MTK_OK) return fail(rc);
  return resized;
}
