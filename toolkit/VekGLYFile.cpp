// The signature file. Layout (little-endian), after the shared prefix of SealedBlock.h:
//
//   24 u16 check value 0x0500   26 u16 0   28 u32 creation time   32 u16 extra word   34 u16 0
//   36 u16 I + 1                38 u16 N + 1
//   40 id string (I + 1 bytes, zero-terminated)   41 + I  user name (N + 1 bytes, zero-terminated)
//   42 + I + N  element list: TAG_IMAGE (image CLSID, then its persisted bytes), TAG_ID (identity
//               blob, only for a created identity), end marker
//
// Bit 15 of the flags word is set when an id string is present. The body is encrypted when the
// flags word is not zero.
#include "MarlinTk.h"

#include "ElementList.h"
#include "ImageBlob.h"
#include "SealedBlock.h"
#include "SecureBuffer.h"
#include "UserName.h"

#include <VekComponents.h>
#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>
#include <marlin/GuidBytes.h>
#include <marlin/ScopedHandle.h>

#include <cstring>
#include <string>

using marlintk::SecureBuffer;

namespace {

constexpr WORD kIdPresentFlag = 0x8000;
constexpr size_t kExtraOffset = 32;
constexpr size_t kIdLengthOffset = 36;
constexpr size_t kNameLengthOffset = 38;
constexpr size_t kStringsOffset = 40;
constexpr DWORD kClassIdSize = 16;
// Header to offset 40, the two terminators, the image element's header and class identifier and
// the end marker.
constexpr unsigned long long kFixedSize = 74;

bool ReadPrefix(const char* path, BYTE (&prefix)[8], DWORD* got, marlin::ScopedHandle* keep) {
  marlin::ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  *got = 0;
  if (!ReadFile(file.Get(), prefix, sizeof prefix, got, nullptr)) *got = 0;
  if (keep) *keep = std::move(file);
  return true;
}

// The flags word of a file, or false when the file cannot be opened or is too short.
bool ReadFlagsWord(const char* path, WORD* flags) {
  BYTE prefix[8];
  DWORD got = 0;
  if (!path || !ReadPrefix(path, prefix, &got, nullptr) || got < 4) return false;
  *flags = marlin::LoadU16LE(prefix + marlintk::kFlagsOffset);
  return true;
}

// Reads the prefix and the stored body of a signature file into `block`.
VekResult ReadFileBlock(const char* path, SecureBuffer* block) {
  BYTE prefix[8] = {};
  DWORD got = 0;
  marlin::ScopedHandle file;
  if (!ReadPrefix(path, prefix, &got, &file)) return MTK_E_CANNOTOPEN;
  if (got < 2 || marlin::LoadU16LE(prefix) != marlintk::kBlockMagic) return MTK_E_BADVERSION;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) return MTK_E_CANNOTREAD;
  // A stored length beyond the end of the file cannot be right; it is never allocated or read.
  const DWORD stored = marlin::LoadU32LE(prefix + marlintk::kLengthOffset);
  if (got < sizeof prefix || static_cast<long long>(sizeof prefix) + stored > size.QuadPart)
    return MTK_E_CORRUPT;
  if (!block->Allocate(sizeof prefix + static_cast<size_t>(stored))) return MTK_E_OUTOFMEMORY;
  std::memcpy(block->data(), prefix, sizeof prefix);
  DWORD read = 0;
  if (!ReadFile(file.Get(), block->data() + sizeof prefix, stored, &read, nullptr))
    return MTK_E_CANNOTREAD;
  return read == stored ? MTK_OK : MTK_E_CORRUPT;
}

// The folder part of a path, for a temporary file beside it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return ".";
}

// Writes the file through a temporary file in the same folder that replaces `path` only once it
// is complete, so a failed save leaves an existing file as it was.
VekResult WriteFileReplacing(const char* path, const BYTE* data, DWORD length) {
  char temporary[MAX_PATH];
  if (!GetTempFileNameA(FolderOf(path).c_str(), "gly", 0, temporary)) return MTK_E_CANNOTOPEN;
  bool written = false;
  {
    marlin::ScopedHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    written = file.IsValid() && WriteFile(file.Get(), data, length, &done, nullptr) &&
              done == length && FlushFileBuffers(file.Get());
  }
  if (written && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return MTK_OK;
  DeleteFileA(temporary);
  return MTK_E_CANNOTOPEN;
}

// A zero-terminated text that fills a region of `size` bytes at `offset` of the plain block,
// its terminator inside the region.
bool TextInRegion(const BYTE* block, size_t end, size_t offset, size_t size, const char** text) {
  if (size == 0 || offset > end || size > end - offset) return false;
  if (!std::memchr(block + offset, 0, size)) return false;
  *text = reinterpret_cast<const char*>(block + offset);
  return true;
}

}  // namespace

VekGLYFile::VekGLYFileParams::VekGLYFileParams() : wFlags(marlintk::kProtectedFlag), wExtra(0) {
  GetLocalTime(&stTime);
}

VekGLYFile::VekGLYFile() : m_pDigId(new VekDigId), m_pImage(nullptr) {}

VekGLYFile::~VekGLYFile() {
  delete m_pDigId;
  if (m_pImage) m_pImage->Release();
}

VekResult VekGLYFile::Save(const char* path, const char* password, const char* id) {
  if (!m_pDigId || !m_pImage) return MTK_E_MISSINGPART;
  if (!path || !*path || !password) return MTK_E_NULLARG;

  const size_t idLength = id ? std::strlen(id) : 0;
  const size_t nameLength = m_strUserName.size();
  if (idLength >= 0xFFFF || nameLength >= 0xFFFF) return MTK_E_FAILED;  // lengths are u16 fields

  ULONG imageSize = 0;
  if (m_pImage->GetSizeMax(&imageSize) != S_OK) return MTK_E_FAILED;
  DWORD identitySize = 0;
  const bool withIdentity = m_pDigId->GetObjLen(&identitySize) == MTK_OK;

  unsigned long long total = kFixedSize + idLength + nameLength + imageSize;
  if (withIdentity) total += marlintk::kElementHeaderSize + identitySize;
  if (total > 0xFFFFFFFFull - 8) return MTK_E_OUTOFMEMORY;
  const DWORD plainLength = static_cast<DWORD>(total);

  SecureBuffer block;
  if (!block.Allocate(plainLength + 8)) return MTK_E_OUTOFMEMORY;
  BYTE* b = block.data();
  WORD flags = m_Params.wFlags;
  if (idLength > 0) flags |= kIdPresentFlag;
  marlintk::WriteBlockHeader(b, flags, m_Params.stTime);
  marlin::StoreU16LE(b + kExtraOffset, m_Params.wExtra);
  marlin::StoreU16LE(b + kIdLengthOffset, static_cast<WORD>(idLength + 1));
  marlin::StoreU16LE(b + kNameLengthOffset, static_cast<WORD>(nameLength + 1));
  if (idLength) std::memcpy(b + kStringsOffset, id, idLength);
  std::memcpy(b + kStringsOffset + idLength + 1, m_strUserName.data(), nameLength);
  BYTE* next = b + kStringsOffset + idLength + 1 + nameLength + 1;

  {
    SecureBuffer image;
    if (!image.Allocate(static_cast<size_t>(imageSize) + kClassIdSize)) return MTK_E_OUTOFMEMORY;
    CLSID clsid;
    if (FAILED(m_pImage->GetClassID(&clsid))) return MTK_E_OUTOFMEMORY;
    marlin::StoreGuid(image.data(), clsid);
    ULONG saved = imageSize;
    if (m_pImage->Save(image.data() + kClassIdSize, &saved) != S_OK || saved > imageSize)
      return MTK_E_FAILED;
    next = Serialize(next, TAG_IMAGE, image.data(), kClassIdSize + saved);
  }
  if (withIdentity) {
    SecureBuffer identity;
    if (!identity.Allocate(identitySize)) return MTK_E_OUTOFMEMORY;
    DWORD written = identitySize;
    if (m_pDigId->GetObjectA(identity.data(), &written) != MTK_OK) return MTK_E_FAILED;
    next = Serialize(next, TAG_ID, identity.data(), written);
  }
  Serialize(next, TAG_END, nullptr, 0);

  DWORD stored = 0;
  const VekResult sealed =
      marlintk::SealBlock(b, plainLength, plainLength + 8, flags ? password : nullptr, &stored);
  if (sealed != MTK_OK) return sealed;
  return WriteFileReplacing(path, b, stored + 8);
}

VekResult VekGLYFile::Open(const char* path, const char* password, const char* id) {
  if (!path || !*path || !password || !id) return MTK_E_NULLARG;
  SecureBuffer block;
  VekResult rc = ReadFileBlock(path, &block);
  if (rc != MTK_OK) return rc;
  BYTE* b = block.data();

  // Bit 15 only says that an id string is present; the protection is in the other bits.
  const WORD flags = marlin::LoadU16LE(b + marlintk::kFlagsOffset);
  const WORD protection = flags & ~kIdPresentFlag;
  if (protection != 0 && protection != marlintk::kProtectedFlag) return MTK_E_BADVERSION;

  DWORD bodyLength = 0;
  rc = marlintk::OpenSealedBlock(b, marlin::LoadU32LE(b + marlintk::kLengthOffset),
                                 flags ? password : nullptr, &bodyLength);
  if (rc != MTK_OK) return rc;
  const size_t end = marlintk::kBodyOffset + bodyLength;
  if (end < kStringsOffset) return MTK_E_CORRUPT;

  const size_t idRegion = marlin::LoadU16LE(b + kIdLengthOffset);
  const size_t nameRegion = marlin::LoadU16LE(b + kNameLengthOffset);
  const char* storedId = nullptr;
  const char* storedName = nullptr;
  if (!TextInRegion(b, end, kStringsOffset, idRegion, &storedId) ||
      !TextInRegion(b, end, kStringsOffset + idRegion, nameRegion, &storedName))
    return MTK_E_CORRUPT;
  if (std::strcmp(storedId, id) != 0) return MTK_E_BADID;

  SetUserName(storedName);
  m_Params.wFlags = flags;
  marlintk::ReadBlockTime(b, &m_Params.stTime);
  m_Params.wExtra = marlin::LoadU16LE(b + kExtraOffset);

  marlintk::ElementWalk walk(b + kStringsOffset + idRegion + nameRegion, b + end);
  tag_Object element;
  marlintk::ElementWalk::Step step;
  while ((step = walk.Next(&element)) == marlintk::ElementWalk::kElement) {
    if (element.tag == TAG_IMAGE) {
      if (element.length < kClassIdSize) return MTK_E_CORRUPT;
      const CLSID clsid = marlin::LoadGuid(element.data);
      if (!marlintk::IsImageClass(clsid)) return MTK_E_CORRUPT;
      marlin::ComPtr<IVekPersistMem> image;
      if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IVekPersistMem, image.ReceiveVoid())))
        return MTK_E_FAILED;
      ULONG length = element.length - kClassIdSize;
      if (FAILED(image->Load(element.data + kClassIdSize, &length))) return MTK_E_FAILED;
      // The file keeps the reference it was created with.
      marlin::ComPtr<IVekPersistMem> previous(m_pImage);
      m_pImage = image.Detach();
    } else if (element.tag == TAG_ID) {
      if (m_pDigId->SetObject(element.data, element.length) != MTK_OK) return MTK_E_FAILED;
    }
  }
  return step == marlintk::ElementWalk::kEnd ? MTK_OK : MTK_E_CORRUPT;
}

int VekGLYFile::HasId(const char* path) {
  WORD flags = 0;
  return ReadFlagsWord(path, &flags) && (flags & kIdPresentFlag) ? 1 : 0;
}

int VekGLYFile::HasPassword(const char* path) {
  WORD flags = 0;
  return ReadFlagsWord(path, &flags) && (flags & ~kIdPresentFlag) ? 1 : 0;
}

VekResult VekGLYFile::SetUserName(const char* name) {
  return marlintk::StoreUserName(&m_strUserName, name);
}

DWORD VekGLYFile::GetUserNameLen() { return marlintk::UserNameLength(m_strUserName); }

VekResult VekGLYFile::GetUserNameA(char* buffer, DWORD capacity) {
  return marlintk::CopyUserName(m_strUserName, buffer, capacity);
}

VekResult VekGLYFile::SetImage(IVekPersistMem* image) {
  if (!image) return MTK_E_NULLARG;
  image->AddRef();
  if (m_pImage) m_pImage->Release();
  m_pImage = image;
  return MTK_OK;
}

VekResult VekGLYFile::GetImage(REFIID iid, void** image) {
  if (!image) return MTK_E_NULLARG;
  *image = nullptr;
  if (!m_pImage) return MTK_E_FAILED;
  return SUCCEEDED(m_pImage->QueryInterface(iid, image)) ? MTK_OK : MTK_E_FAILED;
}

VekResult VekGLYFile::SetParams(const VekGLYFileParams* params) {
  if (!params) return MTK_E_NULLARG;
  m_Params = *params;
  return MTK_OK;
}

VekResult VekGLYFile::GetParams(VekGLYFileParams* params) {
  if (!params) return MTK_E_NULLARG;
  *params = m_Params;
  return MTK_OK;
}
