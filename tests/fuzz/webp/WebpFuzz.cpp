// WebP files of any bytes through the layer's libwebp codec: probed,
// decoded whole and reduced, re-encoded (see CodecFuzz.h).
#include <cstddef>
#include <cstdint>

#include "CodecFuzz.h"
#include "ImageWebp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  fuzzsupport::FuzzCodec(cximage::kWebpCodec, lpData, nSize);
  return 0;
}
