/*
 * Wraps stb_image, limited to PNG, BMP and GIF, for decoding from memory to RGBA.
 */
#include <cstdint>

#include "ImagePixels.h"
#include "ImageStb.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#include "stb_image.h"

namespace cximage {

bool StbInfo(const unsigned char* data, int size, int& width, int& height, int& components) {
  return stbi_info_from_memory(data, size, &width, &height, &components) != 0;
}

unsigned char* StbLoadRgba(const unsigned char* data, int size, int& width, int& height,
                           int& components) {
  // The header is read first, so that an oversized picture is refused before its pixels are
  // allocated.
  if (!StbInfo(data, size, width, height, components) ||
      !WithinPixelLimit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return nullptr;
  // The output has 4 channels per pixel, while `components` reports the number in the file.
  return stbi_load_from_memory(data, size, &width, &height, &components, 4);
}

void StbFree(unsigned char* pixels) { stbi_image_free(pixels); }

}  // namespace cximage
