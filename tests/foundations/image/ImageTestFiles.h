// Small image files made by the tests themselves, written byte by byte
// (independently of the layer's own encoders), and a reader for the
// bitmaps the layer writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imagetest {

struct Rgba {
  std::uint8_t r, g, b, a;
};
inline bool operator==(const Rgba& x, const Rgba& y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

using PixelFn = std::function<Rgba(int x, int y)>;

// A distinct colour for every pixel of pictures up to 4096 pixels wide.
Rgba UniqueColour(int x, int y);

// PNG, uncompressed deflate blocks. colourType 0 (grey, from r), 2 (RGB),
// 3 (palette: indices r of `palette`), 6 (RGBA). Grey and palette
// pictures may have a bitDepth of 1, 2 or 4 (the value in r then at most
// 2^bitDepth - 1).
std::string MakePng(int width, int height, int colourType, const PixelFn& pixel,
                    const std::vector<Rgba>& palette = {}, int bitDepth = 8);
// A PNG whose header claims this size, with a little data after it.
std::string MakePngHeaderOnly(std::uint32_t width, std::uint32_t height);
// A whole PNG of any size in a small file, of any colour type and bit
// depth PNG allows, every sample 0 (black, transparent, or palette[0]),
// deflated as long runs.
std::string MakePlainPng(std::uint32_t width, std::uint32_t height, int colourType = 0,
                         int bitDepth = 8, const std::vector<Rgba>& palette = {});

// GIF89a, one frame, 8-bit codes; pixel returns palette indices in r.
// transparent: a palette index, or -1. The global colour table has
// 2^tableBits entries.
std::string MakeGif(int width, int height, const std::vector<Rgba>& palette, const PixelFn& index,
                    int transparent = -1, int tableBits = 8);

// Bottom-up 24-bit bitmap.
std::string MakeBmp24(int width, int height, const PixelFn& pixel);
// 8-bit palette bitmap; indices in r.
std::string MakeBmp8(int width, int height, const std::vector<Rgba>& palette, const PixelFn& index);
// A whole bitmap of any size in a small file: 8 bits, run-length encoded,
// every pixel palette index 0.
std::string MakeRleBmp(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& palette);
// A bitmap header claiming this size, followed by a few bytes.
std::string MakeBmpHeaderOnly(std::int32_t width, std::int32_t height);

// Little-endian RGB TIFF, one uncompressed strip.
std::string MakeTiff(int width, int height, const PixelFn& pixel);

// A bitmap read back as the layer writes them: 1, 4 or 8 bits with a
// palette, 24 or 32 bits.
struct Picture {
  int width = 0, height = 0, bpp = 0;
  std::vector<Rgba> palette;  // a palette bitmap's colours
  std::vector<Rgba> pixels;   // rows from the top
  Rgba at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
bool ReadBmp(const std::string& bytes, Picture& picture);

// The peak signal-to-noise ratio between two pictures of the same size, in
// decibels (99 when they are equal).
double Psnr(const Picture& a, const Picture& b);

}  // namespace imagetest
