// JPEG 2000 through OpenJPEG: the JP2 box file (format 11) and the bare
// code stream (format 12), grey, colour and with alpha, at any precision
// (scaled to 8 bits), sub-sampled components and palettes; reduced
// decoding for thumbnails; encoding lossless (the reversible wavelet) or,
// for a lossy source, at a fixed fidelity.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kJp2Codec;
extern const FormatCodec kJpcCodec;

}  // namespace cximage
