// Truevision TGA, read and written by our own code: true colour of 15 to 32
// bits, grey and colour-mapped pictures, plain or run-length encoded, in
// either origin. The format has no signature: it is recognised by name.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kTgaCodec;

}  // namespace cximage
