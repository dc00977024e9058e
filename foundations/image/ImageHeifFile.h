// The structure HEIC/HEIF and AVIF files share (boxes: the file type, the
// item list, their locations, references and properties), checked before any
// decoder sees the file: every box and every item's data inside the file,
// every declared size within the pixel limit, the primary picture of the
// coding asked for. Helpers both decoders use on what their library gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImageBytes.h"
#include "ImagePixels.h"
#include "ImageProbe.h"

namespace cximage {

// A four-character code as the boxes store it (big-endian).
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

struct HeifFileKind {
  // The file type brands that name the format on their own.
  const std::uint32_t* brands;
  std::size_t brandCount;
  // The item type of the coding (a grid's tiles are of it too); the
  // generic brands (mif1, msf1) name the format when the primary picture is
  // of it.
  std::uint32_t itemType;
};

struct HeifLayout {
  // The primary picture upright (its clean aperture and rotation applied).
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The primary picture has a rotation or a mirror property.
  bool transformed = false;
};

// True when the bytes hold a whole file of that kind whose primary picture
// (a single picture or a grid of tiles) is of its coding, every declared
// size is within the pixel limit, and a grid's tiles add up to no more than
// the limit allows.
bool ProbeHeifFile(const Bytes& bytes, const HeifFileKind& kind, HeifLayout& layout);

// ProbeHeifFile as a codec's probe: the upright size of a file of that kind.
template <const HeifFileKind& Kind>
bool ProbeHeifKind(const Bytes& bytes, ProbeResult& result) {
  HeifLayout layout;
  if (!ProbeHeifFile(bytes, Kind, layout)) return false;
  result.width = layout.width;
  result.height = layout.height;
  return true;
}

// The TIFF structure inside an EXIF item's payload (which starts with the
// offset of the TIFF header), or the payload itself when it starts with a
// TIFF header; empty when neither.
std::vector<unsigned char> ExifTiffOfItem(const unsigned char* data, std::size_t size);

// Interleaved 8-bit samples in the order R, G, B[, A], rows `stride` bytes
// apart, into a picture of 3 or 4 channels (B, G, R[, A]). False when memory
// runs out or the size is outside the limit.
bool PixelsFromRgb(const unsigned char* data, std::size_t stride, std::uint32_t width,
                   std::uint32_t height, bool alpha, Pixels& pixels);

}  // namespace cximage
