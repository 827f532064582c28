#include "Support.h"

#include <StaticImageCore.h>
#include <VecImageCore.h>
#include <marlin/ByteOrder.h>
#include <marlin/ScopedHandle.h>

#include "../../../components/server/Classes.h"

#include <cstdio>
#include <cstring>

namespace fuzz {

ImageClasses::ImageClasses()
    : vector_(CLSID_VekVecImage, vek::CreateVecImage, CLSCTX_INPROC_SERVER),
      bitmap_(CLSID_VekStaticImage, vek::CreateStaticImage, CLSCTX_INPROC_SERVER) {}

bool ImageClasses::Registered() const {
  return vector_.Result() == S_OK && bitmap_.Result() == S_OK;
}

std::vector<std::vector<VekPenPoint>> SampleSignatures() {
  std::vector<std::vector<VekPenPoint>> signatures;
  std::vector<VekPenPoint> strokes;
  for (LONG i = 0; i < 60; ++i) {
    // A new stroke every 20 points: its first point is a pen-up move.
    strokes.push_back({40 + i * 25, (i % 2 ? 420 : 20) + (i % 7) * 9, i % 20 ? 1 : 0});
  }
  signatures.push_back(strokes);
  signatures.push_back({{500, 500, 0}});
  std::vector<VekPenPoint> dense;
  for (LONG i = 0; i < 700; ++i) dense.push_back({(i * 37) % 1990, (i * i) % 990, i % 50 ? 1 : 0});
  signatures.push_back(dense);
  return signatures;
}

marlin::ComPtr<IVekPersistMem> VectorImageOf(const std::vector<VekPenPoint>& points) {
  marlin::ComPtr<IVekVecImage> image;
  marlin::ComPtr<IVekPersistMem> persist;
  if (FAILED(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                              image.ReceiveVoid())))
    return persist;
  const LONG pen[2] = {RGB(0, 0, 128), 35};
  const LONG extent[2] = {2000, 1000}, resolution[2] = {3, 3};
  ULONG count = static_cast<ULONG>(points.size());
  if (SUCCEEDED(image->SetProperties(pen, extent, resolution)) &&
      SUCCEEDED(image->AddPoints(points.data(), &count)))
    image->QueryInterface(IID_IVekPersistMem, persist.ReceiveVoid());
  return persist;
}

marlin::ComPtr<IVekPersistMem> BitmapImageOf(const Bytes& packedDib) {
  marlin::ComPtr<IVekStaticImage> image;
  marlin::ComPtr<IVekPersistMem> persist;
  if (FAILED(CoCreateInstance(CLSID_VekStaticImage, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IVekStaticImage, image.ReceiveVoid())))
    return persist;
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(packedDib.size())) return persist;
  {
    void* to = GlobalLock(block.Get());
    if (!to) return persist;
    std::memcpy(to, packedDib.data(), packedDib.size());
    GlobalUnlock(block.Get());
  }
  if (SUCCEEDED(image->SetDIB(block.Get(), vek::kDibFormatPackedGlobal)))
    image->QueryInterface(IID_IVekPersistMem, persist.ReceiveVoid());
  return persist;
}

Bytes PersistedImage(IVekPersistMem* image) {
  Bytes bytes;
  ULONG size = 0;
  if (!image || FAILED(image->GetSizeMax(&size))) return bytes;
  bytes.resize(size);
  if (FAILED(image->Save(bytes.data(), &size))) return {};
  bytes.resize(size);
  return bytes;
}

std::vector<Bytes> SamplePackedDibs() {
  std::vector<Bytes> dibs;
  constexpr LONG kWidth = 150, kHeight = 50;
  DrawingSurface surface;
  HBITMAP bitmap = CreateCompatibleBitmap(surface.dc(), kWidth, kHeight);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!bitmap || !dc) return dibs;
  // A real signature drawn by the image class, so that the DIBs hold strokes and background.
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all = {0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  vek::VecImageCore core;
  const LONG extent[2] = {2000, 1000}, resolution[2] = {3, 3};
  std::vector<VekPenPoint> points = SampleSignatures()[0];
  ULONG count = static_cast<ULONG>(points.size());
  core.SetProperties(nullptr, extent, resolution);
  core.AddPoints(points.data(), &count);
  core.Draw(dc, &all, 1);
  SelectObject(dc, old);

  struct Format {
    WORD bits;
    bool topDown;
  };
  for (const Format format :
       {Format{1, false}, Format{4, false}, Format{8, false}, Format{16, false}, Format{24, false},
        Format{24, true}, Format{32, false}}) {
    const size_t colours = format.bits <= 8 ? (size_t{1} << format.bits) : 0;
    const size_t stride = ((kWidth * format.bits + 31) / 32) * 4;
    Bytes dib(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + stride * kHeight);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kWidth;
    header->biHeight = format.topDown ? -kHeight : kHeight;
    header->biPlanes = 1;
    header->biBitCount = format.bits;
    header->biCompression = BI_RGB;
    BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    if (GetDIBits(dc, bitmap, 0, kHeight, bits, reinterpret_cast<BITMAPINFO*>(dib.data()),
                  DIB_RGB_COLORS) == kHeight)
      dibs.push_back(std::move(dib));
  }
  DeleteDC(dc);
  DeleteObject(bitmap);
  return dibs;
}

DrawingSurface::DrawingSurface() {
  HDC screen = GetDC(nullptr);
  dc_ = CreateCompatibleDC(screen);
  bitmap_ = CreateCompatibleBitmap(screen, 64, 48);
  ReleaseDC(nullptr, screen);
  if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

DrawingSurface::~DrawingSurface() {
  if (previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

std::vector<RECT> DrawingSurface::Targets() {
  return {RECT{0, 0, 64, 48}, RECT{60, 40, 2, 3}, RECT{10, 10, 10, 10}};
}

ScratchFile::ScratchFile(const char* extension) {
  char folder[MAX_PATH];
  if (!GetTempPathA(sizeof folder, folder)) std::snprintf(folder, sizeof folder, ".\\");
  char name[MAX_PATH + 64];
  std::snprintf(name, sizeof name, "%smarlin-fuzz-%lu%s", folder, GetCurrentProcessId(), extension);
  path_ = name;
}

ScratchFile::~ScratchFile() { DeleteFileA(path_.c_str()); }

bool ScratchFile::Write(const uint8_t* data, size_t size) const {
  marlin::ScopedHandle file(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.IsValid() &&
         (size == 0 || (WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr) &&
                        written == size));
}

Bytes ScratchFile::Read() const {
  Bytes bytes;
  marlin::ScopedHandle file(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return bytes;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
      read != bytes.size())
    bytes.clear();
  return bytes;
}

}  // namespace fuzz
