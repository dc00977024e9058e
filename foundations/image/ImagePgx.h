// PGX, the grey format of the JPEG 2000 test suites: a text header (byte
// order, sign, depth, size) and samples of up to 32 bits, read by our own
// code; written as 8-bit unsigned grey.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kPgxCodec;

}  // namespace cximage
