// HEIC/HEIF (HEVC-coded pictures in the HEIF container) through libheif with
// libde265, read only: the primary picture (the first of a sequence) with
// its rotation and mirror, or its EXIF orientation when the container has
// none, alpha kept, 10 and 12 bits brought to 8, its ICC profile kept;
// thumbnails from the file's own when one is large enough. Without the
// libraries every load fails cleanly.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kHeifCodec;

}  // namespace cximage
