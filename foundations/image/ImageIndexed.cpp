/*
 * Turns a picture into palette indices for saving, trying the cheapest faithful palette first.
 * IndexForSave tries the source's palette exactly, then grey levels, then the picture's own
 * colours, and last the nearest colours of the source's palette. The helpers read a pixel through
 * OpaqueColour, so colours are compared after blending over white, and IsClear alone decides which
 * pixels may take the transparent index. ColourIndex does the lookups for both the exact and the
 * nearest pass. The output counts only when IndexForSave returns true, since a failed attempt
 * leaves its partial work behind.
 */
#include "ImageIndexed.h"

#include <unordered_map>

namespace cximage {

namespace {

// Packs a colour into 24 bits, blue lowest: r 1, g 2, b 3 gives 0x010203. No key exceeds 0xFFFFFF,
// which leaves 0xFFFFFFFF free to mean "none yet".
std::uint32_t KeyOf(const PaletteColour& c) {
  return c.b | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.r) << 16;
}

PaletteColour OpaqueColour(const unsigned char* p, unsigned channels) {
  if (channels == 4) return {OverWhite(p[0], p[3]), OverWhite(p[1], p[3]), OverWhite(p[2], p[3])};
  return {p[0], p[1], p[2]};
}

// Half opacity is the border: alpha 127 is clear, 128 is not. Three-channel pixels are never
// clear.
bool IsClear(const unsigned char* p, unsigned channels) { return channels == 4 && p[3] < 128; }

// Maps colours to indices of a palette, exactly or to the nearest, the
// last colour remembered (pictures come in runs).
class ColourIndex {
 public:
  // The palette is held by reference and must outlive this object. A skip of -1 matches no entry,
  // so all are used.
  ColourIndex(const Palette& palette, int skip) : m_palette(palette), m_skip(skip) {
    // Runs backwards so that the lowest index wins when a colour occurs twice. The skipped entry
    // stays out, or an opaque pixel of the same colour would be written as clear.
    for (std::size_t i = m_palette.size(); i-- > 0;)
      if (static_cast<int>(i) != skip) m_exact[KeyOf(m_palette[i])] = static_cast<unsigned>(i);
  }
  bool Exact(const PaletteColour& c, unsigned& index) {
    const std::uint32_t key = KeyOf(c);
    if (key == m_lastKey) {
      index = m_lastIndex;
      return true;
    }
    const auto it = m_exact.find(key);
    if (it == m_exact.end()) return false;
    m_lastKey = key;
    m_lastIndex = index = it->second;
    return true;
  }
  // Smallest sum of squared channel differences, at most 3 * 255 * 255 = 195075, so the first
  // entry compared always beats the starting distance. On a tie the lower index stays.
  unsigned Nearest(const PaletteColour& c) {
    const std::uint32_t key = KeyOf(c);
    const auto it = m_nearest.find(key);
    if (it != m_nearest.end()) return it->second;
    unsigned best = 0;
    std::uint32_t distance = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
      if (static_cast<int>(i) == m_skip) continue;
      const int db = c.b - m_palette[i].b, dg = c.g - m_palette[i].g, dr = c.r - m_palette[i].r;
      const std::uint32_t d = static_cast<std::uint32_t>(db * db + dg * dg + dr * dr);
      if (d < distance) {
        distance = d;
        best = static_cast<unsigned>(i);
      }
    }
    // Bounds the memory for pictures with very many colours; past the bound, a new colour is
    // searched for each time it comes up.
    if (m_nearest.size() < 65536) m_nearest[key] = best;
    return best;
  }

 private:
  const Palette& m_palette;
  int m_skip;
  std::uint32_t m_lastKey = 0xFFFFFFFFu;  // no colour's key
  unsigned m_lastIndex = 0;
  std::unordered_map<std::uint32_t, unsigned> m_exact;
  std::unordered_map<std::uint32_t, unsigned> m_nearest;
};

bool AnyClear(const Pixels& pixels) {
  if (pixels.Channels() != 4) return false;
  const unsigned char* p = pixels.Data();
  for (std::size_t i = 0, n = pixels.Size(); i < n; i += 4)
    if (p[i + 3] < 128) return true;
  return false;
}

// Every pixel an exact colour of the palette (clear ones `clear`).
bool ExactIndices(const Pixels& pixels, const Palette& palette, int clear,
                  std::vector<unsigned char>& indices) {
  ColourIndex map(palette, clear);
  const unsigned channels = pixels.Channels();
  const std::size_t count = static_cast<std::size_t>(pixels.Width()) * pixels.Height();
  indices.resize(count);
  const unsigned char* p = pixels.Data();
  for (std::size_t i = 0; i < count; ++i, p += channels) {
    unsigned index = 0;
    if (clear >= 0 && IsClear(p, channels))
      index = static_cast<unsigned>(clear);
    else if (!map.Exact(OpaqueColour(p, channels), index))
      return false;
    indices[i] = static_cast<unsigned char>(index);
  }
  return true;
}

// The picture's own opaque colours when there are at most `most`.
bool OwnColours(const Pixels& pixels, bool keepClear, std::size_t most, Palette& colours) {
  std::unordered_map<std::uint32_t, unsigned> seen;
  const unsigned channels = pixels.Channels();
  const unsigned char* p = pixels.Data();
  std::uint32_t last = 0xFFFFFFFFu;
  for (std::size_t i = 0, n = pixels.Size(); i < n; i += channels) {
    if (keepClear && IsClear(p + i, channels)) continue;
    const PaletteColour c = OpaqueColour(p + i, channels);
    const std::uint32_t key = KeyOf(c);
    if (key == last || seen.count(key)) continue;
    last = key;
    // Tested only for a colour not seen before, so exactly `most` colours still succeed and the
    // next new one fails.
    if (colours.size() == most) return false;
    seen[key] = static_cast<unsigned>(colours.size());
    colours.push_back(c);
  }
  return true;
}

// Every pixel as the index of its nearest colour of `palette` (never
// `skip`, -1 for none), alpha blended over white.
void NearestIndices(const Pixels& pixels, const Palette& palette, int skip,
                    std::vector<unsigned char>& indices) {
  ColourIndex map(palette, skip);
  const unsigned channels = pixels.Channels();
  const std::size_t count = static_cast<std::size_t>(pixels.Width()) * pixels.Height();
  indices.resize(count);
  const unsigned char* p = pixels.Data();
  for (std::size_t i = 0; i < count; ++i, p += channels) {
    const PaletteColour c = OpaqueColour(p, channels);
    unsigned index = 0;
    if (!map.Exact(c, index)) index = map.Nearest(c);
    indices[i] = static_cast<unsigned char>(index);
  }
}

}  // namespace

int GreyOf(const unsigned char* p, unsigned channels) {
  const PaletteColour c = OpaqueColour(p, channels);
  return c.b == c.g && c.g == c.r ? c.r : -1;
}

unsigned LumaOf(const unsigned char* p, unsigned channels) {
  const PaletteColour c = OpaqueColour(p, channels);
  // The weights add up to 1000 and the 500 rounds: white gives 255, pure red (76245 + 500) / 1000
  // = 76.
  return (299u * c.r + 587u * c.g + 114u * c.b + 500u) / 1000u;
}

bool IndexForSave(const EncodeInput& input, std::size_t most, unsigned options,
                  IndexedPicture& out) {
  out = IndexedPicture();
  const Pixels& pixels = input.pixels;
  const bool bPaletteSource = input.bpp >= 1 && input.bpp <= 8;
  if (pixels.Empty() || (!bPaletteSource && !(options & kAnyDepth))) return false;
  const bool clear = (options & kKeepClear) && AnyClear(pixels);
  const Palette& source = input.palette;

  // The source's own palette, with its transparent entry or one more.
  if (bPaletteSource && !source.empty() && source.size() <= most) {
    out.palette = source;
    int index = -1;
    if (clear) {
      if (input.transparentIndex >= 0 &&
          static_cast<std::size_t>(input.transparentIndex) < source.size())
        index = input.transparentIndex;
      else if (source.size() < most) {
        // The added entry's black is only a placeholder. ExactIndices skips this index, so opaque
        // black pixels need a black entry of their own.
        index = static_cast<int>(source.size());
        out.palette.push_back({0, 0, 0});
      }
    }
    // With clear pixels but neither a transparent entry nor room for one, index is still -1 and
    // this attempt is passed over.
    if ((!clear || index >= 0) && ExactIndices(pixels, out.palette, index, out.indices)) {
      out.transparentIndex = index;
      return true;
    }
  }
  // A grey source still grey.
  if (bPaletteSource && source.empty() && !clear && most >= 256) {
    const unsigned channels = pixels.Channels();
    const std::size_t count = static_cast<std::size_t>(pixels.Width()) * pixels.Height();
    out.indices.resize(count);
    const unsigned char* p = pixels.Data();
    bool grey = true;
    for (std::size_t i = 0; i < count && grey; ++i, p += channels) {
      const int level = GreyOf(p, channels);
      grey = level >= 0;
      // For a pixel that is not grey the level is -1; the loop then ends and the later attempts
      // refill the indices.
      out.indices[i] = static_cast<unsigned char>(level);
    }
    if (grey) {
      out.palette.clear();
      for (unsigned v = 0; v < 256; ++v)
        out.palette.push_back({static_cast<unsigned char>(v), static_cast<unsigned char>(v),
                               static_cast<unsigned char>(v)});
      out.bGrey = true;
      return true;
    }
  }
  // The picture's own colours.
  Palette own;
  // One place is held back for the clear entry: with `most` 256, a picture with clear pixels may
  // have 255 opaque colours.
  if (OwnColours(pixels, clear, clear ? most - 1 : most, own)) {
    out.palette = own;
    out.transparentIndex = -1;
    if (clear) {
      out.transparentIndex = static_cast<int>(own.size());
      out.palette.push_back({0, 0, 0});
    }
    return ExactIndices(pixels, out.palette, out.transparentIndex, out.indices);
  }
  // New colours: the nearest of the source's palette.
  if (bPaletteSource && !source.empty() && source.size() <= most) {
    out.palette = source;
    out.transparentIndex = -1;
    const int index = input.transparentIndex;
    // Without a usable transparent entry in the source, clear pixels are blended over white and
    // matched like the others.
    const bool keep = clear && index >= 0 && static_cast<std::size_t>(index) < source.size();
    // Clear pixels get a nearest colour here too; the loop below overwrites it with the
    // transparent index.
    NearestIndices(pixels, out.palette, keep ? index : -1, out.indices);
    if (keep) {
      out.transparentIndex = index;
      const unsigned channels = pixels.Channels();
      for (std::size_t i = 0; i < out.indices.size(); ++i)
        if (IsClear(pixels.Data() + i * channels, channels))
          out.indices[i] = static_cast<unsigned char>(index);
    }
    return true;
  }
  return false;
}

}  // namespace cximage
