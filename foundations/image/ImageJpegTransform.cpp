#include "ImageJpegTransform.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "ImageBytes.h"
#include "ImageExif.h"
#include "ImageJpeg.h"
#include "ImageJpegLib.h"
#include "ImagePixels.h"

namespace cximage {

namespace {

// Each transform as quarter turns clockwise applied after an optional
// left-right mirror: the group of the square's symmetries, where turns
// after the mirror add up.
struct TURNMIRROR {
  int quarterTurns;
  bool bMirror;
};

const TURNMIRROR kTurnMirror[] = {
    {0, false},  // None
    {0, true},   // FlipHorizontal
    {2, true},   // FlipVertical: mirrored, then a half turn
    {3, true},   // Transpose
    {1, true},   // Transverse
    {1, false},  // Rotate90
    {2, false},  // Rotate180
    {3, false},  // Rotate270
};

// What stands a picture of each EXIF orientation (1 to 8) upright.
const JpegTransform kUpright[] = {
    JpegTransform::None,         JpegTransform::FlipHorizontal, JpegTransform::Rotate180,
    JpegTransform::FlipVertical, JpegTransform::Transpose,      JpegTransform::Rotate90,
    JpegTransform::Transverse,   JpegTransform::Rotate270,
};

// The standard luminance quantisation table, in natural (row) order, and
// where each coefficient of a table's zigzag order lies in it.
const unsigned kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
const unsigned char kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// An APP1 segment's payload holds "Exif\0\0" and the block.
const std::size_t kMaxExifPayload = 65533 - 6;

}  // namespace

JpegTransform OrientedTurn(unsigned orientation, int quarterTurns) {
  const JpegTransform upright =
      kUpright[orientation >= 1 && orientation <= 8 ? orientation - 1 : 0];
  const TURNMIRROR first = kTurnMirror[static_cast<int>(upright)];
  const int turns = ((first.quarterTurns + quarterTurns) % 4 + 4) % 4;
  for (int i = 0; i < 8; ++i)
    if (kTurnMirror[i].quarterTurns == turns && kTurnMirror[i].bMirror == first.bMirror)
      return static_cast<JpegTransform>(i);
  return JpegTransform::None;
}

bool SwapsSides(JpegTransform transform) {
  return kTurnMirror[static_cast<int>(transform)].quarterTurns % 2 == 1;
}

namespace {

// Whether the bytes are a whole JPEG within the pixel limit.
bool WholeJpeg(const unsigned char* data, std::size_t size, JpegHeader& header) {
  return ReadJpegHeader(data, size, header) && WithinPixelLimit(header.width, header.height) &&
         (JpegHasEndMarker(data, size) || JpegScansComplete(data, size));
}

// The coefficients transformed, the file written with those markers.
JpegTurnResult TransformJpeg(const unsigned char* data, std::size_t size, JpegTransform transform,
                             const JpegLibMarkers& markers, std::vector<unsigned char>& file) {
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  const int result =
      JpegLibTransform(data, size, static_cast<int>(transform), &markers, &bytes, &length);
  if (result == JPEGLIB_TRANSFORM_PARTIAL) return JpegTurnResult::Partial;
  if (result != 1) return JpegTurnResult::Failed;
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(bytes, &JpegLibFree);
  file.assign(bytes, bytes + length);
  return file.empty() ? JpegTurnResult::Failed : JpegTurnResult::Done;
}

// The EXIF orientation whose picture the transform stands upright.
unsigned OrientationOf(JpegTransform transform) {
  for (unsigned i = 0; i < 8; ++i)
    if (kUpright[i] == transform) return i + 1;
  return 1;
}

// The EXIF block's thumbnail transformed as the picture is: its
// coefficients moved, or where its edge blocks cannot move, decoded,
// turned and encoded again at its own quality. Empty when the block has
// none or it cannot be read.
std::vector<unsigned char> TransformedThumbnail(const unsigned char* block, std::size_t size,
                                                JpegTransform transform) {
  std::vector<unsigned char> turned;
  std::size_t offset = 0, length = 0;
  JpegHeader header;
  if (!ExifThumbnail(block, size, offset, length) || !WholeJpeg(block + offset, length, header))
    return turned;
  const unsigned char* thumbnail = block + offset;
  const JpegLibMarkers none = {};
  const JpegTurnResult result = TransformJpeg(thumbnail, length, transform, none, turned);
  if (result == JpegTurnResult::Done) return turned;
  turned.clear();
  Pixels pixels, upright;
  unsigned bpp = 0;
  if (result == JpegTurnResult::Partial && DecodeJpeg(thumbnail, length, 1, pixels, bpp) &&
      Orient(pixels, OrientationOf(transform), upright))
    EncodeJpeg(upright, EstimateJpegQuality(thumbnail, length), turned);
  return turned;
}

}  // namespace

JpegTurnResult TurnJpeg(const unsigned char* data, std::size_t size, int quarterTurns,
                        std::vector<unsigned char>& file) {
  file.clear();
  JpegHeader header;
  if (!WholeJpeg(data, size, header)) return JpegTurnResult::Failed;
  const JpegTransform transform = OrientedTurn(header.orientation, quarterTurns);
  const bool bSwap = SwapsSides(transform);
  const std::uint32_t width = bSwap ? header.height : header.width;
  const std::uint32_t height = bSwap ? header.width : header.height;
  // The vectors below may run out of memory: no exception leaves here.
  try {
    // The thumbnail turned with the picture, where the block keeps one
    // within a segment's size; otherwise it goes.
    std::vector<unsigned char> exif;
    if (header.exif &&
        !(ExifForCopyWithThumbnail(header.exif, header.exifSize, width, height,
                                   TransformedThumbnail(header.exif, header.exifSize, transform),
                                   exif) &&
          exif.size() <= kMaxExifPayload) &&
        !ExifForCopy(header.exif, header.exifSize, width, height, exif))
      exif.clear();
    // The colours stay in the source's own space: its profile, whatever
    // it describes, still applies.
    const std::vector<unsigned char> icc = ReadJpegIccProfile(data, size);
    const std::vector<JpegSegment> kept = ReadJpegKeptSegments(data, size);
    std::vector<JpegLibSegment> segments;
    for (const JpegSegment& segment : kept)
      segments.push_back({segment.marker, segment.payload.data(), segment.payload.size()});
    JpegLibMarkers markers = {};
    if (!exif.empty()) {
      markers.exif = exif.data();
      markers.exifSize = exif.size();
    }
    if (!icc.empty()) {
      markers.icc = icc.data();
      markers.iccSize = icc.size();
    }
    markers.segments = segments.data();
    markers.segmentCount = segments.size();
    const JpegTurnResult result = TransformJpeg(data, size, transform, markers, file);
    if (result != JpegTurnResult::Done) file.clear();
    return result;
  } catch (const std::bad_alloc&) {
    file.clear();
    return JpegTurnResult::Failed;
  }
}

int EstimateJpegQuality(const unsigned char* data, std::size_t size) {
  if (!data) return 0;
  const Bytes b(data, size);
  unsigned table[64];
  bool found = false;
  const auto visit = [&](unsigned marker, std::size_t at, std::size_t length) {
    if (marker != 0xDB) return true;
    // Tables one after another: precision and number, then 64 values.
    for (std::size_t pos = at; pos < at + length && !found;) {
      const unsigned precision = b.U8(pos) >> 4, number = b.U8(pos) & 15u;
      const std::size_t bytes = precision ? 128 : 64;
      if (precision > 1 || pos + 1 + bytes > at + length) return true;
      if (number == 0) {
        for (unsigned k = 0; k < 64; ++k)
          table[kZigzag[k]] = precision ? b.Be16(pos + 1 + 2 * k) : b.U8(pos + 1 + k);
        found = true;
      }
      pos += 1 + bytes;
    }
    return !found;
  };
  std::size_t end = 0;
  WalkJpegHeader(b, visit, end);
  if (!found) return 0;
  // libjpeg's scaling of the standard table for each quality, the nearest
  // taken (the lowest quality of equal ones).
  int best = 0;
  std::uint64_t bestError = ~std::uint64_t(0);
  for (int quality = 1; quality <= 100; ++quality) {
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::uint64_t error = 0;
    for (unsigned k = 0; k < 64; ++k) {
      long value = (static_cast<long>(kStandardLuminance[k]) * scale + 50) / 100;
      value = value < 1 ? 1 : (value > 255 ? 255 : value);
      error += static_cast<std::uint64_t>(std::labs(value - static_cast<long>(table[k])));
    }
    if (error < bestError) {
      bestError = error;
      best = quality;
    }
  }
  return best;
}

}  // namespace cximage
