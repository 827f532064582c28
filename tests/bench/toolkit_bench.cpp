// Toolkit operations against the raw work they wrap.
#include "Benchmark.h"

#include "ElementList.h"
#include "MarlinTk.h"

#include <cstring>
#include <ctime>
#include <vector>

namespace {

using marlin_bench::Benchmark;
using marlin_bench::DoNotOptimize;

// Measures three toolkit operations beside hand-written equivalents: writing and walking a tagged
// element list, carrying an image blob in and out, and converting a time there and back. The
// derived class exists to make Serialize callable from here. Both sides of a pair take their input
// from the same helpers, whose static buffers are built on first use, so later runs measure the
// work and not the allocation of those buffers.
class ElementList : public VekCompoundObject {
 public:
  using VekCompoundObject::Serialize;
};

constexpr int kElements = 64;
constexpr DWORD kElementData = 64;

std::vector<BYTE>& ListBuffer() {
  // Each element takes an 8-byte header and its data, and the end tag one more header: 72 * 64 + 8
  // = 4616 bytes, with no room to spare.
  static std::vector<BYTE> buffer((8 + kElementData) * kElements + 8);
  return buffer;
}

const BYTE* ElementData() {
  static const std::vector<BYTE> data(kElementData, 0x5A);
  return data.data();
}

void WriteAndWalkList() {
  ElementList list;
  BYTE* p = ListBuffer().data();
  // Serialize returns the position after the element, which is where the next one goes.
  for (int i = 0; i < kElements; ++i) p = list.Serialize(p, TAG_CERT, ElementData(), kElementData);
  list.Serialize(p, TAG_END, nullptr, 0);

  std::vector<BYTE>& block = ListBuffer();
  marlintk::ElementWalk walk(block.data(), block.data() + block.size());
  VekCompoundObject::tag_Object e;
  DWORD sum = 0;
  while (walk.Next(&e) == marlintk::ElementWalk::kElement) sum += e.data[0];
  DoNotOptimize(&sum);
}

void WriteAndWalkListRaw() {
  BYTE* p = ListBuffer().data();
  for (int i = 0; i < kElements; ++i) {
    const DWORD header[2] = {TAG_CERT, kElementData};
    std::memcpy(p, header, 8);
    std::memcpy(p + 8, ElementData(), kElementData);
    p += 8 + kElementData;
  }
  const DWORD end[2] = {TAG_END, 0};
  std::memcpy(p, end, 8);

  const BYTE* q = ListBuffer().data();
  DWORD sum = 0;
  for (;;) {
    DWORD header[2];
    std::memcpy(header, q, 8);
    // Must come before the data is touched: the end tag sits at offset 4608, so q[8] would already
    // lie past the 4616-byte buffer.
    if (header[0] == TAG_END) break;
    sum += q[8];
    q += 8 + header[1];
  }
  DoNotOptimize(&sum);
}

constexpr DWORD kImagePayload = 64 * 1024;

const std::vector<BYTE>& ImageBlob() {
  static const std::vector<BYTE> blob = [] {
    std::vector<BYTE> b(32 + kImagePayload, 0x33);
    b[0] = 1;
    // The payload length goes at offset 28, just before the payload at 32.
    std::memcpy(&b[28], &kImagePayload, 4);
    return b;
  }();
  return blob;
}

std::vector<BYTE>& ImageOut() {
  static std::vector<BYTE> out(32 + kImagePayload);
  return out;
}

void CarryImage() {
  VekImage image;
  image.SetObject(ImageBlob().data());
  DWORD length = 0;
  // Sets the length that GetObjectA is then given along with the buffer.
  image.GetObjLen(&length);
  image.GetObjectA(ImageOut().data(), &length);
  DoNotOptimize(ImageOut().data());
}

void CarryImageRaw() {
  const std::vector<BYTE>& blob = ImageBlob();
  std::vector<BYTE> held(blob.begin(), blob.end());
  std::memcpy(ImageOut().data(), held.data(), held.size());
  DoNotOptimize(ImageOut().data());
}

SYSTEMTIME SampleTime() {
  SYSTEMTIME st = {};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 13;
  st.wHour = 10;
  return st;
}

void TimeRoundTrip() {
  VekTime t(SampleTime(), -1);
  SYSTEMTIME out;
  t.GetAsSystemTime(&out, 0);
  DoNotOptimize(&out);
}

void TimeRoundTripRaw() {
  const SYSTEMTIME st = SampleTime();
  struct tm t = {};
  t.tm_mday = st.wDay;
  t.tm_mon = st.wMonth - 1;
  // struct tm counts months from 0 and years from 1900, so December 2026 becomes 11 and 126.
  t.tm_year = st.wYear - 1900;
  t.tm_hour = st.wHour;
  // A negative value lets mktime work out whether daylight saving applies.
  t.tm_isdst = -1;
  const time_t value = mktime(&t);
  const struct tm* local = localtime(&value);
  DoNotOptimize(local);
}

const bool registered =
    marlin_bench::Register(Benchmark{"element list: write + bounded walk, 64 x 64 B",
                                     "memcpy of the headers and data, unchecked walk",
                                     WriteAndWalkList, WriteAndWalkListRaw, 20000, 0}) &&
    marlin_bench::Register(Benchmark{"VekImage: SetObject + GetObjectA, 64 KB",
                                     "copy into a vector and out again", CarryImage, CarryImageRaw,
                                     2000, 0}) &&
    marlin_bench::Register(Benchmark{"VekTime: from SYSTEMTIME + GetAsSystemTime",
                                     "mktime + localtime", TimeRoundTrip, TimeRoundTripRaw, 20000,
                                     0});

}  // namespace
