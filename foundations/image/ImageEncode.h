// The Windows bitmap encoder, written without the system; it produces the
// whole file in memory. (JPEG: ImageJpeg.h.)
#pragma once

#include <vector>

#include "ImagePixels.h"

namespace cximage {

// A bottom-up Windows bitmap at the depth `bpp` (alpha, if any, blended
// over white below 32):
// - 1 to 8: a palette bitmap of 1, 4 (for 2 to 4) or 8 bits (for 5 to 8).
//   Its colours are `palette` (cut to what the depth holds) when every
//   pixel is one of them; else the picture's own colours when there are no
//   more than the depth holds; else (new colours, as a resampling makes)
//   `palette` again, each pixel taking its nearest colour. An empty
//   palette stands for the grey ramp of 2^bpp levels (a source without one
//   is grey);
// - 24;
// - 32: blue, green, red, alpha, described by bit masks in a version 5
//   header.
// False for any other depth.
bool EncodeBmp(const Pixels& pixels, unsigned bpp, const Palette& palette,
               std::vector<unsigned char>& file);

}  // namespace cximage
