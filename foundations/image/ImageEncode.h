// Encoders written without the system: Windows bitmaps and JPEG (through
// stb_image_write). Both produce the whole file in memory.
#pragma once

#include <vector>

#include "ImagePixels.h"

namespace cximage {

// A bottom-up Windows bitmap of 24 bits per pixel (alpha, if any, blended
// over white) or of 32 (blue, green, red, alpha, described by bit masks in
// a version 5 header). False for any other depth.
bool EncodeBmp(const Pixels& pixels, unsigned bpp, std::vector<unsigned char>& file);

// A baseline JPEG of the given quality (1 to 100; lower values are raised
// to 1, higher ones lowered to 100), alpha blended over white.
bool EncodeJpeg(const Pixels& pixels, int quality, std::vector<unsigned char>& file);

}  // namespace cximage
