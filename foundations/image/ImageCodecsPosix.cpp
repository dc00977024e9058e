// Outside Windows (the native test build) the pictures other than JPEG are
// decoded with stb_image and there are no further encoders.
#include <cstring>

#include "ImageCodecs.h"
#include "ImageFormat.h"
#include "ImageStb.h"

namespace cximage {

namespace {

// The stb calls take the size as an int, so anything above 0x7fffffff is refused before the casts
// below. Of the probed formats only BMP, GIF and PNG pass; both reading functions refuse the rest
// here.
bool Decodable(std::size_t size, const ProbeResult& probe) {
  return size <= 0x7fffffffu &&
         (probe.iFormat == CXIMAGE_FORMAT_BMP || probe.iFormat == CXIMAGE_FORMAT_GIF ||
          probe.iFormat == CXIMAGE_FORMAT_PNG);
}

// Two components are grey with alpha and four are RGBA, so both report 32; one is grey, 8; three
// are colour, 24.
unsigned DepthOf(int components) {
  return components == 2 || components == 4 ? 32 : (components == 1 ? 8 : 24);
}

}  // namespace

bool ReadImageInfo(const unsigned char* data, std::size_t size, const ProbeResult& probe,
                   std::uint32_t& width, std::uint32_t& height, unsigned& bpp) {
  int w = 0, h = 0, components = 0;
  // The limit is checked before any output is written, so a refused file leaves width, height and
  // bpp as the caller had them.
  if (!Decodable(size, probe) || !StbInfo(data, static_cast<int>(size), w, h, components) ||
      !WithinPixelLimit(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)))
    return false;
  width = static_cast<std::uint32_t>(w);
  height = static_cast<std::uint32_t>(h);
  bpp = DepthOf(components);
  return true;
}

bool DecodeImage(const unsigned char* data, std::size_t size, const ProbeResult& probe,
                 Pixels& pixels, unsigned& bpp, Palette& palette) {
  pixels.Clear();
  bpp = 0;
  // stb_image gives no palette: its sources of 8 bits are grey.
  palette.clear();
  if (!Decodable(size, probe)) return false;
  int width = 0, height = 0, components = 0;
  unsigned char* rgba = StbLoadRgba(data, static_cast<int>(size), width, height, components);
  if (!rgba) return false;
  // Decided by the source's components, not by its pixel values: an RGBA file that is opaque
  // throughout still gives 4 channels.
  const bool alpha = components == 2 || components == 4;
  bool ok = pixels.Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                            alpha ? 4 : 3);
  if (ok) {
    const unsigned channels = pixels.Channels();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    unsigned char* d = pixels.Data();
    for (std::size_t i = 0; i < count; ++i) {
      // The source always has 4 bytes a pixel in R, G, B, A order, whatever the file held, while
      // Pixels wants B, G, R; hence the fixed step of 4 on the right and the swapped indices.
      d[i * channels + 0] = rgba[i * 4 + 2];
      d[i * channels + 1] = rgba[i * 4 + 1];
      d[i * channels + 2] = rgba[i * 4 + 0];
      if (channels == 4) d[i * 4 + 3] = rgba[i * 4 + 3];
    }
    bpp = DepthOf(components);
  }
  // Reached when Allocate failed as well, so the buffer is released on both paths; bpp is then
  // still 0.
  StbFree(rgba);
  return ok;
}

bool EncodeWithSystem(const Pixels&, int, std::vector<unsigned char>& file) {
  file.clear();
  return false;
}

}  // namespace cximage
