/*
 * Reads and writes TGA pictures, whose fields are little-endian. ReadHeader checks the header and
 * finds where the colour map and pixel data start; everything after it relies on those offsets.
 * The probe steps through the data packet by packet, while the decoder uses WalkPixels, which
 * hands over each stored pixel with its position in the file, and places it according to the
 * origin flags. Colours pass through ColourOf into B, G, R, A order. Writing always uses
 * run-length packets, one row at a time from the top.
 */
#include "ImageTga.h"

#include <cstring>

#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

struct TgaHeader {
  unsigned type = 0;  // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length
  unsigned mapFirst = 0, mapLength = 0, mapBits = 0;
  std::uint32_t width = 0, height = 0;
  unsigned depth = 0, alphaBits = 0;
  bool topDown = false, rightToLeft = false;
  std::size_t mapAt = 0, dataAt = 0;
  // Drops the run-length bit: types 2 and 10 both give 2.
  unsigned Base() const { return type & 7; }
  // Rounds up, so a 15-bit pixel takes 2 bytes.
  unsigned PixelBytes() const { return (depth + 7) / 8; }
};

bool TrueColourDepth(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

bool ReadHeader(const Bytes& b, TgaHeader& h) {
  if (!b.Has(0, 18)) return false;
  const unsigned idLength = b.U8(0), mapType = b.U8(1);
  h.type = b.U8(2);
  h.mapFirst = b.Le16(3);
  h.mapLength = b.Le16(5);
  h.mapBits = b.U8(7);
  h.width = b.Le16(12);
  h.height = b.Le16(14);
  h.depth = b.U8(16);
  const unsigned descriptor = b.U8(17);
  h.alphaBits = descriptor & 15;
  h.rightToLeft = (descriptor & 0x10) != 0;
  h.topDown = (descriptor & 0x20) != 0;
  // The two highest descriptor bits declare interleaved rows, which are not supported.
  if (mapType > 1 || (descriptor & 0xC0) != 0) return false;
  switch (h.type) {
    case 1:
    case 9:
      if (mapType != 1 || (h.depth != 8 && h.depth != 16)) return false;
      break;
    case 2:
    case 10:
      if (!TrueColourDepth(h.depth)) return false;
      break;
    case 3:
    case 11:
      if (h.depth != 8 && h.depth != 16) return false;
      break;
    default:
      return false;
  }
  std::uint64_t mapBytes = 0;
  // A map may also accompany a true-colour or grey picture. It is then checked and skipped all the
  // same, since the pixel data come after it.
  if (mapType == 1) {
    if (!TrueColourDepth(h.mapBits) || h.mapLength == 0) return false;
    mapBytes = static_cast<std::uint64_t>(h.mapLength) * ((h.mapBits + 7) / 8);
  }
  // The ID field comes between header and map: with an ID of 4 bytes and 256 map entries of 24
  // bits, the map is at 22 and the pixels at 22 + 768 = 790.
  h.mapAt = 18 + idLength;
  if (!b.Has(h.mapAt, mapBytes)) return false;
  h.dataAt = h.mapAt + static_cast<std::size_t>(mapBytes);
  return WithinPixelLimit(h.width, h.height);
}

// A true-colour or map entry value of `bits` bits as B, G, R, A.
void ColourOf(const unsigned char* p, unsigned bits, bool alpha, unsigned char* out) {
  if (bits == 15 || bits == 16) {
    const unsigned v = p[0] | (p[1] << 8);
    // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
    // 255, and 16 becomes 128 | 4 = 132.
    const auto five = [](unsigned x) { return static_cast<unsigned char>((x << 3) | (x >> 2)); };
    out[0] = five(v & 31);
    out[1] = five((v >> 5) & 31);
    out[2] = five((v >> 10) & 31);
    // The top bit counts as alpha only for 16-bit values whose caller asks for it; otherwise the
    // colour is opaque.
    out[3] = bits == 16 && alpha ? ((v & 0x8000) ? 255 : 0) : 255;
  } else {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = bits == 32 ? p[3] : 255;
  }
}

// Walks the stored pixels in file order, calling put(index, bytes) for each
// (at most width x height); false when the data end first.
template <typename Put>
bool WalkPixels(const Bytes& b, const TgaHeader& h, Put&& put) {
  const std::uint64_t total = static_cast<std::uint64_t>(h.width) * h.height;
  const unsigned size = h.PixelBytes();
  std::size_t pos = h.dataAt;
  // Without the run-length bit, one range check covers all the pixels.
  if (!(h.type & 8)) {
    if (!b.Has(pos, total * size)) return false;
    for (std::uint64_t i = 0; i < total; ++i, pos += size)
      if (!put(i, b.At(pos))) return false;
    return true;
  }
  std::uint64_t i = 0;
  while (i < total) {
    if (!b.Has(pos, 1)) return false;
    const unsigned packet = b.U8(pos++);
    // The low 7 bits hold the count less one and the top bit marks a run: 0x83 repeats one stored
    // pixel 4 times, 0x03 is followed by 4 separate ones. A packet may cross the end of a row, as
    // only the total matters here.
    const unsigned count = (packet & 0x7F) + 1;
    const bool run = (packet & 0x80) != 0;
    if (!b.Has(pos, static_cast<std::uint64_t>(run ? 1 : count) * size)) return false;
    // Pixels of the last packet beyond the picture's total are dropped.
    for (unsigned k = 0; k < count && i < total; ++k, ++i)
      if (!put(i, b.At(pos + (run ? 0 : k * size)))) return false;
    pos += (run ? 1 : count) * size;
  }
  return true;
}

// A colour-mapped pixel's index names an entry of the map.
bool InMap(const TgaHeader& h, const unsigned char* p) {
  const unsigned index = h.depth == 8 ? p[0] : (p[0] | (p[1] << 8));
  // The first comparison must come first, as it keeps the unsigned subtraction from wrapping. With
  // mapFirst 16 and mapLength 10, indices 16 to 25 pass.
  return index >= h.mapFirst && index - h.mapFirst < h.mapLength;
}

// The pixel data whole, a packet at a time; every index within the map.
bool ProbeTga(const Bytes& b, ProbeResult& r) {
  TgaHeader h;
  if (!ReadHeader(b, h)) return false;
  const std::uint64_t total = static_cast<std::uint64_t>(h.width) * h.height;
  const unsigned size = h.PixelBytes();
  const bool mapped = h.Base() == 1;
  std::size_t pos = h.dataAt;
  if (!(h.type & 8)) {
    if (!b.Has(pos, total * size)) return false;
    for (std::uint64_t i = 0; mapped && i < total; ++i, pos += size)
      if (!InMap(h, b.At(pos))) return false;
  } else {
    for (std::uint64_t i = 0; i < total;) {
      if (!b.Has(pos, 1)) return false;
      const unsigned packet = b.U8(pos++);
      const unsigned count = (packet & 0x7F) + 1;
      // A run stores a single pixel, so its index is checked once however long the run is.
      const unsigned stored = (packet & 0x80) ? 1 : count;
      if (!b.Has(pos, static_cast<std::uint64_t>(stored) * size)) return false;
      // The loop does nothing for pictures without a map; for those only the presence of the bytes
      // matters.
      for (unsigned k = 0; mapped && k < stored; ++k)
        if (!InMap(h, b.At(pos + k * size))) return false;
      pos += stored * size;
      i += count;
    }
  }
  r.width = h.width;
  r.height = h.height;
  return true;
}

bool DecodeTga(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  TgaHeader h;
  if (!ReadHeader(b, h)) return false;
  const unsigned base = h.Base();
  // Alpha comes from the fourth byte of a 32-bit pixel or map entry, the top bit of a 16-bit pixel
  // if the descriptor declares attribute bits, or the second byte of a 16-bit grey pixel.
  const bool alpha = (base == 2 && (h.depth == 32 || (h.depth == 16 && h.alphaBits > 0))) ||
                     (base == 3 && h.depth == 16) || (base == 1 && h.mapBits == 32);
  // The colour map as B, G, R, A entries.
  std::vector<unsigned char> map;
  if (base == 1) {
    // Four bytes per entry whatever the stored depth, so that a pixel can be copied straight from
    // the map. Entry 0 here belongs to index mapFirst.
    map.resize(4u * h.mapLength);
    const unsigned entry = (h.mapBits + 7) / 8;
    for (unsigned i = 0; i < h.mapLength; ++i)
      ColourOf(b.At(h.mapAt + i * entry), h.mapBits, alpha, &map[4 * i]);
  }
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(h.width, h.height, 4)) return false;
  bool anyAlpha = false;
  // Turns the file position into a place in the picture. In a 4 x 3 picture, i = 1 gives x = 1, y
  // = 0: that is row 2 when rows are stored from the bottom, and column 2 instead of 1 when they
  // run right to left.
  const auto put = [&](std::uint64_t i, const unsigned char* p) {
    const std::uint32_t y = static_cast<std::uint32_t>(i / h.width);
    const std::uint32_t x = static_cast<std::uint32_t>(i % h.width);
    unsigned char* d =
        pixels.Row(h.topDown ? y : h.height - 1 - y) + 4u * (h.rightToLeft ? h.width - 1 - x : x);
    if (base == 1) {
      // Needed before the lookup below, which subtracts mapFirst and would otherwise read outside
      // the map.
      if (!InMap(h, p)) return false;
      const unsigned index = h.depth == 8 ? p[0] : (p[0] | (p[1] << 8));
      std::memcpy(d, &map[4u * (index - h.mapFirst)], 4);
    } else if (base == 3) {
      d[0] = d[1] = d[2] = p[0];
      d[3] = h.depth == 16 ? p[1] : 255;
    } else {
      ColourOf(p, h.depth, alpha, d);
    }
    anyAlpha = anyAlpha || d[3] != 0;
    return true;
  };
  if (!WalkPixels(b, h, put)) return false;
  // Writers that leave the attribute bits unused store them as 0: such a
  // picture is opaque, not wholly clear.
  if (!alpha || !anyAlpha) {
    unsigned char* p = pixels.Data();
    for (std::size_t i = 3, n = pixels.Size(); i < n; i += 4) p[i] = 255;
    pixels.DropAlphaOverWhite();
  }
  if (base == 1 && h.depth == 8 && h.mapFirst + h.mapLength <= 256) {
    // Black entries fill the places below mapFirst so that palette positions match the stored
    // indices. The condition above keeps the palette within 256 entries.
    picture.palette.assign(h.mapFirst, PaletteColour{0, 0, 0});
    for (unsigned i = 0; i < h.mapLength; ++i)
      picture.palette.push_back({map[4 * i], map[4 * i + 1], map[4 * i + 2]});
    picture.bpp = 8;
  } else if (base == 3 && h.depth == 8) {
    picture.bpp = 8;
  } else {
    picture.bpp = pixels.Channels() == 4 ? 32 : 24;
  }
  return true;
}

// Run-length packets of one row of `count` pixels of `size` bytes: runs of
// two or more equal pixels, the rest as raw packets.
void PutRleRow(const unsigned char* row, std::uint32_t count, unsigned size,
               std::vector<unsigned char>& file) {
  std::uint32_t x = 0;
  while (x < count) {
    std::uint32_t run = 1;
    // A packet holds at most 128 pixels, because its count has 7 bits. For the row A A A B C C
    // this writes 82 A, 00 B, 81 C.
    while (x + run < count && run < 128 &&
           std::memcmp(row + (x + run) * size, row + x * size, size) == 0)
      ++run;
    if (run >= 2) {
      PutByte(file, 0x80 | (run - 1));
      file.insert(file.end(), row + x * size, row + (x + 1) * size);
      x += run;
      continue;
    }
    std::uint32_t raw = 1;
    // Another pixel joins the raw packet only if it does not start a pair, which is better left to
    // a run. The last pixel of the row has no successor to compare with, so it joins without a
    // comparison.
    while (x + raw < count && raw < 128 &&
           (x + raw + 1 >= count ||
            std::memcmp(row + (x + raw) * size, row + (x + raw + 1) * size, size) != 0))
      ++raw;
    PutByte(file, raw - 1);
    file.insert(file.end(), row + x * size, row + (x + raw) * size);
    x += raw;
  }
}

bool EncodeTga(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  IndexedPicture indexed;
  const bool bIndexed = IndexForSave(input, 256, 0, indexed);
  const bool bAlpha = !bIndexed && pixels.Channels() == 4;
  const unsigned size = bIndexed ? 1 : (bAlpha ? 4 : 3);
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  // Types 9, 10 and 11 are the run-length forms of mapped, true-colour and grey. A grey picture is
  // written without a map. The map length needs both bytes, since 256 entries are stored as 0 and
  // 1.
  const unsigned char header[] = {
      0,
      static_cast<unsigned char>(bIndexed && !indexed.bGrey ? 1 : 0),
      static_cast<unsigned char>(!bIndexed ? 10 : (indexed.bGrey ? 11 : 9)),
      0,
      0,
      static_cast<unsigned char>(bIndexed && !indexed.bGrey ? indexed.palette.size() & 0xFF : 0),
      static_cast<unsigned char>(bIndexed && !indexed.bGrey ? indexed.palette.size() >> 8 : 0),
      static_cast<unsigned char>(bIndexed && !indexed.bGrey ? 24 : 0),
      0,
      0,
      0,
      0,
      static_cast<unsigned char>(width & 0xFF),
      static_cast<unsigned char>(width >> 8),
      static_cast<unsigned char>(height & 0xFF),
      static_cast<unsigned char>(height >> 8),
      static_cast<unsigned char>(size * 8),
      static_cast<unsigned char>(0x20 | (bAlpha ? 8 : 0)),  // rows from the top
  };
  file.assign(header, header + sizeof header);
  if (bIndexed && !indexed.bGrey)
    for (const PaletteColour& c : indexed.palette) {
      PutByte(file, c.b);
      PutByte(file, c.g);
      PutByte(file, c.r);
    }
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * size);
  const unsigned channels = pixels.Channels();
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* s = pixels.Row(y);
    if (bIndexed) {
      // Indices are already one byte per pixel, so their rows are packed without the scratch row.
      PutRleRow(indexed.indices.data() + static_cast<std::size_t>(y) * width, width, 1, file);
      continue;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = s + x * channels;
      unsigned char* d = &row[x * size];
      if (bAlpha) {
        std::memcpy(d, p, 4);
      } else if (channels == 4) {
        for (unsigned c = 0; c < 3; ++c) d[c] = OverWhite(p[c], p[3]);
      } else {
        std::memcpy(d, p, 3);
      }
    }
    PutRleRow(row.data(), width, size, file);
  }
  // The footer of the format's second version: no extension area.
  const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  // `sizeof` takes in the literal's terminating zero, which the format requires: 8 zero bytes for
  // the two offsets, 17 characters and the zero make 26.
  file.insert(file.end(), footer, footer + sizeof footer);
  return true;
}

}  // namespace

const FormatCodec kTgaCodec = {CXIMAGE_FORMAT_TGA, true, ProbeTga, DecodeTga, nullptr, EncodeTga};

}  // namespace cximage
