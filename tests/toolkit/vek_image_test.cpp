// VekImage: carrying an image blob by the size-query convention, and the header rules behind it.
#include "ImageBlob.h"
#include "MarlinTk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An image blob written out by hand: kind at 0, recognisable header bytes, payload length at 28.
Bytes MakeBlob(uint16_t kind, uint32_t payloadLength, uint8_t fill) {
  // The payload length is widened before the sum, so a large value cannot wrap in 32 bits.
  Bytes b(32 + static_cast<size_t>(payloadLength), fill);
  b[0] = static_cast<uint8_t>(kind);
  b[1] = static_cast<uint8_t>(kind >> 8);
  // Each header byte holds its own offset, so a shifted or swapped byte shows up when blobs are
  // compared.
  for (int i = 2; i < 28; ++i) b[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 4; ++i) b[28 + i] = static_cast<uint8_t>(payloadLength >> (8 * i));
  return b;
}

// Asks for the size first, then passes it as the capacity; the second call must report exactly
// that many bytes written.
Bytes CopyOut(VekImage& image) {
  DWORD length = 0;
  EXPECT_EQ(image.GetObjLen(&length), MTK_OK);
  Bytes out(length);
  EXPECT_EQ(image.GetObjectA(out.data(), &length), MTK_OK);
  EXPECT_EQ(length, out.size());
  return out;
}

TEST(VekImage, EmptyObjectLacksItsImage) {
  VekImage image;
  DWORD length = 1234;
  BYTE buffer[64];
  EXPECT_EQ(image.GetObjLen(&length), MTK_E_MISSINGPART);
  EXPECT_EQ(image.GetObjectA(buffer, &length), MTK_E_MISSINGPART);
  // Neither failing call may write through the length pointer.
  EXPECT_EQ(length, 1234u);
}

TEST(VekImage, NullArgumentsAreRefused) {
  VekImage image;
  const Bytes blob = MakeBlob(1, 4, 0x11);
  // An image is held before the null calls, so a refusal cannot be mistaken for the missing-image
  // error.
  ASSERT_EQ(image.SetObject(blob.data()), MTK_OK);
  DWORD length = 64;
  BYTE buffer[64];
  EXPECT_EQ(image.SetObject(nullptr), MTK_E_NULLARG);
  EXPECT_EQ(image.GetObjLen(nullptr), MTK_E_NULLARG);
  EXPECT_EQ(image.GetObjectA(nullptr, &length), MTK_E_NULLARG);
  EXPECT_EQ(image.GetObjectA(buffer, nullptr), MTK_E_NULLARG);
  EXPECT_EQ(CopyOut(image), blob) << "a refused SetObject keeps the image held";
}

TEST(VekImage, CopiesExactlyTheHeaderAndThePayload) {
  // The caller's block may be longer than the blob: only 32 + N bytes belong to it.
  Bytes caller = MakeBlob(6, 100, 0x42);
  // The tail differs from the 0x42 fill, so copying too much would show. SetObject gets no size
  // and must take it from the field at offset 28: 32 + 100 = 132 of the 182 bytes.
  caller.resize(caller.size() + 50, 0xEE);
  VekImage image;
  ASSERT_EQ(image.SetObject(caller.data()), MTK_OK);
  DWORD length = 0;
  ASSERT_EQ(image.GetObjLen(&length), MTK_OK);
  EXPECT_EQ(length, 132u);
  EXPECT_EQ(CopyOut(image), Bytes(caller.begin(), caller.begin() + 132));
}

TEST(VekImage, CapacityBelowTheSizeChangesNothing) {
  VekImage image;
  // A payload of zero is valid and gives the smallest blob, 32 bytes. The temporary vector is gone
  // after this statement, so the later reads work only if VekImage keeps its own copy.
  ASSERT_EQ(image.SetObject(MakeBlob(1, 0, 0).data()), MTK_OK);
  DWORD length = 0;
  ASSERT_EQ(image.GetObjLen(&length), MTK_OK);
  EXPECT_EQ(length, 32u);

  Bytes buffer(32, 0x77);
  length = 31;
  EXPECT_EQ(image.GetObjectA(buffer.data(), &length), MTK_E_BUFFERTOOSMALL);
  EXPECT_EQ(length, 31u);
  EXPECT_EQ(buffer, Bytes(32, 0x77));

  length = 40;  // a larger capacity reports the bytes written
  buffer.assign(40, 0x77);
  ASSERT_EQ(image.GetObjectA(buffer.data(), &length), MTK_OK);
  EXPECT_EQ(length, 32u);
  // The first byte behind the blob is untouched, although the capacity would have allowed writing
  // it.
  EXPECT_EQ(buffer[32], 0x77);
}

TEST(VekImage, SecondSetObjectReplacesTheFirst) {
  VekImage image;
  // The first blob is 532 bytes and the second 39, so a length or tail left over from the first
  // would make the comparison fail.
  ASSERT_EQ(image.SetObject(MakeBlob(1, 500, 0x01).data()), MTK_OK);
  const Bytes second = MakeBlob(6, 7, 0x02);
  ASSERT_EQ(image.SetObject(second.data()), MTK_OK);
  EXPECT_EQ(CopyOut(image), second);
}

TEST(VekImage, LengthThatCannotBeAllocatedLeavesTheObjectEmpty) {
  VekImage image;
  ASSERT_EQ(image.SetObject(MakeBlob(1, 3, 0x01).data()), MTK_OK);
  // Only the header is real: the claimed payload is never read because it cannot be allocated.
  Bytes header = MakeBlob(1, 0, 0);
  for (int i = 0; i < 4; ++i) header[28 + i] = 0xFF;
  // The total would be 32 + 0xFFFFFFFF, which wraps to 31 in 32 bits and must not pass as a small
  // size. Unlike a null argument, this failure also drops the image held before.
  EXPECT_EQ(image.SetObject(header.data()), MTK_E_OUTOFMEMORY);
  DWORD length = 0;
  EXPECT_EQ(image.GetObjLen(&length), MTK_E_MISSINGPART);
}

TEST(VekImage, WorksThroughTheSerialObjectInterface) {
  VekImage image;
  IVekSerialObject& object = image;
  const Bytes blob = MakeBlob(1, 10, 0x33);
  ASSERT_EQ(object.SetObject(blob.data()), MTK_OK);
  DWORD length = 0;
  ASSERT_EQ(object.GetObjLen(&length), MTK_OK);
  Bytes out(length);
  ASSERT_EQ(object.GetObjectA(out.data(), &length), MTK_OK);
  EXPECT_EQ(out, blob);
}

struct BoundsCase {
  const char* name;
  uint32_t payload;  // value of the length field
  size_t available;  // bytes the blob is said to lie in
  bool fits;
};

class ImageBlobBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ImageBlobBounds, ChecksTheClaimedLengthAgainstTheBytesAvailable) {
  const BoundsCase& c = GetParam();
  Bytes header = MakeBlob(1, 0, 0);
  for (int i = 0; i < 4; ++i) header[28 + i] = static_cast<uint8_t>(c.payload >> (8 * i));
  // The block has at least 32 bytes so that the whole header can be written, even when the
  // function is told that only 31 are available.
  Bytes block(c.available < 32 ? 32 : c.available, 0);
  std::copy(header.begin(), header.end(), block.begin());
  // A marker value: on refusal the function must leave the total as it was.
  DWORD total = 0xDEAD;
  EXPECT_EQ(marlintk::ImageBlobLengthWithin(block.data(), c.available, &total), c.fits);
  EXPECT_EQ(total, c.fits ? 32 + c.payload : 0xDEADu);
}

// In LengthThatWraps, 32 + 0xFFFFFFF0 is 16 in 32-bit arithmetic and would seem to fit into 64
// bytes. LargestLength wraps to 31 in the same way. ExactFit and PayloadOneByteShort pin the limit
// at 132 against 131.
INSTANTIATE_TEST_SUITE_P(Blobs, ImageBlobBounds,
                         ::testing::Values(BoundsCase{"HeaderOnly", 0, 32, true},
                                           BoundsCase{"ExactFit", 100, 132, true},
                                           BoundsCase{"RoomToSpare", 100, 200, true},
                                           BoundsCase{"PayloadOneByteShort", 100, 131, false},
                                           BoundsCase{"HeaderCutShort", 0, 31, false},
                                           BoundsCase{"LengthThatWraps", 0xFFFFFFF0u, 64, false},
                                           BoundsCase{"LargestLength", 0xFFFFFFFFu, 64, false}),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
