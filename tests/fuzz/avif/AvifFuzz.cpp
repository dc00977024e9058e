// Any bytes through the AVIF codec: its probe, then (when the probe takes
// them) the decode, whose picture must have the upright size the probe
// gave.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ImageAvif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cximage::FormatCodec& codec = cximage::kAvifCodec;
  cximage::ProbeResult probe;
  if (!codec.probe(cximage::Bytes(data, size), probe)) return 0;
  cximage::DecodedPicture picture;
  if (codec.decode(data, size, picture))
    FUZZ_CHECK(picture.pixels.Width() == probe.width && picture.pixels.Height() == probe.height,
               "decoded %ux%u, probed %ux%u", picture.pixels.Width(), picture.pixels.Height(),
               probe.width, probe.height);
  return 0;
}
