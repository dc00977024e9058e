// PC Paintbrush (PCX), read and written by our own code: run-length encoded
// pictures of 1, 2, 4 and 8 bits in one plane, 16 colours in four planes,
// 24 and 32 bits in three or four, with the 256-colour palette at the end.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kPcxCodec;

}  // namespace cximage
