#include "ImageJpeg.h"

#include <cstring>
#include <memory>
#include <new>

#include "ImageBytes.h"
#include "ImageExif.h"
#include "ImageJpegLib.h"

namespace cximage {

namespace {

const char kExifId[] = "Exif\0";      // with the string's own zero: 6 bytes
const char kIccId[] = "ICC_PROFILE";  // 12 bytes with its zero

// The allocator libjpeg calls once the frame header is read.
unsigned char* AllocatePixels(void* context, const JpegLibFrame* frame, std::size_t* stride) {
  Pixels& pixels = *static_cast<Pixels*>(context);
  if (!WithinPixelLimit(frame->sourceWidth, frame->sourceHeight) ||
      !pixels.Allocate(frame->width, frame->height, 3))
    return nullptr;
  *stride = pixels.Stride();
  return pixels.Data();
}

// The rows libjpeg encodes: the picture's own for 3 channels, blended over
// white into one row for 4.
struct RowSource {
  const Pixels* pixels;
  unsigned char* blended;
};

const unsigned char* NextRow(void* context, unsigned y) {
  const RowSource& source = *static_cast<const RowSource*>(context);
  const unsigned char* s = source.pixels->Row(y);
  if (!source.blended) return s;
  for (std::uint32_t x = 0; x < source.pixels->Width(); ++x) {
    const unsigned a = s[x * 4 + 3];
    for (unsigned c = 0; c < 3; ++c) source.blended[x * 3 + c] = OverWhite(s[x * 4 + c], a);
  }
  return source.blended;
}

}  // namespace

bool ReadJpegHeader(const unsigned char* data, std::size_t size, JpegHeader& header) {
  header = JpegHeader();
  if (!data) return false;
  const Bytes b(data, size);
  bool frame = false;
  std::size_t end = 0;
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    if (IsJpegStartOfFrame(marker) && !frame && length >= 6) {
      header.height = b.Be16(at + 1);
      header.width = b.Be16(at + 3);
      header.components = b.U8(at + 5);
      frame = true;
    } else if (marker == 0xE1 && !header.exif && length >= 6 && b.Equals(at, kExifId, 6)) {
      header.exif = data + at + 6;
      header.exifSize = length - 6;
      header.orientation = ExifOrientation(header.exif, header.exifSize);
    }
    return true;
  };
  return WalkJpegHeader(b, visit, end) && frame;
}

std::vector<unsigned char> ReadJpegIccProfile(const unsigned char* data, std::size_t size) {
  struct Chunk {
    std::size_t at = 0, length = 0;
  };
  std::vector<Chunk> chunks;
  bool broken = false;
  const Bytes b(data, size);
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    if (marker != 0xE2 || length < 14 || !b.Equals(at, kIccId, 12)) return true;
    const unsigned sequence = b.U8(at + 12), count = b.U8(at + 13);
    if (chunks.empty()) chunks.resize(count);
    if (count == 0 || sequence < 1 || sequence > count || count != chunks.size() ||
        chunks[sequence - 1].length) {
      broken = true;
      return false;
    }
    chunks[sequence - 1] = {at + 14, length - 14};
    return true;
  };
  std::size_t end = 0;
  std::vector<unsigned char> profile;
  if (!data || !WalkJpegHeader(b, visit, end) || broken || chunks.empty()) return profile;
  for (const Chunk& chunk : chunks)
    if (!chunk.length) return profile;
  for (const Chunk& chunk : chunks)
    profile.insert(profile.end(), data + chunk.at, data + chunk.at + chunk.length);
  return profile;
}

unsigned JpegScaleDenominator(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth,
                              std::uint32_t minHeight) {
  for (unsigned denominator = 8; denominator > 1; denominator /= 2)
    if ((width + denominator - 1) / denominator >= minWidth &&
        (height + denominator - 1) / denominator >= minHeight)
      return denominator;
  return 1;
}

bool DecodeJpeg(const unsigned char* data, std::size_t size, unsigned denominator, Pixels& pixels,
                unsigned& bpp) {
  pixels.Clear();
  bpp = 0;
  JpegHeader header;
  if (!ReadJpegHeader(data, size, header) || !WithinPixelLimit(header.width, header.height) ||
      !JpegLibDecode(data, size, denominator, &AllocatePixels, &pixels)) {
    pixels.Clear();
    return false;
  }
  bpp = header.components == 1 ? 8 : 24;
  return true;
}

bool EncodeJpeg(const Pixels& pixels, int quality, std::vector<unsigned char>& file) {
  return EncodeJpeg(pixels, quality, JpegMetadata(), file);
}

bool EncodeJpeg(const Pixels& pixels, int quality, const JpegMetadata& metadata,
                std::vector<unsigned char>& file) {
  file.clear();
  if (pixels.Empty()) return false;
  std::unique_ptr<unsigned char[]> blended;
  if (pixels.Channels() == 4) {
    blended.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(pixels.Width()) * 3]);
    if (!blended) return false;
  }
  RowSource source = {&pixels, blended.get()};
  std::vector<unsigned char> exif;
  if (!metadata.exif.empty() && !ExifForCopy(metadata.exif.data(), metadata.exif.size(),
                                             pixels.Width(), pixels.Height(), exif))
    exif.clear();

  JpegLibPicture picture = {};
  picture.width = pixels.Width();
  picture.height = pixels.Height();
  picture.quality = quality;
  picture.row = &NextRow;
  picture.context = &source;
  if (!exif.empty()) {
    picture.exif = exif.data();
    picture.exifSize = exif.size();
  }
  if (!metadata.icc.empty()) {
    picture.icc = metadata.icc.data();
    picture.iccSize = metadata.icc.size();
  }
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (!JpegLibEncode(&picture, &bytes, &size)) return false;
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(bytes, &JpegLibFree);
  file.assign(bytes, bytes + size);
  return !file.empty();
}

}  // namespace cximage
