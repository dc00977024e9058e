// What the small formats' own codecs share: putting decoded samples into a
// picture, and finding the palette a save can write a picture with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImageFormatCodecs.h"

namespace cximage {

// Appends numbers to a file being written.
inline void PutByte(std::vector<unsigned char>& file, unsigned v) {
  file.push_back(static_cast<unsigned char>(v));
}
inline void PutLe16(std::vector<unsigned char>& file, std::uint32_t v) {
  PutByte(file, v & 0xFFu);
  PutByte(file, (v >> 8) & 0xFFu);
}
inline void PutBe32(std::vector<unsigned char>& file, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) PutByte(file, (v >> shift) & 0xFFu);
}

inline void SetBgr(unsigned char* p, unsigned r, unsigned g, unsigned b) {
  p[0] = static_cast<unsigned char>(b);
  p[1] = static_cast<unsigned char>(g);
  p[2] = static_cast<unsigned char>(r);
}

// A sample of `maxval` levels scaled to 8 bits, rounded.
inline unsigned ScaleSample(std::uint32_t v, std::uint32_t maxval) {
  if (maxval == 255) return v;
  if (v >= maxval) return 255;
  return static_cast<unsigned>((static_cast<std::uint64_t>(v) * 255u + maxval / 2) / maxval);
}

// A pixel's grey level when its three channels are equal (alpha blended
// over white first); -1 otherwise.
int GreyOf(const unsigned char* p, unsigned channels);

// The ITU-R 601 luma of a pixel, alpha blended over white.
unsigned LumaOf(const unsigned char* p, unsigned channels);

// A picture as palette indices, one byte a pixel, rows from the top.
struct IndexedPicture {
  Palette palette;
  std::vector<unsigned char> indices;
  // The palette is the 256 grey levels (index = level).
  bool bGrey = false;
  // The palette index of the clear pixels, or -1 when there are none.
  int transparentIndex = -1;
};

// What IndexForSave may do besides.
enum IndexOptions {
  // The format marks one index clear: pixels under half opacity take the
  // source's transparent index, or one entry more.
  kKeepClear = 1,
  // A true-colour source is written with its own colours when they fit.
  kAnyDepth = 2,
};

// How a save that can write palette pictures of at most `most` colours
// writes this one when it came from a palette or grey source (bpp 1 to
// 8): its own palette when every pixel is one of its colours, the grey
// levels for a grey source whose pixels are grey, else the picture's own
// colours when they fit, else (new colours, as a resampling makes) the
// source's palette again, each pixel taking its nearest colour. Pixels
// not written clear are blended over white. False (a true-colour save
// instead) for other pictures.
bool IndexForSave(const EncodeInput& input, std::size_t most, unsigned options,
                  IndexedPicture& out);

}  // namespace cximage
