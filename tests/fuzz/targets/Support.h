// What several targets share: the capture components' image classes made creatable in this
// process, sample signatures and images made by the project's own classes, packed DIBs drawn by
// GDI, and a scratch file for the readers that take a path.
#pragma once

#include "../harness/Mutator.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/com/ClassFactory.h>

#include <windows.h>

#include <string>
#include <vector>

namespace fuzz {

// The real image classes (linked into this program from the components' server) registered with
// COM for this process while this lives, so that readers that create images by class identifier
// create them here, in guarded memory, without a registered server.
class ImageClasses {
 public:
  ImageClasses();
  bool Registered() const;

 private:
  marlin::com::ClassObjectRegistration vector_;
  marlin::com::ClassObjectRegistration bitmap_;
};

// Signatures of a few shapes: strokes with pen-up moves, a single point, many points.
std::vector<std::vector<VekPenPoint>> SampleSignatures();

// A vector image holding `points` (extent 2000 x 1000), and a bitmap image of a drawn signature;
// null when the classes are not registered.
marlin::ComPtr<IVekPersistMem> VectorImageOf(const std::vector<VekPenPoint>& points);
marlin::ComPtr<IVekPersistMem> BitmapImageOf(const Bytes& packedDib);

// An image's persisted form.
Bytes PersistedImage(IVekPersistMem* image);

// A signature drawn by the vector image class into a bitmap and read back by GetDIBits as packed
// DIBs of 1, 4, 8, 16, 24 and 32 bits per pixel (one of them top-down).
std::vector<Bytes> SamplePackedDibs();

// A memory device context with a small bitmap, for drawing images into.
class DrawingSurface {
 public:
  DrawingSurface();
  ~DrawingSurface();
  DrawingSurface(const DrawingSurface&) = delete;
  DrawingSurface& operator=(const DrawingSurface&) = delete;
  HDC dc() const { return dc_; }
  // Rectangles of a few shapes: a normal one, a flipped one, an empty one.
  static std::vector<RECT> Targets();

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A file of this process's own in the temporary folder, rewritten for every input.
class ScratchFile {
 public:
  explicit ScratchFile(const char* extension);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }
  bool Write(const uint8_t* data, size_t size) const;
  Bytes Read() const;

 private:
  std::string path_;
};

}  // namespace fuzz
