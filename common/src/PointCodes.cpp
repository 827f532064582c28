#include <marlin/PointCodes.h>

#include <algorithm>

namespace marlin {
namespace {

constexpr uint8_t kDirXDecreases = 0x20;
constexpr uint8_t kDirYDecreases = 0x10;

// The 4-byte (12-bit) and 5-byte (15-bit) codes of the 00 family.
size_t EncodeWide(uint8_t dir, int dx, int dy, bool down, uint8_t out[5]) {
  const uint8_t p = down ? 1 : 0;
  if (std::max(dx, dy) <= 4095) {
    out[0] = static_cast<uint8_t>(dir | 0x04 | p);
    out[1] = static_cast<uint8_t>(((dx >> 8) << 4) | (dy >> 8));
    out[2] = static_cast<uint8_t>(dx);
    out[3] = static_cast<uint8_t>(dy);
    return 4;
  }
  out[0] = static_cast<uint8_t>(dir | 0x06 | p);
  out[1] = static_cast<uint8_t>((dx >> 8) & 0x7F);
  out[2] = static_cast<uint8_t>(dx);
  out[3] = static_cast<uint8_t>((dy >> 8) & 0x7F);
  out[4] = static_cast<uint8_t>(dy);
  return 5;
}

}  // namespace

size_t EncodePointCode(int prevX, int prevY, int x, int y, bool down, uint8_t out[5]) {
  uint8_t dir = 0;
  int dx = (x & 0x7FFF) - (prevX & 0x7FFF);
  if (dx < 0) {
    dir |= kDirXDecreases;
    dx = -dx;
  }
  int dy = (y & 0xFFFF) - (prevY & 0xFFFF);
  // y spans 16 bits but a code carries 15: the longer way round becomes the shorter one, which the
  // reader's 16-bit wraparound brings back to the same y.
  if (dy > 32767) {
    dy -= 65536;
  } else if (dy < -32767) {
    dy += 65536;
  }
  if (dy < 0) {
    dir |= kDirYDecreases;
    dy = -dy;
  }
  const int m = std::max(dx, dy);

  if (down) {
    if (m <= 3) {
      out[0] = static_cast<uint8_t>(0x80 | dir | (dx << 2) | dy);
      return 1;
    }
    if (m <= 63) {
      out[0] = static_cast<uint8_t>(0x40 | dir | ((dx >> 4) << 2) | (dy >> 4));
      out[1] = static_cast<uint8_t>(((dx & 0xF) << 4) | (dy & 0xF));
      return 2;
    }
    if (m <= 1023) {
      out[0] = static_cast<uint8_t>(0xC0 | dir | ((dx >> 8) << 2) | (dy >> 8));
      out[1] = static_cast<uint8_t>(dx);
      out[2] = static_cast<uint8_t>(dy);
      return 3;
    }
    return EncodeWide(dir, dx, dy, true, out);
  }
  if (m <= 15) {
    out[0] = dir;
    out[1] = static_cast<uint8_t>((dx << 4) | dy);
    return 2;
  }
  if (m <= 255) {
    out[0] = static_cast<uint8_t>(dir | 0x02);
    out[1] = static_cast<uint8_t>(dx);
    out[2] = static_cast<uint8_t>(dy);
    return 3;
  }
  return EncodeWide(dir, dx, dy, false, out);
}

bool DecodePointCode(marlin::ByteReader& reader, int prevX, int prevY, int* x, int* y, bool* down) {
  if (reader.Remaining() < 1) return false;
  const uint8_t first = *reader.Position();
  size_t length;
  switch (first >> 6) {
    case 2:
      length = 1;
      break;
    case 1:
      length = 2;
      break;
    case 3:
      length = 3;
      break;
    default:
      length = 2 + ((first >> 1) & 3);
      break;  // 00 family: size 0, 2, 4, 6
  }
  const uint8_t* b;
  if (!reader.ReadBytes(length, &b)) return false;

  int dx, dy;
  bool penDown = true;
  switch (first >> 6) {
    case 2:
      dx = (first >> 2) & 3;
      dy = first & 3;
      break;
    case 1:
      dx = (((first >> 2) & 3) << 4) | (b[1] >> 4);
      dy = ((first & 3) << 4) | (b[1] & 0xF);
      break;
    case 3:
      dx = (((first >> 2) & 3) << 8) | b[1];
      dy = ((first & 3) << 8) | b[2];
      break;
    default:
      penDown = (first & 1) != 0;
      switch ((first >> 1) & 3) {
        case 0:
          dx = b[1] >> 4;
          dy = b[1] & 0xF;
          break;
        case 1:
          dx = b[1];
          dy = b[2];
          break;
        case 2:
          dx = ((b[1] >> 4) << 8) | b[2];
          dy = ((b[1] & 0xF) << 8) | b[3];
          break;
        default:
          dx = ((b[1] & 0x7F) << 8) | b[2];
          dy = ((b[3] & 0x7F) << 8) | b[4];
          break;
      }
      break;
  }
  if (first & kDirXDecreases) dx = -dx;
  if (first & kDirYDecreases) dy = -dy;
  *x = (prevX + dx) & 0xFFFF;
  *y = (prevY + dy) & 0xFFFF;
  *down = penDown;
  return true;
}

}  // namespace marlin
