/*
 * Reads PCX pictures into 3- or 4-channel pixels and writes pixels back as 8-bit indexed or 24-bit
 * run-length files. ReadHeader checks the header and fixes where the picture data stop; the probe
 * and the decoder both call it first, then unpack through WalkLines. The probe throws the unpacked
 * lines away and wants only to know that the data suffice, while the decoder turns each line into
 * a pixel row. One buffer holds a whole scan line, its planes one after another, each bytesPerLine
 * long.
 */
#include "ImagePcx.h"

#include <cstring>

#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

const std::size_t kHeaderSize = 128;
// The 256-colour palette at the end: a marker byte, then 256 R, G, B.
const std::size_t kEndPaletteSize = 769;

// The fields are valid only after ReadHeader has returned true. dataEnd is the offset where
// picture data must stop: the end palette's marker, or the file's end.
struct PcxHeader {
  unsigned bits = 0, planes = 0, bytesPerLine = 0;
  std::uint32_t width = 0, height = 0;
  bool rle = true;
  bool endPalette = false;
  std::size_t dataEnd = 0;
  std::size_t LineBytes() const { return static_cast<std::size_t>(planes) * bytesPerLine; }
  // One-bit planes are combined into an index, so several of them still make an indexed picture;
  // three or four 8-bit planes hold the colour itself.
  bool Indexed() const { return planes == 1 || bits == 1; }
};

bool ReadHeader(const Bytes& b, PcxHeader& h) {
  if (!b.Has(0, kHeaderSize) || b.U8(0) != 0x0A || b.U8(2) > 1) return false;
  const unsigned version = b.U8(1);
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
  h.rle = b.U8(2) == 1;
  h.bits = b.U8(3);
  h.planes = b.U8(65);
  h.bytesPerLine = b.Le16(66);
  const std::uint32_t xmin = b.Le16(4), ymin = b.Le16(6), xmax = b.Le16(8), ymax = b.Le16(10);
  if (xmax < xmin || ymax < ymin) return false;
  // The corners are inclusive: xmin 0 and xmax 639 give a width of 640.
  h.width = xmax - xmin + 1;
  h.height = ymax - ymin + 1;
  const bool known = (h.bits == 1 && h.planes >= 1 && h.planes <= 4) ||
                     ((h.bits == 2 || h.bits == 4) && h.planes == 1) ||
                     (h.bits == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4));
  if (!known || !WithinPixelLimit(h.width, h.height)) return false;
  // Padding is allowed but a short line is not, as the row code indexes by x alone: a width of 10
  // at 1 bit needs (10 + 7) / 8 = 2 bytes.
  if (h.bytesPerLine < (static_cast<std::uint64_t>(h.width) * h.bits + 7) / 8) return false;
  // The size is tested first, so the subtraction cannot wrap and the palette cannot overlap the
  // header. In a file of 1000 bytes the marker is looked for at 231, which then becomes dataEnd.
  h.endPalette = h.bits == 8 && h.planes == 1 && b.Size() >= kHeaderSize + kEndPaletteSize &&
                 b.U8(b.Size() - kEndPaletteSize) == 0x0C;
  h.dataEnd = h.endPalette ? b.Size() - kEndPaletteSize : b.Size();
  return true;
}

// Unpacks the scan lines one after another into `line` (LineBytes()
// bytes), calling row(y) after each; false when the data end first. Runs
// may go on from one line into the next.
template <typename Row>
bool WalkLines(const Bytes& b, const PcxHeader& h, unsigned char* line, Row&& row,
               std::size_t* end = nullptr) {
  std::size_t pos = kHeaderSize;
  const std::size_t lineBytes = h.LineBytes();
  // Kept outside the line loop so that a run can continue: with 10-byte lines, a run of 15 fills
  // one line and the first 5 bytes of the next.
  unsigned runLeft = 0, runValue = 0;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    std::size_t i = 0;
    if (!h.rle) {
      // Compared by subtraction, after checking the order, so that neither side can overflow.
      if (pos > h.dataEnd || h.dataEnd - pos < lineBytes) return false;
      std::memcpy(line, b.At(pos), lineBytes);
      pos += lineBytes;
      i = lineBytes;
    }
    while (i < lineBytes) {
      if (runLeft > 0) {
        const std::size_t n = runLeft < lineBytes - i ? runLeft : lineBytes - i;
        std::memset(line + i, static_cast<int>(runValue), n);
        i += n;
        runLeft -= static_cast<unsigned>(n);
        continue;
      }
      if (pos >= h.dataEnd) return false;
      const unsigned v = b.U8(pos++);
      // Two top bits set mean a count in the low six, with the value in the next byte: 0xC5 0x20
      // gives five bytes of 0x20. A count of 0 uses up both bytes and writes nothing.
      if ((v & 0xC0) == 0xC0) {
        if (pos >= h.dataEnd) return false;
        runLeft = v & 0x3F;
        runValue = b.U8(pos++);
      } else {
        line[i++] = static_cast<unsigned char>(v);
      }
    }
    row(y);
  }
  if (end) *end = pos;
  return true;
}

// Accepts a file only if every scan line can be unpacked, so its cost grows with the picture and
// not just the header.
bool ProbePcx(const Bytes& b, ProbeResult& r) {
  PcxHeader h;
  if (!ReadHeader(b, h)) return false;
  std::vector<unsigned char> line(h.LineBytes());
  std::size_t end = 0;
  const auto unused = [](std::uint32_t) {};
  if (!WalkLines(b, h, line.data(), unused, &end)) return false;
  // An 8-bit picture followed by less than a palette: one cut short.
  if (h.bits == 8 && h.planes == 1 && !h.endPalette && end < b.Size() &&
      b.Size() - end < kEndPaletteSize)
    return false;
  r.width = h.width;
  r.height = h.height;
  return true;
}

bool DecodePcx(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  PcxHeader h;
  if (!ReadHeader(b, h)) return false;
  Palette palette;
  if (h.Indexed()) {
    // Bits per pixel over all planes: four planes of 1 bit make 4, so 16 colours are taken from
    // the header, which has them from byte 16 on.
    const unsigned bits = h.bits * h.planes;
    // An 8-bit picture without an end palette matches neither branch; its palette stays empty and
    // the indices are drawn as grey levels.
    if (h.endPalette) {
      const std::size_t at = b.Size() - kEndPaletteSize + 1;
      for (unsigned i = 0; i < 256; ++i)
        palette.push_back({static_cast<unsigned char>(b.U8(at + 3 * i + 2)),
                           static_cast<unsigned char>(b.U8(at + 3 * i + 1)),
                           static_cast<unsigned char>(b.U8(at + 3 * i))});
    } else if (bits <= 4) {
      for (unsigned i = 0; i < (1u << bits); ++i)
        palette.push_back({static_cast<unsigned char>(b.U8(16 + 3 * i + 2)),
                           static_cast<unsigned char>(b.U8(16 + 3 * i + 1)),
                           static_cast<unsigned char>(b.U8(16 + 3 * i))});
      // A black and white picture whose header holds no colours.
      if (bits == 1 && palette[0] == palette[1]) palette = {{0, 0, 0}, {255, 255, 255}};
    }
    picture.bpp = bits;
  }
  const bool alpha = h.planes == 4 && h.bits == 8;
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(h.width, h.height, alpha ? 4 : 3)) return false;
  const unsigned channels = pixels.Channels();
  std::vector<unsigned char> line(h.LineBytes());
  const unsigned char* l = line.data();
  const std::size_t bpl = h.bytesPerLine;
  // Runs once for each unpacked line and reads it through l, so the buffer must not be resized
  // while WalkLines is working.
  const auto row = [&](std::uint32_t y) {
    unsigned char* d = pixels.Row(y);
    for (std::uint32_t x = 0; x < h.width; ++x, d += channels) {
      if (!h.Indexed()) {
        // The planes lie in the order red, green, blue, with alpha as the fourth.
        SetBgr(d, l[x], l[bpl + x], l[2 * bpl + x]);
        if (alpha) d[3] = l[3 * bpl + x];
        continue;
      }
      unsigned index = 0;
      if (h.bits == 1) {
        // Plane p supplies bit p of the index, leftmost pixel in the top bit: x = 10 reads byte 1
        // of each plane, shifted right by 5.
        for (unsigned p = 0; p < h.planes; ++p)
          index |= ((l[p * bpl + x / 8] >> (7 - x % 8)) & 1u) << p;
      } else if (h.bits == 8) {
        index = l[x];
      } else {
        const unsigned perByte = 8 / h.bits;
        // Leftmost pixel in the highest bits: at 2 bits, x = 5 is in byte 1, shifted right by 8 -
        // 2 - 2 = 4. The mask keeps the index below the palette's size.
        index = (l[x / perByte] >> (8 - h.bits - (x % perByte) * h.bits)) & ((1u << h.bits) - 1);
      }
      if (palette.empty())
        SetBgr(d, index, index, index);
      else
        SetBgr(d, palette[index].r, palette[index].g, palette[index].b);
    }
  };
  // On failure the picture already has its pixels allocated and partly filled, but not its
  // palette.
  if (!WalkLines(b, h, line.data(), row)) return false;
  if (!h.Indexed()) picture.bpp = alpha ? 32 : 24;
  picture.palette.swap(palette);
  return true;
}

// One plane's line, run-length encoded.
void PutRleLine(const unsigned char* s, std::size_t count, std::vector<unsigned char>& file) {
  std::size_t i = 0;
  while (i < count) {
    std::size_t run = 1;
    while (i + run < count && run < 63 && s[i + run] == s[i]) ++run;
    // A single byte of 0xC0 or more would read back as a count, so it gets a count of 1: 0xC5
    // becomes 0xC1 0xC5. A hundred equal bytes split into runs of 63 and 37.
    if (run > 1 || (s[i] & 0xC0) == 0xC0) PutByte(file, 0xC0 | static_cast<unsigned>(run));
    PutByte(file, s[i]);
    i += run;
  }
}

bool EncodePcx(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  IndexedPicture indexed;
  const bool bIndexed = IndexForSave(input, 256, 0, indexed);
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  const unsigned planes = bIndexed ? 1 : 3;
  // Lines are padded to an even length, so a width of 5 takes 6 bytes. The header field has 16
  // bits, hence the limit below.
  const std::size_t bpl = (static_cast<std::size_t>(width) + 1) / 2 * 2;
  if (bpl > 0xFFFF) return false;
  file.assign(kHeaderSize, 0);
  // Points into the vector, so it may only be used before the first byte is appended.
  unsigned char* f = file.data();
  f[0] = 0x0A;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  const auto le16 = [&](std::size_t at, std::uint32_t v) {
    file[at] = static_cast<unsigned char>(v & 0xFF);
    file[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  le16(8, width - 1);
  le16(10, height - 1);
  le16(12, 72);
  le16(14, 72);
  f[65] = static_cast<unsigned char>(planes);
  le16(66, static_cast<std::uint32_t>(bpl));
  le16(68, bIndexed && indexed.bGrey ? 2 : 1);
  // Starts as zeros, and the rows write only `width` bytes of each plane, so the padding byte
  // stays 0.
  std::vector<unsigned char> line(bpl * planes, 0);
  const unsigned channels = pixels.Channels();
  for (std::uint32_t y = 0; y < height; ++y) {
    if (bIndexed) {
      std::memcpy(line.data(), indexed.indices.data() + static_cast<std::size_t>(y) * width, width);
    } else {
      // Pixels are stored blue first and the file wants red first, hence plane 2 - c; transparent
      // pixels are blended over white.
      const unsigned char* s = pixels.Row(y);
      for (std::uint32_t x = 0; x < width; ++x, s += channels)
        for (unsigned c = 0; c < 3; ++c)
          line[(2 - c) * bpl + x] = channels == 4 ? OverWhite(s[c], s[3]) : s[c];
    }
    // Encoding each plane by itself keeps runs from crossing a plane or line boundary, though
    // WalkLines would accept that.
    for (unsigned p = 0; p < planes; ++p) PutRleLine(line.data() + p * bpl, bpl, file);
  }
  if (bIndexed) {
    PutByte(file, 0x0C);
    // Missing colours are filled with black: all 256 must be there for the marker to lie 769 bytes
    // from the end, where ReadHeader looks.
    for (unsigned i = 0; i < 256; ++i) {
      const PaletteColour c =
          i < indexed.palette.size() ? indexed.palette[i] : PaletteColour{0, 0, 0};
      PutByte(file, c.r);
      PutByte(file, c.g);
      PutByte(file, c.b);
    }
  }
  return true;
}

}  // namespace

const FormatCodec kPcxCodec = {CXIMAGE_FORMAT_PCX, false, ProbePcx, DecodePcx, nullptr, EncodePcx};

}  // namespace cximage
