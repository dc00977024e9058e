/*
 * Builds PNG, GIF, BMP and TIFF files as byte strings, and reads bitmaps back for comparison. The
 * builders ask a callback for each pixel and append fields through the small byte-order helpers;
 * PNG data also passes through a hand-made zlib stream and checksummed chunks. Since everything is
 * appended in file order, sizes and offsets are worked out before the bytes they describe. The
 * header-only builders claim any size over a few bytes of data, while the plain ones reach big
 * sizes through compression. ReadBmp and Psnr serve the other direction, from a written bitmap to
 * a measure of its error.
 */
#include "ImageTestFiles.h"

#include <algorithm>
#include <cmath>

namespace imagetest {

namespace {

void Le16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Le32(std::string& s, std::uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}
void Be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}
// Starts at the last byte, the most significant one. It checks no bounds: the caller makes sure
// that at + bytes lies within the string.
std::uint32_t GetLe(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// The length field counts the data alone, while the checksum covers the type and the data. An
// empty chunk such as IEND is therefore still twelve bytes long.
void PngChunk(std::string& png, const char* type, const std::string& data) {
  Be32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  Be32(png, Crc32(body));
}

// zlib stream of stored (uncompressed) blocks.
std::string Zlib(const std::string& raw) {
  std::string z = "\x78\x01";
  std::size_t pos = 0;
  // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465. The loop
  // runs at least once, which gives empty input its one, last, block.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    // The three header bits are padded to a full byte, because a stored block's length starts on a
    // byte boundary; only the last-block bit can be set.
    z += static_cast<char>(last ? 1 : 0);
    Le16(z, static_cast<std::uint32_t>(n));
    Le16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, stored high byte first, unlike the block lengths.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);
  return z;
}

std::string PngHeader(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth = 8) {
  std::string ihdr;
  Be32(ihdr, width);
  Be32(ihdr, height);
  ihdr += static_cast<char>(bitDepth);
  ihdr += static_cast<char>(colourType);
  // Compression method, filter method and interlacing, all 0; they complete the 13 bytes IHDR must
  // have.
  ihdr += std::string(3, '\0');
  std::string png = "\x89PNG\r\n\x1a\n";
  PngChunk(png, "IHDR", ihdr);
  return png;
}

// A zlib stream of `size` zero bytes in one block of fixed Huffman codes:
// a literal 0, then copies of 258 bytes at distance 1.
std::string ZlibZeros(std::uint64_t size) {
  std::string z = "\x78\x01";
  std::uint32_t bits = 0;
  int count = 0;
  // Fewer than 8 bits are pending between calls, so the 32-bit buffer has room for the short
  // values put here.
  auto put = [&](std::uint32_t value, int n) {  // value's bits, lowest first
    bits |= value << count;
    count += n;
    while (count >= 8) {
      z += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  // Huffman codes go most significant bit first.
  auto code = [&](std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);      // last block
  put(1, 2);      // fixed codes
  code(0x30, 8);  // literal 0
  // size must be at least 1, as the first byte is already out as a literal. For 1000 bytes, 999
  // are left: three copies make 774 and 225 literals the rest.
  std::uint64_t left = size - 1;
  for (; left >= 258; left -= 258) {
    // Length 258 is symbol 285, the sixth of the 8-bit codes that start at 0xC0 for symbol 280.
    // Neither it nor the distance code has extra bits.
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  for (; left > 0; --left) code(0x30, 8);
  code(0, 7);  // end of block
  if (count > 0) put(0, 8 - count);
  // For zero bytes the low Adler sum stays 1 and the high one grows by 1 a byte, so the checksum
  // follows from the size alone.
  Be32(z, static_cast<std::uint32_t>(((size % 65521) << 16) | 1u));
  return z;
}

}  // namespace

// Red holds the low 8 bits of x, green the next 4 of x and the low 4 of y, blue the next 8 of y.
// For (300, 20) that gives 0x2C, 0x41 and 1.
Rgba UniqueColour(int x, int y) {
  return {static_cast<std::uint8_t>(x & 0xFF),
          static_cast<std::uint8_t>(((x >> 8) & 0x0F) | ((y & 0x0F) << 4)),
          static_cast<std::uint8_t>((y >> 4) & 0xFF), 255};
}

std::string MakePng(int width, int height, int colourType, const PixelFn& pixel,
                    const std::vector<Rgba>& palette, int bitDepth) {
  std::string png = PngHeader(width, height, colourType, bitDepth);
  if (colourType == 3) {
    std::string plte, trns;
    bool alpha = false;
    for (const Rgba& c : palette) {
      plte += static_cast<char>(c.r);
      plte += static_cast<char>(c.g);
      plte += static_cast<char>(c.b);
      trns += static_cast<char>(c.a);
      alpha = alpha || c.a != 255;
    }
    // The palette has to come before the image data, and tRNS between the two. tRNS is written
    // only when some entry is not opaque.
    PngChunk(png, "PLTE", plte);
    if (alpha) PngChunk(png, "tRNS", trns);
  }
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Each row opens with its filter type; 0 means the samples are stored as they are.
    raw += '\0';
    if (bitDepth < 8) {
      // Samples packed from the high bits of each byte.
      std::string row((width * bitDepth + 7) / 8, '\0');
      // With 2 bits a sample, x = 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. The
      // value isn't masked, so one too large would spill into its neighbour.
      for (int x = 0; x < width; ++x)
        row[x * bitDepth / 8] = static_cast<char>(
            row[x * bitDepth / 8] | (pixel(x, y).r << (8 - bitDepth - (x * bitDepth) % 8)));
      raw += row;
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      raw += static_cast<char>(c.r);
      if (colourType == 2 || colourType == 6) {
        raw += static_cast<char>(c.g);
        raw += static_cast<char>(c.b);
      }
      if (colourType == 6) raw += static_cast<char>(c.a);
    }
  }
  PngChunk(png, "IDAT", Zlib(raw));
  PngChunk(png, "IEND", "");
  return png;
}

std::string MakePngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::string png = PngHeader(width, height, 2);
  // The chunks and checksums are well-formed and the data inflates to 64 bytes, whatever size the
  // header claims.
  PngChunk(png, "IDAT", Zlib(std::string(64, '\0')));
  PngChunk(png, "IEND", "");
  return png;
}

std::string MakePlainPng(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth,
                         const std::vector<Rgba>& palette) {
  std::string png = PngHeader(width, height, colourType, bitDepth);
  if (colourType == 3) {
    std::string plte;
    for (const Rgba& c : palette) {
      plte += static_cast<char>(c.r);
      plte += static_cast<char>(c.g);
      plte += static_cast<char>(c.b);
    }
    PngChunk(png, "PLTE", plte);
  }
  // Indexed by colour type; PNG has no types 1 and 5, so their 0 is only a filler.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  // One filter byte plus the samples rounded up to whole bytes: ten 1-bit grey pixels take 1 + 2 =
  // 3. The 64-bit arithmetic keeps large widths from overflowing.
  const std::uint64_t row =
      1 + (static_cast<std::uint64_t>(width) * channels[colourType] * bitDepth + 7) / 8;
  PngChunk(png, "IDAT", ZlibZeros(row * height));
  PngChunk(png, "IEND", "");
  return png;
}

std::string MakeGif(int width, int height, const std::vector<Rgba>& palette, const PixelFn& index,
                    int transparent, int tableBits) {
  std::string gif = "GIF89a";
  Le16(gif, width);
  Le16(gif, height);
  gif += static_cast<char>(0xF0 | (tableBits - 1));  // a global table
  gif += '\0';
  gif += '\0';
  for (int i = 0; i < 1 << tableBits; ++i) {
    // A short palette is filled up with black, since the table must have exactly the 2^tableBits
    // entries its header announces.
    const Rgba c = i < static_cast<int>(palette.size()) ? palette[i] : Rgba{0, 0, 0, 255};
    gif += static_cast<char>(c.r);
    gif += static_cast<char>(c.g);
    gif += static_cast<char>(c.b);
  }
  if (transparent >= 0) {
    gif += "\x21\xF9\x04";
    gif += static_cast<char>(1);
    Le16(gif, 0);
    gif += static_cast<char>(transparent);
    gif += '\0';
  }
  gif += ',';
  Le16(gif, 0);
  Le16(gif, 0);
  Le16(gif, width);
  Le16(gif, height);
  gif += '\0';
  gif += static_cast<char>(8);  // minimum code size
  // Literal codes only, 9 bits wide: a clear code often enough that the
  // decoder's table never grows past 511 entries.
  std::string data;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t code) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  put(256);
  int run = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // After a clear the first code adds no table entry and each later one adds one, from 258 on.
      // 250 codes thus end at entry 506, and codes stay 9 bits wide.
      if (run == 250) {
        put(256);
        run = 0;
      }
      put(index(x, y).r);
      ++run;
    }
  put(257);
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  // Data travels in sub-blocks of at most 255 bytes, each after its length; the zero byte after
  // the loop ends the chain.
  for (std::size_t pos = 0; pos < data.size(); pos += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - pos);
    gif += static_cast<char>(n);
    gif.append(data, pos, n);
  }
  gif += '\0';
  gif += ';';
  return gif;
}

static std::string BmpHeaders(std::int32_t width, std::int32_t height, int bpp, int colours,
                              std::uint32_t dataSize) {
  std::string bmp = "BM";
  // Pixels start after the file header (14), the info header (40) and four bytes a colour, so
  // callers must append exactly that palette first.
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  Le32(bmp, offset + dataSize);
  Le32(bmp, 0);
  Le32(bmp, offset);
  Le32(bmp, 40);
  Le32(bmp, static_cast<std::uint32_t>(width));
  Le32(bmp, static_cast<std::uint32_t>(height));
  Le16(bmp, 1);
  Le16(bmp, bpp);
  Le32(bmp, 0);
  Le32(bmp, dataSize);
  Le32(bmp, 2835);
  Le32(bmp, 2835);
  Le32(bmp, colours);
  Le32(bmp, 0);
  return bmp;
}

std::string MakeBmp24(int width, int height, const PixelFn& pixel) {
  // Rows are padded to a multiple of four bytes: 13 pixels need 39 bytes and take 40.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string bmp = BmpHeaders(width, height, 24, 0, stride * height);
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      row += static_cast<char>(c.b);
      row += static_cast<char>(c.g);
      row += static_cast<char>(c.r);
    }
    row.resize(stride, '\0');
    bmp += row;
  }
  return bmp;
}

std::string MakeBmp8(int width, int height, const std::vector<Rgba>& palette,
                     const PixelFn& index) {
  const int stride = (width + 3) / 4 * 4;
  std::string bmp = BmpHeaders(width, height, 8, static_cast<int>(palette.size()), stride * height);
  for (const Rgba& c : palette) {
    bmp += static_cast<char>(c.b);
    bmp += static_cast<char>(c.g);
    bmp += static_cast<char>(c.r);
    bmp += '\0';
  }
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += static_cast<char>(index(x, y).r);
    row.resize(stride, '\0');
    bmp += row;
  }
  return bmp;
}

std::string MakeRleBmp(std::uint32_t width, std::uint32_t height,
                       const std::vector<Rgba>& palette) {
  std::string data;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width;) {
      // A run's count is one byte, so a row of 600 pixels becomes runs of 255, 255 and 90.
      const std::uint32_t n = std::min<std::uint32_t>(255, width - x);
      data += static_cast<char>(n);
      data += '\0';
      x += n;
    }
    data += std::string(2, '\0');  // end of line
  }
  data += std::string("\0\x01", 2);  // end of bitmap
  std::string bmp =
      BmpHeaders(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 8,
                 static_cast<int>(palette.size()), static_cast<std::uint32_t>(data.size()));
  // BmpHeaders writes 0 in this field, at 14 + 16 in the file, so its low byte is set afterwards.
  bmp[30] = 1;  // compression: 8-bit runs
  for (const Rgba& c : palette) {
    bmp += static_cast<char>(c.b);
    bmp += static_cast<char>(c.g);
    bmp += static_cast<char>(c.r);
    bmp += '\0';
  }
  return bmp + data;
}

std::string MakeBmpHeaderOnly(std::int32_t width, std::int32_t height) {
  return BmpHeaders(width, height, 24, 0, 0) + std::string(64, '\x55');
}

std::string MakeTiff(int width, int height, const PixelFn& pixel) {
  const int entries = 10;
  // The three sample depths don't fit an entry's four-byte value, so they follow the directory at
  // 8 + 2 + 120 + 4 = 134, and the pixels at 140. entries must match the number of entry calls
  // below, which go in ascending tag order.
  const std::uint32_t bitsAt = 8 + 2 + 12 * entries + 4;
  const std::uint32_t dataAt = bitsAt + 6;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(width) * height * 3;
  std::string tif = "II*";
  tif += '\0';
  Le32(tif, 8);
  Le16(tif, entries);
  auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
    Le16(tif, tag);
    Le16(tif, type);
    Le32(tif, count);
    Le32(tif, value);  // a SHORT sits in the low half, little-endian
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, 3, bitsAt);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, dataAt);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, height);
  entry(279, 4, 1, dataSize);
  entry(284, 3, 1, 1);
  Le32(tif, 0);
  for (int i = 0; i < 3; ++i) Le16(tif, 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      tif += static_cast<char>(c.r);
      tif += static_cast<char>(c.g);
      tif += static_cast<char>(c.b);
    }
  return tif;
}

bool ReadBmp(const std::string& bytes, Picture& picture) {
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
  const std::uint32_t offset = GetLe(bytes, 10, 4);
  const int width = static_cast<std::int32_t>(GetLe(bytes, 18, 4));
  const int height = static_cast<std::int32_t>(GetLe(bytes, 22, 4));
  const int bpp = static_cast<int>(GetLe(bytes, 28, 2));
  // A negative height, which marks a top-down bitmap, is refused too, so the row order below
  // holds.
  if (width <= 0 || height <= 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return false;
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  if (bytes.size() < offset + stride * height) return false;
  // A palette bitmap's colours follow its info header.
  std::vector<Rgba> palette;
  if (bpp <= 8) {
    const std::size_t at = 14 + GetLe(bytes, 14, 4);
    std::size_t count = GetLe(bytes, 46, 4);
    if (count == 0) count = std::size_t(1) << bpp;
    // The palette must end before the pixels, which the check above has already found to lie
    // within the file.
    if (count > (std::size_t(1) << bpp) || at + 4 * count > offset) return false;
    for (std::size_t i = 0; i < count; ++i)
      palette.push_back({static_cast<std::uint8_t>(bytes[at + 4 * i + 2]),
                         static_cast<std::uint8_t>(bytes[at + 4 * i + 1]),
                         static_cast<std::uint8_t>(bytes[at + 4 * i]), 255});
  }
  picture.width = width;
  picture.height = height;
  picture.bpp = bpp;
  picture.palette = palette;
  picture.pixels.assign(static_cast<std::size_t>(width) * height, Rgba{});
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      Rgba& c = picture.pixels[static_cast<std::size_t>(y) * width + x];
      if (bpp <= 8) {
        const unsigned byte = static_cast<std::uint8_t>(bytes[row + x * bpp / 8]);
        const unsigned shift = 8 - bpp - (x * bpp) % 8;
        const std::size_t index = (byte >> shift) & ((1u << bpp) - 1);
        // An index beyond the palette fails after picture has been partly filled, so its contents
        // count only when the result is true.
        if (index >= palette.size()) return false;
        c = palette[index];
        continue;
      }
      const std::size_t p = row + static_cast<std::size_t>(x) * (bpp / 8);
      c.b = static_cast<std::uint8_t>(bytes[p]);
      c.g = static_cast<std::uint8_t>(bytes[p + 1]);
      c.r = static_cast<std::uint8_t>(bytes[p + 2]);
      c.a = bpp == 32 ? static_cast<std::uint8_t>(bytes[p + 3]) : 255;
    }
  }
  return true;
}

// Alpha is left out, and b must have at least as many pixels as a. A mean squared error of 1 gives
// about 48.1 dB.
double Psnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int d[3] = {a.pixels[i].r - b.pixels[i].r, a.pixels[i].g - b.pixels[i].g,
                      a.pixels[i].b - b.pixels[i].b};
    for (int v : d) sum += v * v;
  }
  const double mse = sum / (3.0 * a.pixels.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace imagetest
