#include "ImageEncode.h"

#include <cstdint>
#include <cstring>

namespace cximage {

namespace {

void PutLe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* p, std::uint32_t v) {
  PutLe16(p, v & 0xFFFFu);
  PutLe16(p + 2, v >> 16);
}

}  // namespace

bool EncodeBmp(const Pixels& pixels, unsigned bpp, std::vector<unsigned char>& file) {
  file.clear();
  if (pixels.Empty() || (bpp != 24 && bpp != 32)) return false;
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  const std::size_t header = bpp == 32 ? 124 : 40;
  const std::size_t offset = 14 + header;
  const std::uint64_t total = offset + static_cast<std::uint64_t>(stride) * height;
  if (total > 0xFFFFFFFFu) return false;
  file.assign(static_cast<std::size_t>(total), 0);
  unsigned char* f = file.data();
  f[0] = 'B';
  f[1] = 'M';
  PutLe32(f + 2, static_cast<std::uint32_t>(total));
  PutLe32(f + 10, static_cast<std::uint32_t>(offset));
  unsigned char* h = f + 14;
  PutLe32(h + 0, static_cast<std::uint32_t>(header));
  PutLe32(h + 4, width);
  PutLe32(h + 8, height);  // positive: bottom-up rows
  PutLe16(h + 12, 1);
  PutLe16(h + 14, bpp);
  PutLe32(h + 16, bpp == 32 ? 3 : 0);  // bit fields or plain
  PutLe32(h + 20, static_cast<std::uint32_t>(stride * height));
  PutLe32(h + 24, 2835);  // 72 dots per inch
  PutLe32(h + 28, 2835);
  if (bpp == 32) {
    PutLe32(h + 40, 0x00FF0000u);  // red
    PutLe32(h + 44, 0x0000FF00u);  // green
    PutLe32(h + 48, 0x000000FFu);  // blue
    PutLe32(h + 52, 0xFF000000u);  // alpha
    PutLe32(h + 56, 0x73524742u);  // 'sRGB' colour space
    PutLe32(h + 108, 4);           // rendering intent: images
  }
  const unsigned channels = pixels.Channels();
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* s = pixels.Row(y);
    unsigned char* d = f + offset + stride * (height - 1 - y);
    if (bpp == 32) {
      for (std::uint32_t x = 0; x < width; ++x) {
        d[x * 4 + 0] = s[x * channels + 0];
        d[x * 4 + 1] = s[x * channels + 1];
        d[x * 4 + 2] = s[x * channels + 2];
        d[x * 4 + 3] = channels == 4 ? s[x * 4 + 3] : 255;
      }
    } else if (channels == 3) {
      std::memcpy(d, s, static_cast<std::size_t>(width) * 3);
    } else {
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned a = s[x * 4 + 3];
        for (unsigned c = 0; c < 3; ++c) d[x * 3 + c] = OverWhite(s[x * 4 + c], a);
      }
    }
  }
  return true;
}

}  // namespace cximage
