// The capture components' readers: the two images' persisted forms, the DIB a bitmap image is
// given, and the pen-point and BMP files the file window reads.
#include "../harness/FaultReporter.h"
#include "../harness/Target.h"
#include "Support.h"

#include <SignatureFiles.h>
#include <StaticImageCore.h>
#include <VecImageCore.h>
#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>

#include "../../../components/server/Classes.h"

#include <algorithm>
#include <memory>

namespace fuzz {

namespace {

// Draws a loaded image into every target rectangle, with another flag combination each time.
template <typename Core>
void DrawEverywhere(const Core& core, const DrawingSurface& surface) {
  DWORD flags = 0;
  for (const RECT& target : DrawingSurface::Targets()) core.Draw(surface.dc(), &target, flags++);
  core.Draw(surface.dc(), &DrawingSurface::Targets().front(), 3);
}

// What an image saves it loads again, and saves the same: the persisted form is stable after one
// round.
template <typename Core>
void CheckRoundTrip(const Core& loaded, const char* what) {
  ULONG size = 0;
  if (FAILED(loaded.GetSizeMax(&size))) return;
  Bytes first(size);
  if (FAILED(loaded.Save(first.data(), &size))) return;
  first.resize(size);
  Core again;
  ULONG length = size;
  if (FAILED(again.Load(first.data(), &length))) FaultReporter::Fail(what);
  ULONG secondSize = 0;
  Bytes second;
  if (SUCCEEDED(again.GetSizeMax(&secondSize))) {
    second.resize(secondSize);
    if (FAILED(again.Save(second.data(), &secondSize))) second.clear();
    second.resize(std::min<size_t>(second.size(), secondSize));
  }
  if (second != first) FaultReporter::Fail(what);
}

// Loads an image's persisted form, draws it and saves it again.
template <typename Core>
class PersistedImageTarget final : public Target {
 public:
  explicit PersistedImageTarget(bool vector) : vector_(vector) {}

  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    if (!classes_.Registered()) return seeds;
    if (vector_) {
      for (const auto& points : SampleSignatures())
        seeds.push_back(PersistedImage(VectorImageOf(points).Get()));
    } else {
      for (const Bytes& dib : SamplePackedDibs())
        seeds.push_back(PersistedImage(BitmapImageOf(dib).Get()));
    }
    seeds.erase(
        std::remove_if(seeds.begin(), seeds.end(), [](const Bytes& b) { return b.empty(); }),
        seeds.end());
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    Core core;
    ULONG length = static_cast<ULONG>(size);
    // The length a vector image reports counts 4 bytes a point, not the bytes it read.
    if (FAILED(core.Load(data, &length))) return;
    LONG pair[2];
    core.GetSize(pair);
    core.GetExtent(pair);
    core.GetResolution(pair);
    DrawEverywhere(core, surface_);
    CheckRoundTrip(core, "a saved image does not load again as itself");
  }

 private:
  bool vector_;
  ImageClasses classes_;
  DrawingSurface surface_;
};

// A packed DIB as SetDIB takes it, in a movable global block (guarded like every block).
class DibTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds = SamplePackedDibs();
    // And the 4-bit run-length-encoded DIB a bitmap image keeps, past its 32-byte header.
    if (classes_.Registered() && !seeds.empty()) {
      const Bytes saved = PersistedImage(BitmapImageOf(seeds.back()).Get());
      if (saved.size() > vek::kStaticImageHeaderSize)
        seeds.emplace_back(saved.begin() + vek::kStaticImageHeaderSize, saved.end());
    }
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) FaultReporter::Fail("no global block for the input");
    if (size) {
      std::memcpy(GlobalLock(block), data, size);
      GlobalUnlock(block);
    }
    vek::StaticImageCore core;
    if (SUCCEEDED(core.SetDIB(block, vek::kDibFormatPackedGlobal))) {
      DrawEverywhere(core, surface_);
      CheckRoundTrip(core, "an image made from a DIB does not load again as itself");
    }
    GlobalFree(block);
  }

  size_t MaxInputSize() const override { return 256 * 1024; }

 private:
  ImageClasses classes_;
  DrawingSurface surface_;
};

// The pen-point file of a signature, as the documented layout has it: the file's y axis points up.
Bytes PenPointFileOf(const std::vector<VekPenPoint>& points, uint16_t version) {
  Bytes file(2 * 6 + 3 + 5 + 2 + 4 * points.size());
  marlin::ByteWriter w(file.data(), file.size());
  w.WriteU16(version).WriteU16(0);
  // Three skipped blocks: empty, three bytes, five bytes.
  w.WriteU16(0).WriteU16(3).WriteBytes("abc", 3).WriteU16(5).WriteBytes("defgh", 5);
  w.WriteU16(static_cast<uint16_t>(points.size()));
  for (const VekPenPoint& p : points)
    w.WriteU16(static_cast<uint16_t>((p.x & 0x7FFF) | (p.down ? 0x8000 : 0)))
        .WriteU16(static_cast<uint16_t>(1000 - p.y));
  return file;
}

class PenPointTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    uint16_t version = 1;
    for (const auto& points : SampleSignatures())
      seeds.push_back(PenPointFileOf(points, version++));
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    if (!scratch_.Write(data, size)) FaultReporter::Fail("the scratch file cannot be written");
    vek::PenPointSignature signature;
    if (FAILED(vek::ReadPenPointFile(scratch_.Path().c_str(), &signature))) return;
    marlin::ComPtr<IVekVecImage> image;
    if (FAILED(vek::CreateVecImage(nullptr, IID_IVekVecImage, image.ReceiveVoid())))
      FaultReporter::Fail("no vector image");
    if (FAILED(vek::LoadPenPointImage(signature, image.Get()))) return;
    for (const RECT& target : DrawingSurface::Targets()) image->Draw(surface_.dc(), &target, 2);
  }

 private:
  ScratchFile scratch_{".pps"};
  DrawingSurface surface_;
};

// A BMP file: the 14-byte file header, then the packed DIB.
class BmpFileTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    for (const Bytes& dib : SamplePackedDibs()) {
      Bytes file(vek::kBmpFileHeaderSize + dib.size());
      marlin::ByteWriter w(file.data(), file.size());
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
      const uint32_t colours = header->biBitCount <= 8 ? (1u << header->biBitCount) : 0;
      w.WriteU16(0x4D42).WriteU32(static_cast<uint32_t>(file.size())).WriteU32(0);
      w.WriteU32(vek::kBmpFileHeaderSize + header->biSize + colours * 4);
      w.WriteBytes(dib.data(), dib.size());
      seeds.push_back(std::move(file));
    }
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    if (!scratch_.Write(data, size)) FaultReporter::Fail("the scratch file cannot be written");
    HGLOBAL dib = nullptr;
    if (FAILED(vek::ReadBmpFile(scratch_.Path().c_str(), &dib))) return;
    vek::StaticImageCore core;
    if (SUCCEEDED(core.SetDIB(dib, vek::kDibFormatPackedGlobal))) DrawEverywhere(core, surface_);
    GlobalFree(dib);
  }

  size_t MaxInputSize() const override { return 256 * 1024; }

 private:
  ScratchFile scratch_{".bmp"};
  DrawingSurface surface_;
};

const TargetRegistration kVecImage("vecimage", [] {
  return std::unique_ptr<Target>(new PersistedImageTarget<vek::VecImageCore>(true));
});
const TargetRegistration kStaticImage("staticimage", [] {
  return std::unique_ptr<Target>(new PersistedImageTarget<vek::StaticImageCore>(false));
});
const TargetRegistration kDib("dib", [] { return std::unique_ptr<Target>(new DibTarget); });
const TargetRegistration kPenPoint("penpoint",
                                   [] { return std::unique_ptr<Target>(new PenPointTarget); });
const TargetRegistration kBmpFile("bmpfile",
                                  [] { return std::unique_ptr<Target>(new BmpFileTarget); });

}  // namespace

}  // namespace fuzz
