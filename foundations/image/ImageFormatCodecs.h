// The formats decoded (and for some encoded) by the layer's own code or by a
// bundled library, rather than by the system's codecs: one codec per format,
// each in its own unit, listed in one table (ImageFormatCodecs.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImageBytes.h"
#include "ImageJpeg.h"
#include "ImagePixels.h"
#include "ImageProbe.h"

namespace cximage {

// A picture as a codec decodes it: upright (the file's own orientation
// applied), 3 channels, or 4 when some pixel is not opaque or the source has
// an alpha channel; channels in the order Pixels holds them (B, G, R, A).
struct DecodedPicture {
  Pixels pixels;
  // As DecodeImage gives it: 1 to 8 for palette and grey sources, 32 with
  // alpha, 24 for the others.
  unsigned bpp = 0;
  // A palette source's colours in index order; empty for the others.
  Palette palette;
  // The palette index a source marks transparent, or -1.
  int transparentIndex = -1;
  // The source was stored losslessly (a re-encode in its format keeps it
  // so), and the quality (1 to 100) a lossy source was estimated at, 0 when
  // unknown.
  bool lossless = true;
  int quality = 0;
  // Metadata worth keeping into a JPEG made from the picture (its ICC
  // profile at least).
  JpegMetadata metadata;
};

// What an encoder is given: the picture and what its load kept.
struct EncodeInput {
  const Pixels& pixels;
  unsigned bpp;
  const Palette& palette;
  int transparentIndex;
  bool lossless;
  int quality;
};

struct FormatCodec {
  int iFormat;
  // The format has no signature: it is recognised only when the caller
  // names it (the file's extension).
  bool bNeedsName;
  // True when the bytes hold a whole picture of the format whose every
  // declared size is within the pixel limit; fills the result.
  bool (*probe)(const Bytes& bytes, ProbeResult& result);
  // Decodes the first picture (the first frame of an animation).
  bool (*decode)(const unsigned char* data, std::size_t size, DecodedPicture& picture);
  // A picture for a thumbnail: at least as large as the box on both sides
  // (or the whole picture when it is smaller), decoded at a reduced size
  // where the format offers it. Null: decode is used.
  bool (*decodeReduced)(const unsigned char* data, std::size_t size, std::uint32_t maxWidth,
                        std::uint32_t maxHeight, DecodedPicture& picture);
  // Null for a format read only.
  bool (*encode)(const EncodeInput& input, std::vector<unsigned char>& file);
};

// The codec of a format number, or null.
const FormatCodec* FindFormatCodec(int iFormat);

// Probes the bytes with every codec: those with a signature, and the one of
// iNamedFormat (the format the caller names, 0 for none) among those
// without.
bool ProbeFormatCodecs(const unsigned char* data, std::size_t size, int iNamedFormat,
                       ProbeResult& result);

}  // namespace cximage
