// Recognises an image file from its bytes and checks its structure before
// any decoder sees it: the format, the picture's size, and that the file is
// whole (a truncated or malformed file is refused here). Decoders
// allocate from the sizes in the headers, so the pixel limit is checked on
// every size the file declares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cximage {

struct ProbeResult {
  int iFormat = 0;  // a CXIMAGE_FORMAT_ number
  // The picture's size upright (as a load gives it) for the formats whose
  // codec applies an orientation; as stored for JPEG.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// True when the bytes hold a whole picture of a known format whose every
// declared size is within the pixel limit.
// iNamedFormat is the format the caller expects (its extension's), 0 for
// none: formats without a signature are recognised only when named.
bool ProbeImage(const unsigned char* data, std::size_t size, ProbeResult& result,
                int iNamedFormat = 0);

}  // namespace cximage
