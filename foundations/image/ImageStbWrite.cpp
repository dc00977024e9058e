/*
 * Encodes RGB pixels as JPEG through stb_image_write, collecting the output in a vector.
 */
#include "ImageStb.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace cximage {

namespace {

// Called repeatedly with successive pieces, so it must append. Anything already in the vector
// stays in front.
void AppendBytes(void* context, void* data, int size) {
  std::vector<unsigned char>& file = *static_cast<std::vector<unsigned char>*>(context);
  const unsigned char* p = static_cast<const unsigned char*>(data);
  file.insert(file.end(), p, p + size);
}

}  // namespace

bool StbWriteJpeg(int width, int height, const unsigned char* rgb, int quality,
                  std::vector<unsigned char>& file) {
  return stbi_write_jpg_to_func(&AppendBytes, &file, width, height, 3, rgb, quality) != 0;
}

}  // namespace cximage
