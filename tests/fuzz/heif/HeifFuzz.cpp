// Any bytes through the HEIC codec: its probe, then (when the probe takes
// them) the decode and the thumbnail decode, whose pictures must have the
// upright size the probe gave.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ImageHeif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cximage::FormatCodec& codec = cximage::kHeifCodec;
  cximage::ProbeResult probe;
  if (!codec.probe(cximage::Bytes(data, size), probe)) return 0;
  cximage::DecodedPicture picture;
  if (codec.decode(data, size, picture))
    FUZZ_CHECK(picture.pixels.Width() == probe.width && picture.pixels.Height() == probe.height,
               "decoded %ux%u, probed %ux%u", picture.pixels.Width(), picture.pixels.Height(),
               probe.width, probe.height);
  cximage::DecodedPicture thumbnail;
  codec.decodeReduced(data, size, 64, 64, thumbnail);
  return 0;
}
