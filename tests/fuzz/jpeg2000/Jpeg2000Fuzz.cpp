// JPEG 2000 box files and code streams of any bytes through the layer's
// OpenJPEG codecs: probed, decoded whole and reduced, re-encoded (see
// CodecFuzz.h).
#include <cstddef>
#include <cstdint>

#include "CodecFuzz.h"
#include "ImageJp2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  fuzzsupport::FuzzCodec(cximage::kJp2Codec, lpData, nSize);
  fuzzsupport::FuzzCodec(cximage::kJpcCodec, lpData, nSize);
  return 0;
}
