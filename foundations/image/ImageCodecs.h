// The system's codecs: decoding of the formats the prober recognises other
// than JPEG (which goes through libjpeg-turbo, ImageJpeg.h), and the
// encoders other than BMP and JPEG.
#pragma once

#include <cstddef>
#include <vector>

#include "ImagePixels.h"
#include "ImageProbe.h"

namespace cximage {

// Decodes the first picture of a file that ProbeImage accepted. The
// picture comes as 4 channels when the source can carry transparency and
// some pixel is not opaque, or when it has an alpha channel; otherwise as
// 3. `bpp` receives the source's depth: 1 to 8 for palette and grey
// pictures (a GIF's is that of its colour table), 32 for pictures with an
// alpha channel, 24 for the others. `palette` receives a palette source's
// colours in index order, and is empty for the others: a source of 8 bits
// or less without one is grey.
bool DecodeImage(const unsigned char* data, std::size_t size, const ProbeResult& probe,
                 Pixels& pixels, unsigned& bpp, Palette& palette);

// The size and depth (as DecodeImage gives them) from the decoder's view
// of the file, without decoding the pixels.
bool ReadImageInfo(const unsigned char* data, std::size_t size, const ProbeResult& probe,
                   std::uint32_t& width, std::uint32_t& height, unsigned& bpp);

// Encodes as PNG, GIF or TIFF (format number) where the system offers an
// encoder: 32 bits per pixel with alpha for a 4-channel picture, 24
// otherwise (GIF: 256 colours). False where it does not.
bool EncodeWithSystem(const Pixels& pixels, int iFormat, std::vector<unsigned char>& file);

}  // namespace cximage
