// The content buffer's growth rules and the timing log's line, without Word.
#include <ContentBuffer.h>
#include <TimingLog.h>

#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using marlin::content::ContentBuffer;
using marlin::content::TimingLine;

constexpr SIZE_T kStart = 102400;

// Only an end beyond the current capacity grows the block, to that end plus 51200: 102401 gives
// 153601, while 102400 still fits and stays.
TEST(ContentBufferCapacity, LongStoryReservesItsLengthAndAStep) {
  struct Case {
    long end;
    SIZE_T capacity;
  };
  for (const Case& c :
       {Case{0, kStart}, Case{102400, kStart}, Case{102401, 153601}, Case{300000, 351200}}) {
    ContentBuffer buffer(0, kStart);
    buffer.BeginStory(c.end);
    EXPECT_EQ(buffer.Capacity(), c.capacity) << "story end " << c.end;
  }
  ContentBuffer big(0, 400000);
  big.BeginStory(300000);
  EXPECT_EQ(big.Capacity(), 400000u) << "a block that is large enough stays";
}

TEST(ContentBufferCapacity, MatchesGrowTheBlockOncePastSeventyPercent) {
  // Each match adds 8 bytes. The first lands on 71680 and the second passes it, adding 51200; the
  // third is far below the new limit, 70 % of 153600 (107520).
  ContentBuffer buffer(71672, kStart);  // 8 bytes short of 70 % of 102400 (71680)
  buffer.AppendMatch(1, 2);
  EXPECT_EQ(buffer.Capacity(), kStart) << "at 70 % exactly";
  buffer.AppendMatch(3, 4);
  EXPECT_EQ(buffer.Capacity(), kStart + 51200);
  buffer.AppendMatch(5, 6);
  EXPECT_EQ(buffer.Capacity(), kStart + 51200) << "one step, then 70 % of the new size";
}

TEST(ContentBufferCapacity, OtherAppendsGrowOnlyWhenTheyWouldNotFit) {
  // Four bytes are free, so the U32 fills the block exactly without growth, although it is far
  // past 70 %. The U16 then needs one step.
  ContentBuffer buffer(kStart - 4, kStart);
  buffer.AppendU32(1);
  EXPECT_EQ(buffer.Capacity(), kStart);
  buffer.AppendU16(2);
  EXPECT_EQ(buffer.Capacity(), kStart + 51200);
  EXPECT_EQ(buffer.Length(), kStart + 2);
}

TEST(ContentBufferCommit, WritesAfterTheUsedBytesAndZeroFillsTheGrowth) {
  marlin::GlobalBlock block;
  ASSERT_TRUE(block.AllocateZeroed(16));
  {
    // The inner scope unlocks the block before CommitTo may reallocate it.
    marlin::GlobalLockGuard lock(block.Get());
    std::memcpy(lock.Bytes(), "used", 4);
  }
  ContentBuffer buffer(4, 16);
  buffer.AppendText("BOLD");
  buffer.AppendI32(-2);
  buffer.AppendFloat(1.0f);
  // Raises the capacity only; the length stays at 16.
  buffer.BeginStory(200000);  // capacity 251200
  HGLOBAL handle = block.Get();
  ASSERT_TRUE(buffer.CommitTo(&handle));
  // CommitTo may have replaced the handle, so the block gives up the old one without freeing it
  // before it adopts the result.
  block.Take();
  block.Reset(handle);
  // GlobalSize may round up, so only a lower bound holds.
  ASSERT_GE(GlobalSize(handle), 251200u);
  marlin::GlobalLockGuard lock(handle);
  // Numbers are stored little-endian: -2 as FE FF FF FF, 1.0f (0x3F800000) as 00 00 80 3F.
  const std::vector<uint8_t> start(lock.Bytes(), lock.Bytes() + 16);
  const std::vector<uint8_t> expected = {'u',  's',  'e',  'd',  'B',  'O',  'L',  'D',
                                         0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(start, expected);
  for (SIZE_T i = 16; i < lock.Size(); ++i) ASSERT_EQ(lock.Bytes()[i], 0) << "at " << i;
  EXPECT_EQ(buffer.Length(), 16u);
}

TEST(TimingLogLine, IsFormattedWithTheSpeedInCharactersPerSecond) {
  struct Case {
    long characters;
    DWORD milliseconds;
    const char* line;
  };
  // The speed is characters * 1000 / milliseconds, truncated (7000 / 3 gives 2333) and capped at
  // the largest 32-bit signed value, which 3000000000 exceeds.
  const Case cases[] = {
      {1000, 250, "OLE METHOD: 1000 chars\tin 250 msecs\tSpeed: 4000 (chars/sec)\r\n"},
      {7, 3, "OLE METHOD: 7 chars\tin 3 msecs\tSpeed: 2333 (chars/sec)\r\n"},
      // Within one tick: taken as 1 ms.
      {31, 0, "OLE METHOD: 31 chars\tin 0 msecs\tSpeed: 31000 (chars/sec)\r\n"},
      {3000000, 0, "OLE METHOD: 3000000 chars\tin 0 msecs\tSpeed: 2147483647 (chars/sec)\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimingLine(c.characters, c.milliseconds), c.line);
}

}  // namespace
