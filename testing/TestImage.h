// A small image class for tests that need an image object of a known persisted form: a COM
// object with IVekPersistMem whose persisted form is the 32-byte image header (kind at 0, payload
// length at 28) and the payload. Registered in the test process only.
//
// Signature files create only the two image classes of the capture components, so test images
// stand in for one of them: by default they report, and are registered under, the bitmap image's
// class identifier, which in this process then wins over the registered component. Tests that need
// a class a file must never create register them under CLSID_TestImage.
#pragma once

#include <VekComponents.h>
#include <marlin/com/ClassFactory.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace marlin_testing {

// A class identifier of the tests' own, that no signature file may name.
inline constexpr CLSID CLSID_TestImage = {
    0x85a469a7, 0xe17d, 0x415e, {0x9e, 0xc4, 0x60, 0x8e, 0xe2, 0x4a, 0x88, 0x01}};

// What a test image is told to get wrong.
enum TestImageFailure : unsigned {
  kFailNothing = 0,
  kFailGetClassID = 1,
  kFailGetSizeMax = 2,
  kFailSave = 4,
};

// A persisted image: header with `kind` and the payload length, then `payloadLength` bytes
// counting up from `seed`.
std::vector<uint8_t> MakeImageBlob(uint16_t kind, uint32_t payloadLength, uint8_t seed = 0);

// A new test image holding `blob` (its persisted form) and reporting `clsid`, with one reference
// for the caller.
IVekPersistMem* NewTestImage(const std::vector<uint8_t>& blob, unsigned failures = kFailNothing,
                             ULONG sizeMaxSlack = 0, REFCLSID clsid = CLSID_VekStaticImage);

// The persisted form an image object saves, through IVekPersistMem.
std::vector<uint8_t> SavedBytes(IUnknown* image);

// Test images alive in the process.
long LiveTestImages();

// Makes test images creatable under `clsid` with CoCreateInstance in this process for one scope.
// COM must be initialised on the thread.
class ScopedTestImageClass {
 public:
  explicit ScopedTestImageClass(REFCLSID clsid = CLSID_VekStaticImage);
  ScopedTestImageClass(const ScopedTestImageClass&) = delete;
  ScopedTestImageClass& operator=(const ScopedTestImageClass&) = delete;
  bool Registered() const { return registration_.Result() == S_OK; }
  // How many objects COM has created through this registration.
  long Created() const { return created_; }

 private:
  long created_ = 0;
  marlin::com::ClassObjectRegistration registration_;
};

}  // namespace marlin_testing
