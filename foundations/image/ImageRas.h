// Sun raster files, read and written by our own code: 1, 8, 24 and 32 bits,
// plain or run-length encoded, with or without a colour map.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kRasCodec;

}  // namespace cximage
