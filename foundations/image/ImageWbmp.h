// The wireless bitmap (WBMP, type 0: one bit a pixel, 1 white), read and
// written by our own code. It has no signature: it is recognised by name.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kWbmpCodec;

}  // namespace cximage
