#include "SignatureFiles.h"

#include <objbase.h>

#include <marlin/ByteOrder.h>
#include <marlin/ScopedHandle.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace vek {

namespace {

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr size_t kBmpSizeOffset = 2;
constexpr uint16_t kPenDownBit = 0x8000;
constexpr uint16_t kPenXMask = 0x7FFF;
constexpr LONG kPenStartSmallest = 10000;
constexpr LONG kPenStartLargest = 0;
constexpr LONG kPenColour = 0;
constexpr LONG kPenWidth = 20;
constexpr size_t kPenPointSize = 4;

// Readers do not lock the file against writers: a file still being written by a synchronisation
// is read as far as it is, and a short file is reported as such.
marlin::ScopedHandle OpenForReading(const char* path) {
  return marlin::ScopedHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reads exactly `size` bytes; false on an error or an early end of file.
bool ReadExactly(HANDLE file, void* buffer, size_t size) {
  BYTE* to = static_cast<BYTE*>(buffer);
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, to, want, &got, nullptr) || got == 0) return false;
    to += got;
    size -= got;
  }
  return true;
}

// An owned global memory block, handed to the caller only once it is complete.
class OwnedGlobal {
 public:
  explicit OwnedGlobal(HGLOBAL block) : block_(block) {}
  ~OwnedGlobal() {
    if (block_) GlobalFree(block_);
  }
  OwnedGlobal(const OwnedGlobal&) = delete;
  OwnedGlobal& operator=(const OwnedGlobal&) = delete;

  HGLOBAL Get() const { return block_; }
  HGLOBAL Release() { return std::exchange(block_, nullptr); }

 private:
  HGLOBAL block_;
};

}  // namespace

HRESULT ReadPenPointFile(const char* path, PenPointSignature* out) {
  if (!path || !out) return E_POINTER;
  marlin::ScopedHandle file = OpenForReading(path);
  if (!file.IsValid()) return VEK_E_NOTFOUND;

  // The whole file is parsed from memory so that every length in it is checked against the bytes
  // that really follow.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > kPenPointMaxFileSize) {
    return VEK_E_READFAULT;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!ReadExactly(file.Get(), bytes.data(), bytes.size())) return VEK_E_READFAULT;
  file.Reset();

  marlin::ByteReader reader(bytes.data(), bytes.size());
  uint16_t version = 0;
  if (!reader.ReadU16(&version)) return VEK_E_READFAULT;
  if (version > kPenPointMaxVersion) return VEK_E_BADFORMAT;

  uint16_t ignored = 0;
  if (!reader.ReadU16(&ignored)) return VEK_E_READFAULT;
  for (int block = 0; block < 3; ++block) {
    uint16_t length = 0;
    if (!reader.ReadU16(&length) || !reader.Skip(length)) return VEK_E_READFAULT;
  }
  uint16_t count = 0;
  if (!reader.ReadU16(&count)) return VEK_E_READFAULT;
  if (reader.Remaining() / kPenPointSize < count) return VEK_E_READFAULT;

  PenPointSignature signature;
  try {
    signature.points.reserve(count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  LONG smallest[2] = {kPenStartSmallest, kPenStartSmallest};
  LONG largest[2] = {kPenStartLargest, kPenStartLargest};
  for (unsigned i = 0; i < count; ++i) {
    uint16_t xword = 0, y = 0;
    if (!reader.ReadU16(&xword) || !reader.ReadU16(&y)) return VEK_E_READFAULT;
    const VekPenPoint point = {static_cast<LONG>(xword & kPenXMask), static_cast<LONG>(y),
                               (xword & kPenDownBit) ? LONG{kPenDownBit} : LONG{0}};
    smallest[0] = std::min(smallest[0], point.x);
    smallest[1] = std::min(smallest[1], point.y);
    largest[0] = std::max(largest[0], point.x);
    largest[1] = std::max(largest[1], point.y);
    signature.points.push_back(point);
  }

  // The file's y axis points up, the image's down.
  for (VekPenPoint& point : signature.points) {
    point.x -= smallest[0];
    point.y = largest[1] - point.y;
  }
  signature.extent[0] = largest[0] - smallest[0] + 1;
  signature.extent[1] = largest[1] - smallest[1] + 1;
  *out = std::move(signature);
  return S_OK;
}

HRESULT LoadPenPointImage(const PenPointSignature& signature, IVekVecImage* image) {
  if (!image) return E_POINTER;
  const LONG pen[2] = {kPenColour, kPenWidth};
  const LONG resolution[2] = {0, 0};
  HRESULT hr = image->SetProperties(pen, signature.extent, resolution);
  if (FAILED(hr)) return hr;
  // AddPoints refuses a null array even for no points.
  const VekPenPoint none = {0, 0, 0};
  ULONG count = static_cast<ULONG>(signature.points.size());
  return image->AddPoints(count ? signature.points.data() : &none, &count);
}

HRESULT ReadBmpFile(const char* path, HGLOBAL* dib) {
  if (!dib) return E_POINTER;
  *dib = nullptr;
  if (!path) return E_POINTER;
  marlin::ScopedHandle file = OpenForReading(path);
  if (!file.IsValid()) return VEK_E_NOTFOUND;

  uint8_t header[kBmpFileHeaderSize];
  if (!ReadExactly(file.Get(), header, sizeof header)) return VEK_E_READFAULT;
  if (marlin::LoadU16LE(header) != kBmpType) return VEK_E_BADFORMAT;

  // The size field is checked against the file before anything is allocated, so a damaged header
  // cannot ask for up to 4 GB.
  const uint32_t total = marlin::LoadU32LE(header + kBmpSizeOffset);
  LARGE_INTEGER fileSize;
  if (total < kBmpFileHeaderSize || !GetFileSizeEx(file.Get(), &fileSize) ||
      static_cast<long long>(total) > fileSize.QuadPart) {
    return VEK_E_READFAULT;
  }
  const size_t size = total - kBmpFileHeaderSize;
  OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
  if (!block.Get()) return E_OUTOFMEMORY;
  // A block of no bytes cannot be locked, and there is nothing to read into it.
  if (size > 0) {
    void* to = GlobalLock(block.Get());
    if (!to) return E_OUTOFMEMORY;
    const bool read = ReadExactly(file.Get(), to, size);
    GlobalUnlock(block.Get());
    if (!read) return VEK_E_READFAULT;
  }
  *dib = block.Release();
  return S_OK;
}

namespace {

HRESULT ReadVectorImage(const char* path, marlin::ComPtr<IVekSigImage>* image) {
  PenPointSignature signature;
  HRESULT hr = ReadPenPointFile(path, &signature);
  if (FAILED(hr)) return hr;
  marlin::ComPtr<IVekVecImage> vector;
  hr = CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                        IID_IVekVecImage, vector.ReceiveVoid());
  if (FAILED(hr)) return hr;
  hr = LoadPenPointImage(signature, vector.Get());
  if (SUCCEEDED(hr)) *image = marlin::ComPtr<IVekSigImage>::Share(vector.Get());
  return hr;
}

HRESULT ReadBitmapImage(const char* path, marlin::ComPtr<IVekSigImage>* image) {
  HGLOBAL dib = nullptr;
  HRESULT hr = ReadBmpFile(path, &dib);
  if (FAILED(hr)) return hr;
  marlin::ComPtr<IVekStaticImage> bitmap;
  hr = CoCreateInstance(CLSID_VekStaticImage, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                        IID_IVekStaticImage, bitmap.ReceiveVoid());
  if (SUCCEEDED(hr)) hr = bitmap->SetDIB(dib, 1);
  GlobalFree(dib);  // the image keeps its own converted copy
  if (SUCCEEDED(hr)) *image = marlin::ComPtr<IVekSigImage>::Share(bitmap.Get());
  return hr;
}

}  // namespace

HRESULT ReadSignatureFileImage(const char* path, LONG type, marlin::ComPtr<IVekSigImage>* image) {
  if (!path || !image) return E_POINTER;
  try {
    if (type == kPenPointFileType) return ReadVectorImage(path, image);
    if (type == kBmpFileType) return ReadBitmapImage(path, image);
    return VEK_E_BADFORMAT;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace vek
