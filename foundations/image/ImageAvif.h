// AVIF (AV1-coded pictures in the HEIF container) through libavif with
// dav1d, read only: the primary picture (the first frame of a sequence) with
// its clean aperture, rotation and mirror, or its EXIF orientation when the
// container has none; alpha kept, 10 and 12 bits brought to 8, its ICC
// profile kept.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kAvifCodec;

}  // namespace cximage
