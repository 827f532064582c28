#include <marlin/ByteOrder.h>
#include <marlin/Rle4Bitmap.h>

#include <climits>
#include <new>

namespace marlin {

// The standard 16-colour default palette GDI uses for 4-bit DIBs (the VGA colours). RGBQUAD is
// {blue, green, red, reserved}.
const RGBQUAD kVgaPalette[16] = {
    {0x00, 0x00, 0x00, 0},  // 0 black
    {0x00, 0x00, 0x80, 0},  // 1 dark red
    {0x00, 0x80, 0x00, 0},  // 2 dark green
    {0x00, 0x80, 0x80, 0},  // 3 dark yellow
    {0x80, 0x00, 0x00, 0},  // 4 dark blue
    {0x80, 0x00, 0x80, 0},  // 5 dark magenta
    {0x80, 0x80, 0x00, 0},  // 6 dark cyan
    {0xC0, 0xC0, 0xC0, 0},  // 7 light grey
    {0x80, 0x80, 0x80, 0},  // 8 grey
    {0x00, 0x00, 0xFF, 0},  // 9 red
    {0x00, 0xFF, 0x00, 0},  // 10 green
    {0x00, 0xFF, 0xFF, 0},  // 11 yellow
    {0xFF, 0x00, 0x00, 0},  // 12 blue
    {0xFF, 0x00, 0xFF, 0},  // 13 magenta
    {0xFF, 0xFF, 0x00, 0},  // 14 cyan
    {0xFF, 0xFF, 0xFF, 0},  // 15 white
};

uint8_t NearestVgaIndex(uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    const int dr = red - kVgaPalette[i].rgbRed;
    const int dg = green - kVgaPalette[i].rgbGreen;
    const int db = blue - kVgaPalette[i].rgbBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

namespace {

// The longest run one RLE count byte holds.
constexpr int kMaxRun = 255;
// An encoded run (2 bytes) is used from this many pixels on; shorter stretches go into absolute
// runs, which cost half a byte a pixel plus a 2-byte header and word padding.
constexpr int kMinEncodedRun = 4;

// How many pixels from x on follow the pattern p[x], p[x + 1], p[x], p[x + 1], ... (one colour when
// the two are equal), at most `limit` and never past the row.
int AlternatingRun(const uint8_t* row, int x, int width, int limit) {
  const uint8_t first = row[x] & 0x0F;
  const uint8_t second = x + 1 < width ? (row[x + 1] & 0x0F) : first;
  int run = 0;
  while (run < limit && x + run < width && (row[x + run] & 0x0F) == ((run & 1) ? second : first)) {
    ++run;
  }
  return run;
}

void EncodeRow(const uint8_t* row, int width, std::vector<uint8_t>& out) {
  int x = 0;
  while (x < width) {
    const int run = AlternatingRun(row, x, width, kMaxRun);
    if (run >= kMinEncodedRun) {
      // Encoded mode: count, then the two colours the run alternates between.
      const uint8_t first = row[x] & 0x0F;
      const uint8_t second = (row[x + 1] & 0x0F);  // run >= 4, so x + 1 is inside the row
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(static_cast<uint8_t>((first << 4) | second));
      x += run;
      continue;
    }
    // Pixels up to where the next encoded run starts, at most 255.
    int end = x + 1;
    while (end < width && end - x < kMaxRun &&
           AlternatingRun(row, end, width, kMinEncodedRun) < kMinEncodedRun) {
      ++end;
    }
    const int count = end - x;
    if (count < 3) {
      // Absolute mode needs at least 3 pixels; one or two pixels are one encoded run.
      const uint8_t first = row[x] & 0x0F;
      const uint8_t second = count == 2 ? (row[x + 1] & 0x0F) : 0;
      out.push_back(static_cast<uint8_t>(count));
      out.push_back(static_cast<uint8_t>((first << 4) | second));
    } else {
      // Absolute mode: 00, count, the pixels two to a byte (first in the high nibble), the bytes
      // padded to a 16-bit boundary.
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(count));
      const int bytes = (count + 1) / 2;
      for (int i = 0; i < bytes; ++i) {
        const uint8_t high = row[x + 2 * i] & 0x0F;
        const uint8_t low = 2 * i + 1 < count ? (row[x + 2 * i + 1] & 0x0F) : 0;
        out.push_back(static_cast<uint8_t>((high << 4) | low));
      }
      if (bytes & 1) out.push_back(0);
    }
    x = end;
  }
}

}  // namespace

std::vector<uint8_t> EncodeRle4(const uint8_t* indices, int width, int height) {
  std::vector<uint8_t> out;
  if (!indices || width < 1 || height < 1) return out;
  // A row never takes more than its absolute runs: per 255 pixels 2 + 128 bytes, plus the escape.
  const size_t perRow =
      static_cast<size_t>((width + kMaxRun - 1) / kMaxRun) * 2 + static_cast<size_t>(width) / 2 + 4;
  out.reserve(perRow * static_cast<size_t>(height) / 4 + 16);
  for (int y = 0; y < height; ++y) {
    EncodeRow(indices + static_cast<size_t>(y) * static_cast<size_t>(width), width, out);
    out.push_back(0);
    out.push_back(y + 1 < height ? 0 : 1);  // end of line, or end of bitmap after the last row
  }
  return out;
}

std::vector<uint8_t> PackRle4Dib(const std::vector<uint8_t>& rle, LONG width, LONG height) {
  if (rle.empty() || width < 1 || height < 1) return {};
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + sizeof kVgaPalette + rle.size());
  ByteWriter w(dib.data(), dib.size());
  w.WriteU32(sizeof(BITMAPINFOHEADER))
      .WriteU32(static_cast<uint32_t>(width))
      .WriteU32(static_cast<uint32_t>(height))
      .WriteU16(1)                                  // planes
      .WriteU16(4)                                  // bit count
      .WriteU32(BI_RLE4)                            // compression
      .WriteU32(static_cast<uint32_t>(rle.size()))  // image size
      .WriteU32(0)                                  // x pixels per metre
      .WriteU32(0)                                  // y pixels per metre
      .WriteU32(0)                                  // colours used: all 16
      .WriteU32(0);                                 // colours important: all
  for (const RGBQUAD& c : kVgaPalette) {
    const uint8_t entry[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
    w.WriteBytes(entry, 4);
  }
  w.WriteBytes(rle.data(), rle.size());
  if (!w.Ok()) dib.clear();
  return dib;
}

namespace {

// The bitmap's pixels as indices into kVgaPalette, bottom-up rows; empty on failure.
std::vector<uint8_t> VgaIndicesOfBitmap(HDC dc, HBITMAP bitmap, LONG width, LONG height) {
  // Read back as 24 bits per pixel, bottom-up.
  const size_t stride = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * static_cast<size_t>(height));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) !=
      height) {
    return {};
  }

  std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t lastColour = 0xFFFFFFFFu;
  uint8_t lastIndex = 0;
  for (LONG y = 0; y < height; ++y) {
    const uint8_t* p = pixels.data() + stride * static_cast<size_t>(y);
    uint8_t* out = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (LONG x = 0; x < width; ++x, p += 3) {
      const uint32_t colour = p[0] | (p[1] << 8) | (p[2] << 16);
      if (colour != lastColour) {
        lastColour = colour;
        lastIndex = NearestVgaIndex(p[2], p[1], p[0]);
      }
      out[x] = lastIndex;
    }
  }
  return indices;
}

}  // namespace

std::vector<uint8_t> Rle4DibOfBitmap(HDC dc, HBITMAP bitmap, LONG width, LONG height) {
  if (!dc || !bitmap || width < 1 || height < 1 || width > 65535) return {};
  try {
    const std::vector<uint8_t> indices = VgaIndicesOfBitmap(dc, bitmap, width, height);
    if (indices.empty()) return {};
    return PackRle4Dib(EncodeRle4(indices.data(), width, height), width, height);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace marlin
