/*
 * Converts between one-bit rows and the program's pixel buffers. Probing and decoding both go
 * through ReadHeader, so they accept the same headers. It also checks that the rows are all
 * present and returns where they start, which is why the decoder reads them without further bounds
 * checks. Encoding writes the same layout in the same order.
 */
#include "ImageWbmp.h"

#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

// A number of 7-bit groups, the high bit set on all but the last.
bool ReadNumber(const Bytes& b, std::size_t& pos, std::uint32_t& value) {
  value = 0;
  // Four groups give at most 28 bits, so the shift cannot overflow; a number that continues past
  // them is refused.
  for (int i = 0; i < 4; ++i) {
    if (!b.Has(pos, 1)) return false;
    const unsigned v = b.U8(pos++);
    value = (value << 7) | (v & 0x7F);
    if (!(v & 0x80)) return true;
  }
  return false;
}

void PutNumber(std::vector<unsigned char>& file, std::uint32_t value) {
  // Five groups cover 32 bits. They are collected lowest first and written in reverse: 300 gives
  // 0x2C, 0x02 and is written 0x82, 0x2C.
  unsigned char groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
  } while (value);
  while (n-- > 0) PutByte(file, groups[n] | (n ? 0x80 : 0));
}

// The type (0), the fixed header (no extension), the size, the rows.
bool ReadHeader(const Bytes& b, std::uint32_t& width, std::uint32_t& height, std::size_t& at) {
  std::size_t pos = 0;
  std::uint32_t type = 0;
  if (!ReadNumber(b, pos, type) || type != 0 || !b.Has(pos, 1) || b.U8(pos) != 0) return false;
  ++pos;
  if (!ReadNumber(b, pos, width) || !ReadNumber(b, pos, height) || !WithinPixelLimit(width, height))
    return false;
  at = pos;
  // Rows are padded to whole bytes (width 10 takes 2), and the product is 64-bit so it cannot
  // wrap. Bytes after the last row are tolerated.
  return b.Has(pos, static_cast<std::uint64_t>((width + 7) / 8) * height);
}

bool ProbeWbmp(const Bytes& b, ProbeResult& r) {
  std::size_t at = 0;
  return ReadHeader(b, r.width, r.height, at);
}

bool DecodeWbmp(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  std::uint32_t width = 0, height = 0;
  std::size_t at = 0;
  if (!ReadHeader(b, width, height, at)) return false;
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(width, height, 3)) return false;
  const std::size_t stride = (width + 7) / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* s = b.At(at + stride * y);
    unsigned char* d = pixels.Row(y);
    for (std::uint32_t x = 0; x < width; ++x, d += 3) {
      // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
      const unsigned v = (s[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      SetBgr(d, v, v, v);
    }
  }
  // The depth of the file, not of the three-channel buffer.
  picture.bpp = 1;
  return true;
}

// Black where a pixel is darker than mid-grey (alpha blended over white).
bool EncodeWbmp(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  PutByte(file, 0);
  PutByte(file, 0);
  PutNumber(file, pixels.Width());
  PutNumber(file, pixels.Height());
  const std::size_t stride = (pixels.Width() + 7) / 8;
  const unsigned channels = pixels.Channels();
  for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
    const std::size_t row = file.size();
    // Zeroed bytes start black, padding included, so only light pixels need setting. The row is
    // kept as an offset because resizing may move the buffer.
    file.resize(row + stride, 0);
    const unsigned char* s = pixels.Row(y);
    for (std::uint32_t x = 0; x < pixels.Width(); ++x)
      if (LumaOf(s + x * channels, channels) >= 128)
        file[row + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
  return true;
}

}  // namespace

const FormatCodec kWbmpCodec = {CXIMAGE_FORMAT_WBMP, true,    ProbeWbmp,
                                DecodeWbmp,          nullptr, EncodeWbmp};

}  // namespace cximage
