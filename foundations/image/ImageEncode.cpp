#include "ImageEncode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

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

// The file's headers for a picture at that depth, with an info header of
// `header` bytes, `colours` palette entries and room for the rows after
// them, which start at `offset`, `stride` bytes each. False when the file
// would be too large.
bool StartFile(std::uint32_t width, std::uint32_t height, unsigned bpp, std::size_t header,
               std::size_t colours, std::vector<unsigned char>& file, std::size_t& stride,
               std::size_t& offset) {
  stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  offset = 14 + header + 4 * colours;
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
  PutLe32(h + 32, static_cast<std::uint32_t>(colours));
  return true;
}

// --- Palette bitmaps -----------------------------------------------------------

// A pixel's colour as a palette bitmap holds it: alpha blended over white.
PaletteColour ColourAt(const unsigned char* p, unsigned channels) {
  if (channels == 4) return {OverWhite(p[0], p[3]), OverWhite(p[1], p[3]), OverWhite(p[2], p[3])};
  return {p[0], p[1], p[2]};
}

std::uint32_t Key(const PaletteColour& c) {
  return c.b | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.r) << 16;
}

std::uint32_t Slot(std::uint32_t key, unsigned bits) { return (key * 2654435761u) >> (32 - bits); }

// The nearest entry of a palette for each colour, remembered for the
// colours met last: a resampled picture repeats its colours a lot.
class NearestColour {
 public:
  explicit NearestColour(const Palette& palette)
      : m_palette(palette), m_vSlots(std::size_t(1) << kBits) {}

  // The index of the nearest colour; `exact` false when it differs.
  unsigned Index(const PaletteColour& c, bool& exact) {
    const std::uint32_t key = Key(c);
    Entry& entry = m_vSlots[Slot(key, kBits)];
    if (entry.key != key + 1) {
      std::uint32_t best = 0xFFFFFFFFu;
      for (std::size_t i = 0; i < m_palette.size() && best != 0; ++i) {
        const int db = c.b - m_palette[i].b, dg = c.g - m_palette[i].g, dr = c.r - m_palette[i].r;
        const std::uint32_t distance = static_cast<std::uint32_t>(db * db + dg * dg + dr * dr);
        if (distance < best) {
          best = distance;
          entry.index = static_cast<unsigned char>(i);
        }
      }
      entry.key = key + 1;
      entry.exact = best == 0;
    }
    exact = entry.exact;
    return entry.index;
  }

 private:
  static const unsigned kBits = 12;
  struct Entry {
    std::uint32_t key = 0;  // the colour's key + 1; 0 for none
    unsigned char index = 0;
    bool exact = false;
  };
  const Palette& m_palette;
  std::vector<Entry> m_vSlots;
};

// The picture's own colours, in the order they first come, when there are
// no more than `most`; false otherwise.
bool OwnColours(const Pixels& pixels, std::size_t most, Palette& colours) {
  const unsigned kBits = 10;  // at least twice as many slots as colours
  std::vector<std::uint32_t> seen(std::size_t(1) << kBits, 0);
  colours.clear();
  const unsigned channels = pixels.Channels();
  for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
    const unsigned char* s = pixels.Row(y);
    for (std::uint32_t x = 0; x < pixels.Width(); ++x) {
      const PaletteColour c = ColourAt(s + x * channels, channels);
      const std::uint32_t key = Key(c) + 1;
      std::uint32_t slot = Slot(key, kBits);
      while (seen[slot] != 0 && seen[slot] != key) slot = (slot + 1) & ((1u << kBits) - 1);
      if (seen[slot] == key) continue;
      if (colours.size() == most) return false;
      seen[slot] = key;
      colours.push_back(c);
    }
  }
  return true;
}

// Writes every pixel as the index of its nearest colour of the palette;
// true when each one was exactly a colour of it.
bool WriteIndices(const Pixels& pixels, const Palette& palette, unsigned depth, std::size_t stride,
                  unsigned char* rows) {
  NearestColour nearest(palette);
  const unsigned channels = pixels.Channels();
  const std::uint32_t height = pixels.Height();
  bool all = true;
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* s = pixels.Row(y);
    unsigned char* d = rows + stride * (height - 1 - y);
    std::memset(d, 0, stride);
    for (std::uint32_t x = 0; x < pixels.Width(); ++x) {
      bool exact = false;
      const unsigned i = nearest.Index(ColourAt(s + x * channels, channels), exact);
      all = all && exact;
      if (depth == 8)
        d[x] = static_cast<unsigned char>(i);
      else if (depth == 4)
        d[x / 2] |= static_cast<unsigned char>(i << (x % 2 ? 0 : 4));
      else
        d[x / 8] |= static_cast<unsigned char>(i << (7 - x % 8));
    }
  }
  return all;
}

void PutPalette(const Palette& palette, unsigned char* p) {
  for (const PaletteColour& c : palette) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    p[3] = 0;
    p += 4;
  }
}

bool EncodeIndexedBmp(const Pixels& pixels, unsigned bpp, const Palette& source,
                      std::vector<unsigned char>& file) {
  const unsigned depth = bpp == 1 ? 1 : (bpp <= 4 ? 4 : 8);
  const std::size_t most = std::size_t(1) << depth;
  Palette palette(source.begin(), source.begin() + std::min(source.size(), most));
  if (palette.empty()) {
    const unsigned levels = 1u << bpp;
    for (unsigned i = 0; i < levels; ++i) {
      const unsigned char v = static_cast<unsigned char>(i * 255 / (levels - 1));
      palette.push_back({v, v, v});
    }
  }
  std::size_t stride = 0, offset = 0;
  if (!StartFile(pixels.Width(), pixels.Height(), depth, 40, palette.size(), file, stride, offset))
    return false;
  if (!WriteIndices(pixels, palette, depth, stride, file.data() + offset)) {
    // Colours the palette does not hold: the picture's own, when they fit
    // (the file's palette then has their number of entries).
    Palette own;
    if (OwnColours(pixels, most, own)) {
      palette = std::move(own);
      if (!StartFile(pixels.Width(), pixels.Height(), depth, 40, palette.size(), file, stride,
                     offset))
        return false;
      WriteIndices(pixels, palette, depth, stride, file.data() + offset);
    }
  }
  PutPalette(palette, file.data() + 14 + 40);
  return true;
}

}  // namespace

bool EncodeBmp(const Pixels& pixels, unsigned bpp, const Palette& palette,
               std::vector<unsigned char>& file) {
  file.clear();
  if (pixels.Empty()) return false;
  if (bpp >= 1 && bpp <= 8) return EncodeIndexedBmp(pixels, bpp, palette, file);
  if (bpp != 24 && bpp != 32) return false;
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  std::size_t stride = 0, offset = 0;
  if (!StartFile(width, height, bpp, bpp == 32 ? 124 : 40, 0, file, stride, offset)) return false;
  unsigned char* f = file.data();
  unsigned char* h = f + 14;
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
