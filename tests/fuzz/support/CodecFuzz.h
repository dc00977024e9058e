// What the harnesses of the image layer's library codecs share: one input
// probed, decoded whole and for a thumbnail, and a decoded picture encoded
// and decoded again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImageFormatCodecs.h"

namespace fuzzsupport {

// Checked: a probe that accepts gives a size within the pixel limit; a
// decode gives that size (upright) and a bpp that matches its channels; a
// reduced decode is no larger; what the encoder (when the codec has one)
// writes of a decoded picture decodes again at the same size. Pictures
// above a few million pixels are only probed: the libraries' own buffers
// of a picture at the layer's limit exceed the fuzzer's memory limit.
void FuzzCodec(const cximage::FormatCodec& codec, const std::uint8_t* data, std::size_t size);

}  // namespace fuzzsupport
