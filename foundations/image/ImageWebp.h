// WebP through libwebp: still pictures lossy, lossless and with alpha, the
// first frame of an animation, the EXIF orientation applied and the colour
// profile kept; scaled decoding for thumbnails; encoding that keeps a
// lossless source lossless and a lossy one at its estimated quality.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kWebpCodec;

}  // namespace cximage
