// The Windows bitmap encoder, written without the system; it produces the
// whole file in memory. (JPEG: ImageJpeg.h.)
#pragma once

#include <vector>

#include "ImagePixels.h"

namespace cximage {

// A bottom-up Windows bitmap of 24 bits per pixel (alpha, if any, blended
// over white) or of 32 (blue, green, red, alpha, described by bit masks in
// a version 5 header). False for any other depth.
bool EncodeBmp(const Pixels& pixels, unsigned bpp, std::vector<unsigned char>& file);

}  // namespace cximage
