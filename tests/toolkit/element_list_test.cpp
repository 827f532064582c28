// Element lists: writing with Serialize, walking with Unserialize, and the bounded walk that
// readers of other people's blocks use.
#include "ByteBuilder.h"
#include "ElementList.h"
#include "MarlinTk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using namespace marlin_testing;  // byte builders
using Bytes = std::vector<uint8_t>;
using Element = VekCompoundObject::tag_Object;

// Exposes the protected list operations the containers use.
class ElementList : public VekCompoundObject {
 public:
  using VekCompoundObject::Serialize;
  using VekCompoundObject::Unserialize;
};

// Appends an element header written out by hand, independently of the code under test.
// A header whose length need not match the data that follows.
void PutHeader(Bytes& b, uint32_t tag, uint32_t length) {
  // The header takes 8 bytes, tag first and then length. No data follows, which lets a test claim
  // a length that the block does not hold.
  PutU32(b, tag);
  PutU32(b, length);
}

TEST(Serialize, WritesHeaderAndDataAndReturnsNextPlace) {
  ElementList list;
  // The 0xCC filler shows up any write past the element: 8 header bytes and 3 data bytes end at
  // offset 11, and the last 5 bytes must keep the filler.
  Bytes out(16, 0xCC);
  const char data[] = {'a', 'b', 'c'};
  BYTE* next = list.Serialize(out.data(), 0x300, data, 3);
  EXPECT_EQ(next, out.data() + 11);
  EXPECT_THAT(out, ElementsAreArray(Bytes{0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b',
                                          'c', 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}));
}

TEST(Serialize, EndMarkerIsEightBytesWithNoData) {
  ElementList list;
  Bytes out(10, 0xCC);
  // Null data is accepted here because the length is 0; the misuse test below pairs null data with
  // a length of 5 and is refused.
  BYTE* next = list.Serialize(out.data(), TAG_END, nullptr, 0);
  EXPECT_EQ(next, out.data() + 8);
  EXPECT_THAT(out, ElementsAreArray(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xCC, 0xCC}));
}

TEST(Serialize, MisuseWritesNothingAndReturnsNull) {
  ElementList list;
  Bytes out(16, 0xCC);
  const Bytes untouched = out;
  EXPECT_EQ(list.Serialize(out.data(), TAG_IMAGE, nullptr, 5), nullptr);
  EXPECT_EQ(list.Serialize(nullptr, TAG_IMAGE, "abc", 3), nullptr);
  EXPECT_EQ(out, untouched);
}

TEST(Unserialize, ReturnsElementFieldsAndNextElement) {
  Bytes block;
  // The header fills offsets 0 to 7 and the data 8 to 12, so the end marker starts at 13.
  PutElement(block, TAG_CERT, {1, 2, 3, 4, 5});
  PutEndMarker(block);
  ElementList list;
  DWORD tag = 0, length = 0;
  const BYTE* data = nullptr;
  const BYTE* next = list.Unserialize(block.data(), &tag, &data, &length);
  EXPECT_EQ(tag, TAG_CERT);
  EXPECT_EQ(length, 5u);
  // The data pointer points into the block itself and no copy is made, so the block must outlive
  // any use of it.
  EXPECT_EQ(data, block.data() + 8);
  EXPECT_EQ(next, block.data() + 13);
  EXPECT_EQ(list.Unserialize(next, &tag, &data, &length), nullptr);
}

TEST(Unserialize, EndMarkerStopsWhateverItsLengthAndLeavesOutputsAlone) {
  Bytes block;
  // Nothing follows this header, so a walk that believed the length of 1234 would leave the block.
  PutHeader(block, 0xFFFFFFFFu, 1234);
  ElementList list;
  // The outputs start with recognisable values, the pointer aimed at a local, so that any write to
  // them would be noticed.
  DWORD tag = 77, length = 88;
  const BYTE* data = reinterpret_cast<const BYTE*>(&tag);
  EXPECT_EQ(list.Unserialize(block.data(), &tag, &data, &length), nullptr);
  EXPECT_EQ(tag, 77u);
  EXPECT_EQ(length, 88u);
  EXPECT_EQ(data, reinterpret_cast<const BYTE*>(&tag));
  EXPECT_EQ(list.Unserialize(nullptr, &tag, &data, &length), nullptr);
}

TEST(Unserialize, ZeroLengthElementPointsAtTheNextElement) {
  Bytes block;
  PutElement(block, TAG_ID, {});
  PutElement(block, TAG_CERT, {9});
  PutEndMarker(block);
  ElementList list;
  // Starting at 99 proves that a zero length is really written and not just left over.
  DWORD tag = 0, length = 99;
  const BYTE* data = nullptr;
  const BYTE* next = list.Unserialize(block.data(), &tag, &data, &length);
  EXPECT_EQ(tag, TAG_ID);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(data, block.data() + 8);
  // With no data, the data pointer and the next element are the same address, offset 8. Reading
  // through data here would read the next header, so length has to be checked first.
  EXPECT_EQ(next, data);
  list.Unserialize(next, &tag, &data, &length);
  EXPECT_EQ(tag, TAG_CERT);
  EXPECT_EQ(*data, 9);
}

// The readers' idiom: walk to the end, keep the tags they know, pass over every other tag.
TEST(Unserialize, ReaderPassesOverUnknownTags) {
  Bytes block;
  PutElement(block, TAG_IMAGE, {'i', 'm', 'g'});
  PutElement(block, 7, {'?', '?'});
  PutElement(block, TAG_ID, {'i', 'd'});
  PutEndMarker(block);

  ElementList list;
  Bytes image, id;
  int seen = 0;
  DWORD tag = 0, length = 0;
  const BYTE* data = nullptr;
  // The condition moves e on before the body runs: inside the loop tag, data and length describe
  // the element just read, while e already points at the one after it. Unserialize is given no end
  // address, so this loop depends on the block having an end marker.
  for (const BYTE* e = block.data(); (e = list.Unserialize(e, &tag, &data, &length)) != nullptr;) {
    ++seen;
    if (tag == TAG_IMAGE) image.assign(data, data + length);
    if (tag == TAG_ID) id.assign(data, data + length);
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(image, (Bytes{'i', 'm', 'g'}));
  EXPECT_EQ(id, (Bytes{'i', 'd'}));
}

TEST(ElementWalk, ReadsWhatSerializeWrote) {
  ElementList list;
  const Bytes first = {1, 2, 3};
  const Bytes second(300, 0x5A);
  // The total starts with the end marker, and each call adds 8 header bytes to the data length: 8
  // + 11 + 8 + 308 = 335.
  DWORD total = marlintk::kEndMarkerSize;
  ASSERT_TRUE(marlintk::AddElementSize(&total, 3));
  ASSERT_TRUE(marlintk::AddElementSize(&total, 0));
  ASSERT_TRUE(marlintk::AddElementSize(&total, 300));
  ASSERT_EQ(total, 8u + 11 + 8 + 308);

  Bytes block(total);
  BYTE* p = list.Serialize(block.data(), TAG_CERT, first.data(), 3);
  p = list.Serialize(p, 7, nullptr, 0);
  p = list.Serialize(p, TAG_SIGNATURE, second.data(), 300);
  p = list.Serialize(p, TAG_END, nullptr, 0);
  // The bytes written must match the computed total exactly; a difference would mean that the size
  // sum and Serialize disagree about the layout.
  ASSERT_EQ(p, block.data() + block.size());

  marlintk::ElementWalk walk(block.data(), block.data() + block.size());
  Element e{};
  ASSERT_EQ(walk.Next(&e), marlintk::ElementWalk::kElement);
  EXPECT_EQ(e.tag, TAG_CERT);
  EXPECT_EQ(Bytes(e.data, e.data + e.length), first);
  ASSERT_EQ(walk.Next(&e), marlintk::ElementWalk::kElement);
  EXPECT_EQ(e.tag, 7u);
  EXPECT_EQ(e.length, 0u);
  ASSERT_EQ(walk.Next(&e), marlintk::ElementWalk::kElement);
  EXPECT_EQ(e.tag, TAG_SIGNATURE);
  EXPECT_EQ(Bytes(e.data, e.data + e.length), second);
  EXPECT_EQ(walk.Next(&e), marlintk::ElementWalk::kEnd);
  // Asking again after the end gives kEnd once more, so a caller may repeat the call.
  EXPECT_EQ(walk.Next(&e), marlintk::ElementWalk::kEnd);
}

// One block and what a bounded walk must make of it: how many whole elements come out before it
// stops, and with which step. The name becomes part of the test's name, so it must be unique and
// hold letters, digits or underscores.
struct WalkCase {
  const char* name;
  Bytes block;
  int elementsBeforeStop;
  marlintk::ElementWalk::Step stop;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Header(uint32_t tag, uint32_t length) {
  Bytes b;
  PutHeader(b, tag, length);
  return b;
}

class ElementWalkBounds : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ElementWalkBounds, StopsAtTheEndMarkerOrReportsAnOverrun) {
  const WalkCase& c = GetParam();
  // The block is copied to a buffer of exactly its size, so a read past it is a read past the end.
  std::vector<uint8_t> block(c.block);
  const BYTE* end = block.data() + block.size();
  marlintk::ElementWalk walk(block.data(), end);
  Element e{};
  int elements = 0;
  marlintk::ElementWalk::Step step;
  while ((step = walk.Next(&e)) == marlintk::ElementWalk::kElement) {
    ++elements;
    // An element is handed out after its length has been checked, so its data must end inside the
    // block, at the latest exactly on end.
    EXPECT_LE(e.data + e.length, end);
  }
  EXPECT_EQ(elements, c.elementsBeforeStop);
  EXPECT_EQ(step, c.stop);
  EXPECT_EQ(walk.Next(&e), c.stop) << "a stopped walk stays stopped";
}

using S = marlintk::ElementWalk;
// A block has to finish with a whole 8-byte end marker; an empty block, or four 0xFF bytes alone,
// counts as an overrun. LengthOneByteTooLong claims 11 bytes where 10 remain. In
// LengthThatWrapsAPointer, adding 0xFFFFFFF8 to a 32-bit address gives the address minus 8, which
// lies before end, so a check must compare the length with the bytes left and not add it to the
// pointer first.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ElementWalkBounds,
    ::testing::Values(
        WalkCase{"EndMarkerOnly", Header(0xFFFFFFFFu, 0), 0, S::kEnd},
        WalkCase{"BytesAfterEndMarkerIgnored", Concat({Header(0xFFFFFFFFu, 0), Bytes(8, 0)}), 0,
                 S::kEnd},
        WalkCase{"ElementThatFillsTheBlockExactly",
                 Concat({Header(TAG_CERT, 2), Bytes{1, 2}, Header(0xFFFFFFFFu, 0)}), 1, S::kEnd},
        WalkCase{"EmptyBlock", Bytes{}, 0, S::kOverrun},
        WalkCase{"TruncatedHeader", Bytes{0x03, 0, 0, 0, 0x02}, 0, S::kOverrun},
        WalkCase{"LengthOneByteTooLong", Concat({Header(TAG_CERT, 11), Bytes(10, 1)}), 0,
                 S::kOverrun},
        WalkCase{"LengthThatWrapsAPointer", Concat({Header(TAG_CERT, 0xFFFFFFF8u), Bytes(16, 0)}),
                 0, S::kOverrun},
        WalkCase{"SecondElementRunsPast",
                 Concat({Header(TAG_IMAGE, 1), Bytes{7}, Header(TAG_ID, 100), Bytes(20, 0)}), 1,
                 S::kOverrun},
        WalkCase{"MissingEndMarker", Concat({Header(TAG_CERT, 2), Bytes{1, 2}}), 1, S::kOverrun},
        WalkCase{"EndMarkerCutShort", Concat({Header(TAG_CERT, 0), Bytes{0xFF, 0xFF, 0xFF, 0xFF}}),
                 1, S::kOverrun}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(AddElementSize, RefusesTotalsThatOverflow) {
  // 0xFFFFFFEB plus 8 header bytes plus 12 data bytes is exactly 0xFFFFFFFF, the largest total
  // that fits.
  DWORD total = 0xFFFFFFFFu - 20;
  EXPECT_TRUE(marlintk::AddElementSize(&total, 12));
  EXPECT_EQ(total, 0xFFFFFFFFu);
  total = 8;
  // Header and data together still fit, at 0xFFFFFFFF, but adding the 8 already in the total would
  // wrap to 7.
  EXPECT_FALSE(marlintk::AddElementSize(&total, 0xFFFFFFFFu - 8));
  EXPECT_EQ(total, 8u) << "a refused size leaves the total alone";
  // Here the length plus its header wraps to 7 by itself, before the total comes in, so both
  // additions need a check.
  EXPECT_FALSE(marlintk::AddElementSize(&total, 0xFFFFFFFFu));
}

}  // namespace
