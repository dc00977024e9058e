// The portable any-map formats (PBM, PGM, PPM), plain text and binary, with
// samples of up to 16 bits, read by our own code; written as binary PGM
// for grey pictures, PBM for black and white ones, PPM for the others.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kPnmCodec;

}  // namespace cximage
