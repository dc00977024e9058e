// stb_image, the native build's stand-in for the system's decoders of the
// formats other than JPEG, compiled in a unit of its own (its code shifts
// negative values, which the sanitizer build tolerates there only).
#pragma once

#ifndef _WIN32
namespace cximage {

// Decodes to RGBA after checking the declared size against the pixel
// limit; null on failure. Free the result with StbFree.
unsigned char* StbLoadRgba(const unsigned char* data, int size, int& width, int& height,
                           int& components);
void StbFree(unsigned char* pixels);
// The size and components of a picture, from its header.
bool StbInfo(const unsigned char* data, int size, int& width, int& height, int& components);

}  // namespace cximage
#endif
