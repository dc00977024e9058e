// The stb single-file libraries, each compiled in a unit of its own (their
// code shifts negative values, which the sanitizer build tolerates there
// only).
#pragma once

#include <vector>

namespace cximage {

// A baseline JPEG of 3-channel RGB rows appended to `file`.
bool StbWriteJpeg(int width, int height, const unsigned char* rgb, int quality,
                  std::vector<unsigned char>& file);

#ifndef _WIN32
// Decodes to RGBA after checking the declared size against the pixel
// limit; null on failure. Free the result with StbFree.
unsigned char* StbLoadRgba(const unsigned char* data, int size, int& width, int& height,
                           int& components);
void StbFree(unsigned char* pixels);
#endif

}  // namespace cximage
