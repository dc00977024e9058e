/*
 * Identifies a picture by its first byte, then walks the file's structure to confirm that it is
 * whole. ProbeImage picks one format's probe from that byte and hands it a Bytes view of the
 * caller's data; the probe fills the shared ProbeResult as it goes and sets the format number
 * last. If that probe fails, or none fits the byte, ProbeFormatCodecs gets its turn, and a final
 * failure clears the result again. The icon probe reuses the PNG one for pictures embedded as PNG.
 */
#include "ImageProbe.h"

#include <cstring>

#include "ImageBytes.h"
#include "ImageFormat.h"
#include "ImageFormatCodecs.h"
#include "ImageJpeg.h"
#include "ImagePixels.h"

namespace cximage {

namespace {

// Compared over 8 bytes, which leaves out the literal's terminating zero.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Chunks from the signature to IEND: IHDR first, at least one IDAT, every
// chunk whole.
bool ProbePng(const Bytes& b, ProbeResult& r) {
  if (!b.Equals(0, kPngSignature, 8)) return false;
  std::size_t pos = 8;
  bool header = false, data = false;
  for (;;) {
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. An IHDR with 13
    // bytes of data at offset 8 thus puts the next chunk at 8 + 12 + 13 = 33. Each round moves on
    // by at least 12, so the loop ends at IEND or where the data run out.
    if (!b.Has(pos, 12)) return false;
    const std::uint32_t length = b.Be32(pos);
    if (length > 0x7fffffffu || !b.Has(pos + 12, length)) return false;
    const std::size_t type = pos + 4;
    if (!header) {
      if (!b.Equals(type, "IHDR", 4) || length != 13) return false;
      r.width = b.Be32(pos + 8);
      r.height = b.Be32(pos + 12);
      if (!WithinPixelLimit(r.width, r.height)) return false;
      header = true;
    } else if (b.Equals(type, "IDAT", 4)) {
      data = true;
    } else if (b.Equals(type, "IEND", 4)) {
      r.iFormat = CXIMAGE_FORMAT_PNG;
      return data;
    }
    pos += 12 + static_cast<std::size_t>(length);
  }
}

// Segments up to the first scan (a frame header with a size within the
// limit must come before it), then the end-of-image marker somewhere after
// it: entropy-coded data never contains FF D9. Without that marker, every
// scan of a whole picture (the decoder then tells whether the last one's
// data are whole).
bool ProbeJpeg(const Bytes& b, ProbeResult& r) {
  bool frame = false;
  std::size_t pos = 0;
  // `at` is the first byte after the segment's length field. A frame header holds the precision (1
  // byte), height (2), width (2) and component count (1) there, hence the minimum of 6. A second
  // frame header is refused, so the size that was checked is the only one declared.
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t size) {
    if (!IsJpegStartOfFrame(marker)) return true;
    if (size < 6 || frame) return false;
    r.height = b.Be16(at + 1);
    r.width = b.Be16(at + 3);
    frame = true;
    return WithinPixelLimit(r.width, r.height);
  };
  if (!WalkJpegHeader(b, visit, pos) || !frame) return false;
  if (!JpegHasEndMarker(b.At(0), b.Size()) && !JpegScansComplete(b.At(0), b.Size())) return false;
  r.iFormat = CXIMAGE_FORMAT_JPG;
  return true;
}

// Header, depth and compression the decoders know; uncompressed pixel data
// entirely inside the file.
bool ProbeBmp(const Bytes& b, ProbeResult& r) {
  if (!b.Equals(0, "BM", 2) || !b.Has(0, 26)) return false;
  const std::uint32_t offset = b.Le32(10);
  const std::uint32_t header = b.Le32(14);
  // 64 bits hold the unsigned 16-bit sizes of the 12-byte header as well as the signed 32-bit ones
  // of the longer headers, and let the lowest height, -2147483648, be negated without overflow.
  std::int64_t width, height;
  std::uint32_t bpp, compression = 0;
  if (header == 12) {
    width = b.Le16(18);
    height = b.Le16(20);
    bpp = b.Le16(24);
  } else if (header >= 40 && header <= 124 && b.Has(14, header)) {
    width = static_cast<std::int32_t>(b.Le32(18));
    height = static_cast<std::int32_t>(b.Le32(22));
    bpp = b.Le16(28);
    compression = b.Le32(30);
  } else {
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 ||
      !WithinPixelLimit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // The pixels cannot start inside the 14-byte file header or the header after it. The sum cannot
  // wrap, as `header` is at most 124 here.
  if (offset < 14 + header || offset >= b.Size()) return false;
  switch (compression) {
    case 0:  // uncompressed
    case 3:  // bit fields
    case 6: {
      if (compression != 0 && bpp != 16 && bpp != 32) return false;
      // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32
      // bytes for 30 used.
      const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
      if (!b.Has(offset, stride * static_cast<std::uint64_t>(height))) return false;
      break;
    }
    case 1:  // run-length, 8 bits
    case 2:  // run-length, 4 bits
      if (topDown || bpp != (compression == 1 ? 8u : 4u)) return false;
      break;
    default:
      return false;
  }
  r.width = static_cast<std::uint32_t>(width);
  r.height = static_cast<std::uint32_t>(height);
  r.iFormat = CXIMAGE_FORMAT_BMP;
  return true;
}

// The directory, every entry's data inside the file, each picture's own
// header within the limit.
bool ProbeIco(const Bytes& b, ProbeResult& r) {
  if (!b.Has(0, 6) || b.Le16(0) != 0 || (b.Le16(2) != 1 && b.Le16(2) != 2)) return false;
  const std::uint32_t count = b.Le16(4);
  if (count == 0 || !b.Has(6, 16u * count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t size = b.Le32(entry + 8);
    const std::uint32_t offset = b.Le32(entry + 12);
    // The minimum of 40 bytes also keeps the header reads below inside the entry.
    if (size < 40 || !b.Has(offset, size)) return false;
    Bytes image(b.At(offset), size);
    if (image.Equals(0, kPngSignature, 8)) {
      ProbeResult inner;
      if (!ProbePng(image, inner)) return false;
    } else {
      // A picture that is not PNG starts directly with its info header, without a file header. Its
      // height counts the colour rows and the mask rows together, so a 32 x 32 icon declares 64.
      if (image.Le32(0) < 40) return false;
      const std::int64_t width = static_cast<std::int32_t>(image.Le32(4));
      const std::int64_t height = static_cast<std::int32_t>(image.Le32(8));
      if (width <= 0 || height <= 0 ||
          !WithinPixelLimit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return false;
    }
    if (i == 0) {
      // The reported size is the first entry's. One byte cannot hold 256, so 0 stands for it.
      r.width = b.U8(entry) ? b.U8(entry) : 256;
      r.height = b.U8(entry + 1) ? b.U8(entry + 1) : 256;
    }
  }
  r.iFormat = CXIMAGE_FORMAT_ICO;
  return true;
}

// The first directory: a size within the limit, and its strips or tiles
// entirely inside the file.
class TiffReader : public TiffBytes {
 public:
  using TiffBytes::TiffBytes;

  // Where an entry's values are, and how many; false for other types.
  bool Values(std::size_t entry, std::size_t& at, std::uint32_t& count, unsigned& width) const {
    const std::uint32_t type = U16(entry + 2);
    if (type != 3 && type != 4) return false;
    width = type == 3 ? 2 : 4;
    count = U32(entry + 4);
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * width;
    // Values of up to 4 bytes sit in the entry itself; otherwise the field holds their offset. Two
    // 16-bit values are stored inline, three (6 bytes) are not. The range check here is what lets
    // Value read without one, as long as its index stays below `count`.
    at = bytes <= 4 ? entry + 8 : U32(entry + 8);
    return count > 0 && Raw().Has(at, bytes);
  }
  std::uint32_t Value(std::size_t at, unsigned width, std::uint32_t i) const {
    return width == 2 ? U16(at + 2 * i) : U32(at + 4 * i);
  }
};

bool ProbeTiff(const Bytes& b, ProbeResult& r) {
  bool big;
  if (!TiffBytes::Open(b, big)) return false;
  TiffReader t(b, big);
  const std::uint32_t ifd = t.FirstDirectory();
  if (!t.HasDirectory(ifd)) return false;
  const std::uint32_t entries = t.U16(ifd);
  std::uint64_t width = 0, height = 0;
  std::size_t offsets = 0, counts = 0;
  std::uint32_t nOffsets = 0, nCounts = 0;
  unsigned wOffsets = 0, wCounts = 0;
  // The size, offsets and byte counts may come in any order, so they are judged only after the
  // loop. Strips and tiles share the same variables, since both are checked as plain offset and
  // length pairs.
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    const std::uint32_t tag = t.U16(entry);
    std::size_t at;
    std::uint32_t n;
    unsigned w;
    if (tag == 256 || tag == 257) {
      if (!t.Values(entry, at, n, w)) return false;
      (tag == 256 ? width : height) = t.Value(at, w, 0);
    } else if (tag == 273 || tag == 324) {
      if (!t.Values(entry, offsets, nOffsets, wOffsets)) return false;
    } else if (tag == 279 || tag == 325) {
      if (!t.Values(entry, counts, nCounts, wCounts)) return false;
    }
  }
  if (!WithinPixelLimit(width, height)) return false;
  if (nOffsets == 0 || nOffsets != nCounts) return false;
  for (std::uint32_t i = 0; i < nOffsets; ++i)
    if (!b.Has(t.Value(offsets, wOffsets, i), t.Value(counts, wCounts, i))) return false;
  r.width = static_cast<std::uint32_t>(width);
  r.height = static_cast<std::uint32_t>(height);
  r.iFormat = CXIMAGE_FORMAT_TIF;
  return true;
}

}  // namespace

bool ProbeImage(const unsigned char* data, std::size_t size, ProbeResult& result,
                int iNamedFormat) {
  result = ProbeResult();
  if (!data || size == 0) return false;
  const Bytes b(data, size);
  bool ok = false;
  switch (data[0]) {
    case 0x89:
      ok = ProbePng(b, result);
      break;
    case 0xFF:
      ok = ProbeJpeg(b, result);
      break;
    case 'B':
      ok = ProbeBmp(b, result);
      break;
    case 0x00:
      ok = ProbeIco(b, result);
      break;
    case 'I':
    case 'M':
      ok = ProbeTiff(b, result);
      break;
    default:
      break;
  }
  // Also reached when a probe chosen by the first byte fails: a TGA file without an ID field
  // starts with 0 and goes through ProbeIco first.
  if (!ok) ok = ProbeFormatCodecs(data, size, iNamedFormat, result);
  // A probe may have stored a width and height before it failed.
  if (!ok) result = ProbeResult();
  return ok;
}

}  // namespace cximage
