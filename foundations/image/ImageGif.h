// GIF read and written by our own code, so that a picture keeps its palette
// and its transparent entry exactly: the first frame on the logical screen,
// written back as one frame with the same colour table.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

extern const FormatCodec kGifCodec;

}  // namespace cximage
