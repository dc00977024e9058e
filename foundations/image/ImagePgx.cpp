/*
 * Reads grey PGX pictures of 1 to 32 bits a sample, signed or unsigned and in either byte order,
 * and writes 8-bit unsigned ones. ReadHeader parses the text header and checks that all samples
 * are present; the probe needs nothing more, and the decoder relies on it to read without further
 * bounds checks. Each sample is scaled to 0..255 and stored as three equal channels.
 */
#include "ImagePgx.h"

#include <string>

#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

// `bytes` is the storage size of a sample, `depth` the number of bits that count, and dataAt the
// offset of the first sample.
struct PgxHeader {
  bool bigEndian = true, isSigned = false;
  unsigned depth = 0, bytes = 0;
  std::uint32_t width = 0, height = 0;
  std::size_t dataAt = 0;
};

bool IsBlank(unsigned c) { return c == ' ' || c == '\t'; }

// "PG", the byte order (ML: most significant byte first, LM: least), an
// optional sign (+ or -), the depth, the width and the height, then one
// end of line.
bool ReadHeader(const Bytes& b, PgxHeader& h) {
  if (!b.Equals(0, "PG", 2)) return false;
  std::size_t pos = 2;
  // Tells whether it skipped anything: a blank is required after "PG" and between the numbers, but
  // optional where the result is ignored.
  const auto blanks = [&] {
    const std::size_t start = pos;
    while (b.Has(pos, 1) && IsBlank(b.U8(pos))) ++pos;
    return pos > start;
  };
  const auto number = [&](std::uint32_t& v) {
    v = 0;
    unsigned digits = 0;
    // Nine digits fit 32 bits without overflow. A tenth is left unread and fails the check for the
    // blank or line end that follows.
    while (b.Has(pos, 1) && b.U8(pos) >= '0' && b.U8(pos) <= '9' && digits < 9) {
      v = v * 10 + (b.U8(pos++) - '0');
      ++digits;
    }
    return digits > 0;
  };
  if (!blanks()) return false;
  if (b.Equals(pos, "ML", 2))
    h.bigEndian = true;
  else if (b.Equals(pos, "LM", 2))
    h.bigEndian = false;
  else
    return false;
  pos += 2;
  blanks();
  if (b.Has(pos, 1) && (b.U8(pos) == '+' || b.U8(pos) == '-')) {
    h.isSigned = b.U8(pos) == '-';
    ++pos;
    blanks();
  }
  std::uint32_t depth = 0;
  if (!number(depth) || !blanks() || !number(h.width) || !blanks() || !number(h.height))
    return false;
  blanks();
  // Tested before the single characters, or the line feed of a pair would be taken for the first
  // sample byte.
  if (b.Equals(pos, "\r\n", 2))
    pos += 2;
  else if (b.Has(pos, 1) && (b.U8(pos) == '\n' || b.U8(pos) == '\r'))
    ++pos;
  else
    return false;
  if (depth < 1 || depth > 32 || !WithinPixelLimit(h.width, h.height)) return false;
  h.depth = depth;
  // Samples fill 1, 2 or 4 bytes: a depth of 12 takes 2, and 17 takes 4.
  h.bytes = depth <= 8 ? 1 : (depth <= 16 ? 2 : 4);
  h.dataAt = pos;
  return b.Has(pos, static_cast<std::uint64_t>(h.width) * h.height * h.bytes);
}

bool ProbePgx(const Bytes& b, ProbeResult& r) {
  PgxHeader h;
  if (!ReadHeader(b, h)) return false;
  r.width = h.width;
  r.height = h.height;
  return true;
}

bool DecodePgx(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  PgxHeader h;
  if (!ReadHeader(b, h)) return false;
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(h.width, h.height, 3)) return false;
  // Signed samples are shifted by half their range, so that the range's
  // bottom is black and its top white.
  const std::int64_t range = (std::int64_t(1) << h.depth) - 1;
  // For a signed depth of 8 this is 128, moving -128..127 to 0..255.
  const std::int64_t offset = h.isSigned ? std::int64_t(1) << (h.depth - 1) : 0;
  const unsigned bits = 8 * h.bytes;
  std::size_t pos = h.dataAt;
  unsigned char* d = pixels.Data();
  const std::size_t count = static_cast<std::size_t>(h.width) * h.height;
  for (std::size_t i = 0; i < count; ++i, pos += h.bytes, d += 3) {
    std::uint32_t raw = 0;
    for (unsigned k = 0; k < h.bytes; ++k) {
      // Bytes are taken most significant first in both orders, so one shift loop serves both.
      const unsigned byte = b.U8(pos + (h.bigEndian ? k : h.bytes - 1 - k));
      raw = (raw << 8) | byte;
    }
    std::int64_t v = raw;
    // The sign is that of the stored width, not of the depth: at 12 bits in 2 bytes, 0xF800 is
    // 63488 - 65536 = -2048, which the offset brings to 0.
    if (h.isSigned && (raw >> (bits - 1)) & 1u) v -= std::int64_t(1) << bits;
    v += offset;
    // A stored sample can hold more than its depth allows; such values are clamped to black or
    // white.
    if (v < 0) v = 0;
    if (v > range) v = range;
    // Rounded to nearest: at 12 bits, 2048 gives (2048 * 255 + 2047) / 4095 = 128. At 32 bits the
    // product needs the 64-bit type.
    const unsigned grey = static_cast<unsigned>((v * 255 + range / 2) / range);
    SetBgr(d, grey, grey, grey);
  }
  picture.bpp = 8;
  return true;
}

bool EncodePgx(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  const std::string header =
      "PG ML + 8 " + std::to_string(pixels.Width()) + " " + std::to_string(pixels.Height()) + "\n";
  file.assign(header.begin(), header.end());
  const unsigned channels = pixels.Channels();
  file.reserve(file.size() + static_cast<std::size_t>(pixels.Width()) * pixels.Height());
  for (std::uint32_t y = 0; y < pixels.Height(); ++y) {
    const unsigned char* s = pixels.Row(y);
    for (std::uint32_t x = 0; x < pixels.Width(); ++x, s += channels) {
      const int level = GreyOf(s, channels);
      // A negative level means the pixel has no grey level to use, and its luma is written
      // instead.
      PutByte(file, level >= 0 ? static_cast<unsigned>(level) : LumaOf(s, channels));
    }
  }
  return true;
}

}  // namespace

const FormatCodec kPgxCodec = {CXIMAGE_FORMAT_PGX, false, ProbePgx, DecodePgx, nullptr, EncodePgx};

}  // namespace cximage
