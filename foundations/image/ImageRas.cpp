/*
 * Reads and writes Sun raster pictures, whose header fields are big-endian. ReadHeader validates
 * the fixed header and works out the row stride, which the probe and the decoder both need before
 * anything else. Both then run WalkRows, the probe with a callback that does nothing, so they
 * agree on which files are whole. The decoder's callback converts each unpacked row to pixels.
 * Writing produces the plain type only, with 8-bit indices where IndexForSave allows and 24-bit
 * colour otherwise.
 */
#include "ImageRas.h"

#include <cstring>

#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

const std::size_t kHeaderSize = 32;
const std::uint32_t kMagic = 0x59A66A95u;
const std::uint32_t kTypeRle = 2, kTypeRgb = 3;

// The field at offset 16, the data length, is not kept: WalkRows measures the data from the stride
// and height instead.
struct RasHeader {
  std::uint32_t width = 0, height = 0, depth = 0, type = 0, mapType = 0, mapLength = 0;
  std::size_t stride = 0;
};

bool ReadHeader(const Bytes& b, RasHeader& h) {
  // The size check comes first, so that all the fixed fields below can be read.
  if (!b.Has(0, kHeaderSize) || b.Be32(0) != kMagic) return false;
  h.width = b.Be32(4);
  h.height = b.Be32(8);
  h.depth = b.Be32(12);
  h.type = b.Be32(20);
  h.mapType = b.Be32(24);
  h.mapLength = b.Be32(28);
  if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32) return false;
  if (h.type > kTypeRgb || h.mapType > 2 || !WithinPixelLimit(h.width, h.height)) return false;
  // A colour map of red values, then green, then blue, for palette pictures.
  if (h.mapType == 1 && (h.mapLength % 3 != 0 || h.mapLength > 3 * 256)) return false;
  if (!b.Has(kHeaderSize, h.mapLength)) return false;
  // Rows are padded to 16 bits: 3 pixels of 24 bits are 72 bits, (72 + 15) / 16 * 2 = 10 bytes for
  // 9 used.
  h.stride = (static_cast<std::size_t>(h.width) * h.depth + 15) / 16 * 2;
  return true;
}

// Unpacks the rows one after another into `row` (stride bytes), calling
// put(y) after each; false when the data end first.
template <typename Put>
bool WalkRows(const Bytes& b, const RasHeader& h, unsigned char* row, Put&& put) {
  // The map is skipped by its declared length, whether or not the decoder uses it.
  std::size_t pos = kHeaderSize + h.mapLength;
  // Kept outside the row loop because a run may go on into the next row: with 4 bytes left in a
  // row, a run of 6 fills them and leaves 2 for the start of the following one.
  unsigned runLeft = 0, runValue = 0;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    if (h.type != kTypeRle) {
      if (!b.Has(pos, h.stride)) return false;
      std::memcpy(row, b.At(pos), h.stride);
      pos += h.stride;
    } else {
      for (std::size_t i = 0; i < h.stride;) {
        if (runLeft > 0) {
          const std::size_t n = runLeft < h.stride - i ? runLeft : h.stride - i;
          std::memset(row + i, static_cast<int>(runValue), n);
          i += n;
          runLeft -= static_cast<unsigned>(n);
          continue;
        }
        if (!b.Has(pos, 1)) return false;
        const unsigned v = b.U8(pos++);
        // 0x80 is the escape byte. Followed by 0 it stands for a single 0x80; otherwise the next
        // byte is the run length less one, then comes the value. 80 04 41 gives five bytes of 41,
        // and 80 00 gives one 80. Any other byte stands for itself.
        if (v != 0x80) {
          row[i++] = static_cast<unsigned char>(v);
          continue;
        }
        if (!b.Has(pos, 1)) return false;
        const unsigned n = b.U8(pos++);
        if (n == 0) {
          row[i++] = 0x80;
          continue;
        }
        if (!b.Has(pos, 1)) return false;
        runLeft = n + 1;
        runValue = b.U8(pos++);
      }
    }
    put(y);
  }
  return true;
}

// Unpacks all rows into one scratch row just to see that the data suffice. Only the size is filled
// in; iFormat is left alone.
bool ProbeRas(const Bytes& b, ProbeResult& r) {
  RasHeader h;
  if (!ReadHeader(b, h)) return false;
  std::vector<unsigned char> row(h.stride);
  if (!WalkRows(b, h, row.data(), [](std::uint32_t) {})) return false;
  r.width = h.width;
  r.height = h.height;
  return true;
}

bool DecodeRas(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  RasHeader h;
  if (!ReadHeader(b, h)) return false;
  Palette palette;
  if (h.mapType == 1 && h.depth <= 8) {
    // The three planes follow each other: with a length of 6, n is 2, the reds are at 32 and 33,
    // the greens at 34 and 35, the blues at 36 and 37. Entries are built blue first.
    const std::size_t n = h.mapLength / 3;
    for (std::size_t i = 0; i < n; ++i)
      palette.push_back({static_cast<unsigned char>(b.U8(kHeaderSize + 2 * n + i)),
                         static_cast<unsigned char>(b.U8(kHeaderSize + n + i)),
                         static_cast<unsigned char>(b.U8(kHeaderSize + i))});
  }
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(h.width, h.height, h.depth == 32 ? 4 : 3)) return false;
  const unsigned channels = pixels.Channels();
  const bool rgb = h.type == kTypeRgb;
  std::vector<unsigned char> row(h.stride);
  // Stays valid for the whole walk, since WalkRows overwrites this one buffer in place for each
  // row.
  const unsigned char* s = row.data();
  bool anyAlpha = false;
  const auto put = [&](std::uint32_t y) {
    unsigned char* d = pixels.Row(y);
    for (std::uint32_t x = 0; x < h.width; ++x, d += channels) {
      if (h.depth == 1) {
        // The leftmost pixel is the highest bit. Without a usable map a set bit is black, and the
        // default palette stored at the end says the same.
        const unsigned v = (s[x / 8] >> (7 - x % 8)) & 1;
        if (palette.size() >= 2)
          SetBgr(d, palette[v].r, palette[v].g, palette[v].b);
        else
          SetBgr(d, v ? 0 : 255, v ? 0 : 255, v ? 0 : 255);
      } else if (h.depth == 8) {
        const unsigned v = s[x];
        if (palette.empty())
          SetBgr(d, v, v, v);
        else if (v < palette.size())
          SetBgr(d, palette[v].r, palette[v].g, palette[v].b);
        else
          SetBgr(d, 0, 0, 0);
      } else {
        // 24 bits: blue, green, red (red first for the RGB type); 32 bits:
        // alpha before them.
        const unsigned char* p = s + x * (h.depth / 8) + (h.depth == 32 ? 1 : 0);
        if (rgb)
          SetBgr(d, p[0], p[1], p[2]);
        else
          SetBgr(d, p[2], p[1], p[0]);
        if (channels == 4) {
          // `p` points past the alpha byte in 32-bit pixels, so p[-1] is still within the pixel.
          d[3] = p[-1];
          anyAlpha = anyAlpha || d[3] != 0;
        }
      }
    }
  };
  if (!WalkRows(b, h, row.data(), put)) return false;
  // Most writers leave the fourth byte 0: such a picture is opaque.
  if (channels == 4 && !anyAlpha) {
    unsigned char* p = pixels.Data();
    for (std::size_t i = 3, n = pixels.Size(); i < n; i += 4) p[i] = 255;
    pixels.DropAlphaOverWhite();
  }
  // Asked only after the alpha handling above, which may change the channel count.
  picture.bpp = h.depth == 32 ? (pixels.Channels() == 4 ? 32 : 24) : h.depth;
  if (h.depth == 1 && palette.size() < 2) palette = {{255, 255, 255}, {0, 0, 0}};
  picture.palette.swap(palette);
  return true;
}

bool EncodeRas(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  IndexedPicture indexed;
  // When this succeeds, `indexed` supplies one byte per pixel and the pixels themselves are not
  // read again.
  const bool bIndexed = IndexForSave(input, 256, 0, indexed);
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  const std::uint32_t depth = bIndexed ? 8 : 24;
  const std::size_t stride = (static_cast<std::size_t>(width) * depth + 15) / 16 * 2;
  const std::uint64_t length = static_cast<std::uint64_t>(stride) * height;
  if (length > 0xFFFFFFFFu) return false;
  // A grey picture needs no map: DecodeRas takes an 8-bit value without one as the grey level.
  const bool map = bIndexed && !indexed.bGrey;
  const std::uint32_t mapLength = map ? static_cast<std::uint32_t>(3 * indexed.palette.size()) : 0;
  // Eight fields of 4 bytes make up the 32-byte header. Type 1 stores rows plain, with blue first.
  for (std::uint32_t v : {kMagic, width, height, depth, static_cast<std::uint32_t>(length),
                          std::uint32_t(1), map ? std::uint32_t(1) : std::uint32_t(0), mapLength})
    PutBe32(file, v);
  if (map) {
    for (const PaletteColour& c : indexed.palette) PutByte(file, c.r);
    for (const PaletteColour& c : indexed.palette) PutByte(file, c.g);
    for (const PaletteColour& c : indexed.palette) PutByte(file, c.b);
  }
  const unsigned channels = pixels.Channels();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t at = file.size();
    // The zero fill supplies the padding byte of an odd row. The pointer is taken after the
    // resize, which may move the buffer.
    file.resize(at + stride, 0);
    unsigned char* d = file.data() + at;
    if (bIndexed) {
      std::memcpy(d, indexed.indices.data() + static_cast<std::size_t>(y) * width, width);
      continue;
    }
    const unsigned char* s = pixels.Row(y);
    for (std::uint32_t x = 0; x < width; ++x, s += channels)
      for (unsigned c = 0; c < 3; ++c) d[3 * x + c] = channels == 4 ? OverWhite(s[c], s[3]) : s[c];
  }
  return true;
}

}  // namespace

const FormatCodec kRasCodec = {CXIMAGE_FORMAT_RAS, false, ProbeRas, DecodeRas, nullptr, EncodeRas};

}  // namespace cximage
