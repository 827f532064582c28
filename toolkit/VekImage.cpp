#include "MarlinTk.h"

#include "ImageBlob.h"

#include <cstring>
#include <new>

VekImage::VekImage() : m_pBlob(nullptr), m_dwLength(0) {}

VekImage::~VekImage() { Free(); }

// The image travels inside sealed tokens; its plain bytes do not stay behind in freed memory.
void VekImage::Free() {
  if (m_pBlob) {
    SecureZeroMemory(m_pBlob, m_dwLength);
    delete[] m_pBlob;
  }
  m_pBlob = nullptr;
  m_dwLength = 0;
}

VekResult VekImage::SetObject(const BYTE* blob) {
  if (!blob) return MTK_E_NULLARG;
  Free();
  DWORD length = 0;
  if (!marlintk::ImageBlobLength(blob, &length)) return MTK_E_OUTOFMEMORY;
  BYTE* copy = new (std::nothrow) BYTE[length];
  if (!copy) return MTK_E_OUTOFMEMORY;
  std::memcpy(copy, blob, length);
  m_pBlob = copy;
  m_dwLength = length;
  return MTK_OK;
}

VekResult VekImage::GetObjLen(DWORD* length) {
  if (!length) return MTK_E_NULLARG;
  if (!m_pBlob) return MTK_E_MISSINGPART;
  *length = m_dwLength;
  return MTK_OK;
}

VekResult VekImage::GetObjectA(BYTE* buffer, DWORD* length) {
  if (!buffer || !length) return MTK_E_NULLARG;
  if (!m_pBlob) return MTK_E_MISSINGPART;
  if (*length < m_dwLength) return MTK_E_BUFFERTOOSMALL;
  std::memcpy(buffer, m_pBlob, m_dwLength);
  *length = m_dwLength;
  return MTK_OK;
}

VekResult VekImage::SetObject(const BYTE* blob, DWORD available) {
  if (!blob) return MTK_E_NULLARG;
  DWORD length = 0;
  if (!marlintk::ImageBlobLengthWithin(blob, available, &length)) {
    Free();
    return MTK_E_CORRUPT;
  }
  return SetObject(blob);
}
