// The image classes as COM objects: the point enumerator, Clone and the class identifiers.
#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>
#include <vector>

namespace {

using marlin::ComPtr;

// Checks the image classes through their COM interfaces, from creation by class identifier to
// enumeration, cloning and saving. FivePoints() supplies a ready vector image with known points,
// and Saved() turns an image into bytes so that a clone can be compared with its original. COM is
// initialised and closed around each test; the interface pointers are locals of the test bodies,
// so they are released before TearDown closes COM.
class ImageObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  // A ready vector image with five points: a stroke of three and one of two.
  static ComPtr<IVekVecImage> FivePoints() {
    ComPtr<IVekVecImage> image;
    // EXPECT is used here because ASSERT returns without a value, which a function with a result
    // does not allow.
    EXPECT_EQ(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                               image.ReceiveVoid()),
              S_OK);
    const LONG extent[2] = {500, 200}, resolution[2] = {4, 4}, pen[2] = {0x0000FF, 40};
    EXPECT_EQ(image->SetProperties(pen, extent, resolution), S_OK);
    // The down values 0, 1 and 7 let the tests show that any non-zero value is read back as the
    // same pen-down flag.
    const VekPenPoint points[5] = {
        {10, 10, 0}, {20, 15, 1}, {30, 40, 7}, {100, 100, 0}, {120, 90, 1}};
    ULONG count = 5;
    EXPECT_EQ(image->AddPoints(points, &count), S_OK);
    return image;
  }

  static std::vector<BYTE> Saved(IUnknown* image) {
    ComPtr<IVekPersistMem> persist;
    EXPECT_EQ(image->QueryInterface(IID_IVekPersistMem, persist.ReceiveVoid()), S_OK);
    ULONG size = 0;
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    std::vector<BYTE> bytes(size);
    EXPECT_EQ(persist->Save(bytes.data(), &size), S_OK);
    // GetSizeMax gives only an upper bound; Save replaces it with the length used, and the rest is
    // cut off so that it cannot disturb a comparison.
    bytes.resize(size);
    return bytes;
  }
};

TEST_F(ImageObjects, EnumeratorWalksTheLivePointList) {
  ComPtr<IVekVecImage> image = FivePoints();
  ComPtr<IVekEnumPoints> points;
  ASSERT_EQ(image->EnumPoints(points.Receive()), S_OK);
  VekPenPoint got[10] = {};
  ULONG fetched = 99;
  ASSERT_EQ(points->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].x, 10);
  EXPECT_EQ(got[0].down, 0);
  EXPECT_EQ(got[1].y, 15);
  EXPECT_EQ(got[1].down, 0x8000) << "pen down reads back as 0x8000";

  ComPtr<IVekEnumPoints> copy;
  // Cloned after two points, so the copy must deliver the third (x = 30) even once the original
  // has run to the end.
  ASSERT_EQ(points->Clone(copy.Receive()), S_OK);
  // Asks for ten with three left: the three are delivered, and S_FALSE reports the shortfall.
  ASSERT_EQ(points->Next(10, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(got[0].x, 30);
  EXPECT_EQ(got[0].down, 0x8000) << "any non-zero down is pen down";
  ASSERT_EQ(copy->Next(1, got, nullptr), S_OK) << "the clone kept its own position";
  EXPECT_EQ(got[0].x, 30);

  // The enumerator reads the image's current points and keeps the image alive.
  const VekPenPoint more = {200, 100, 1};
  ULONG one = 1;
  ASSERT_EQ(image->AddPoints(&more, &one), S_OK);
  image.Reset();
  // The enumerator had reached the end at five points; the sixth, added since, is now found,
  // although the test has given up its own reference to the image.
  ASSERT_EQ(points->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].x, 200);
  EXPECT_EQ(points->Next(1, got, nullptr), S_FALSE);
}

TEST_F(ImageObjects, EnumeratorArgumentsSkipAndReset) {
  ComPtr<IVekVecImage> image = FivePoints();
  ComPtr<IVekEnumPoints> points;
  ASSERT_EQ(image->EnumPoints(points.Receive()), S_OK);
  VekPenPoint got[2];
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(1, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(points->Next(0, got, &fetched), E_INVALIDARG);
  // The count may be left out only when a single point is requested, as the calls with 1 show.
  EXPECT_EQ(points->Next(2, got, nullptr), E_INVALIDARG);
  EXPECT_EQ(points->Skip(4), S_OK);
  // Delivers the fifth point, which also shows that the refused calls above did not move the
  // position.
  ASSERT_EQ(points->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].x, 120);
  EXPECT_EQ(points->Reset(), S_OK);
  EXPECT_EQ(points->Skip(5), S_FALSE) << "skipping exactly the remaining points ends the walk";
  EXPECT_EQ(points->Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(points->Reset(), S_OK);
  // A count far beyond the list must stop at its end like any other skip that gets there.
  EXPECT_EQ(points->Skip(0xFFFFFFFFu), S_FALSE);
  EXPECT_EQ(points->Clone(nullptr), E_POINTER);

  ComPtr<IVekVecImage> fresh;
  ASSERT_EQ(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekVecImage,
                             fresh.ReceiveVoid()),
            S_OK);
  // This image never had SetProperties called, unlike the one from FivePoints().
  EXPECT_EQ(fresh->EnumPoints(points.Receive()), E_UNEXPECTED) << "not ready";
  EXPECT_EQ(fresh->EnumPoints(nullptr), E_POINTER);
}

TEST_F(ImageObjects, VectorCloneCopiesEverythingAndIsIndependent) {
  ComPtr<IVekVecImage> image = FivePoints();
  ComPtr<IVekSigImage> copy;
  ASSERT_EQ(image->Clone(copy.Receive()), S_OK);
  EXPECT_EQ(Saved(copy.Get()), Saved(image.Get()));
  ComPtr<IVekVecImage> vector;
  ASSERT_EQ(copy->QueryInterface(IID_IVekVecImage, vector.ReceiveVoid()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(vector.Get()), static_cast<IUnknown*>(copy.Get()))
      << "IVekVecImage and IVekSigImage share one vtable";
  LONG pen[2];
  ASSERT_EQ(vector->GetPen(pen), S_OK);
  EXPECT_EQ(pen[0], 0x0000FF);
  EXPECT_EQ(pen[1], 40);
  // Changes the clone only after the comparisons, then counts the original's points to prove that
  // the two share no list.
  ASSERT_EQ(vector->Clear(), S_OK);
  ULONG count = 0;
  ASSERT_EQ(image->GetPointCount(&count), S_OK);
  EXPECT_EQ(count, 5u) << "clearing the clone leaves the original";
  EXPECT_EQ(image->Clone(nullptr), E_POINTER);
}

TEST_F(ImageObjects, StaticCloneCopiesTheBitmap) {
  ComPtr<IVekStaticImage> image;
  ASSERT_EQ(CoCreateInstance(CLSID_VekStaticImage, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IVekStaticImage, image.ReceiveVoid()),
            S_OK);
  // A 4 x 2 black 24-bit DIB.
  const size_t bitsSize = 2 * 12;
  // A row of four 3-byte pixels is 12 bytes, already a multiple of 4, so two rows need 24 bytes
  // without padding. Zeroed memory makes the pixels black and leaves biSizeImage at 0, which
  // BI_RGB allows.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + bitsSize);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = 4;
  header->biHeight = 2;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  GlobalUnlock(dib);
  ASSERT_EQ(image->SetDIB(dib, 1), S_OK);
  // Freed before the image is cloned and saved, so the image must not depend on the caller's
  // block.
  GlobalFree(dib);

  ComPtr<IVekSigImage> copy;
  ASSERT_EQ(image->Clone(copy.Receive()), S_OK);
  EXPECT_EQ(Saved(copy.Get()), Saved(image.Get()));
  // Two empty images would also compare equal; more than 72 bytes shows that there is content
  // behind the headers.
  EXPECT_GT(Saved(copy.Get()).size(), 32u + sizeof(BITMAPINFOHEADER));
}

TEST_F(ImageObjects, ClassIdentifiers) {
  for (const CLSID* clsid : {&CLSID_VekVecImage, &CLSID_VekStaticImage}) {
    ComPtr<IVekPersistMem> persist;
    ASSERT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVekPersistMem,
                               persist.ReceiveVoid()),
              S_OK);
    CLSID reported;
    ASSERT_EQ(persist->GetClassID(&reported), S_OK);
    // The object must report the identifier it was created with, for both classes in the loop.
    EXPECT_TRUE(reported == *clsid);
    EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
  }
}

}  // namespace
