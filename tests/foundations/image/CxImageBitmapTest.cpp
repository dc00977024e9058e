// The bitmaps the layer writes keep the picture's own depth: palette
// pictures at 1, 4 or 8 bits with their colours, grey ones with a grey
// palette, true colour at 24 and 32 bits. Each file is read back by our
// reader and, on Windows, by the system's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CxImage.h"
#include "CxImageTestSupport.h"
#include "ImageCodecs.h"
#include "ImageProbe.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "TestSupport.h"

using namespace imagetest;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

#ifdef _WIN32
// Four colours far apart, and a 16-colour table.
const std::vector<Rgba> kFour = {
    {0, 0, 0, 255}, {250, 240, 10, 255}, {20, 60, 200, 255}, {128, 0, 128, 255}};

std::vector<Rgba> Sixteen() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 16; ++i)
    palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 9),
                       static_cast<std::uint8_t>(i * i), 255});
  return palette;
}

// Palette indices (in r) in a pattern of `count` values.
PixelFn Indices(int count) {
  return [count](int x, int y) {
    return Rgba{static_cast<std::uint8_t>((x + 3 * y) % count), 0, 0, 0};
  };
}
#endif

Rgba Grey(std::uint8_t v) { return {v, v, v, 255}; }

Rgba Blocks(int x, int y) { return Grey((x / 8 + y / 8) % 2 ? 200 : 40); }

Rgba Translucent(int x, int y) {
  return {UniqueColour(x, y).r, 9, 99, static_cast<std::uint8_t>(x * 13)};
}

JpegOptions GreyJpeg() {
  JpegOptions options;
  options.colour = JpegOptions::GREY;
  options.quality = 100;
  return options;
}

// The system's decoder's view of a bitmap file: its pixels as colours.
#ifdef _WIN32
bool SystemPixels(const std::string& bytes, std::vector<Rgba>& colours, unsigned& bpp) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  cximage::ProbeResult probe;
  cximage::Pixels pixels;
  cximage::Palette palette;
  if (!cximage::ProbeImage(data, bytes.size(), probe) ||
      !cximage::DecodeImage(data, bytes.size(), probe, pixels, bpp, palette))
    return false;
  colours.clear();
  for (std::uint32_t y = 0; y < pixels.Height(); ++y)
    for (std::uint32_t x = 0; x < pixels.Width(); ++x) {
      const unsigned char* p = pixels.Row(y) + x * pixels.Channels();
      colours.push_back({p[2], p[1], p[0], pixels.Channels() == 4 ? p[3] : std::uint8_t(255)});
    }
  return true;
}
#endif

std::vector<Rgba> GreyRamp(int levels) {
  std::vector<Rgba> ramp;
  for (int i = 0; i < levels; ++i)
    ramp.push_back(Grey(static_cast<std::uint8_t>(i * 255 / (levels - 1))));
  return ramp;
}

struct Source {
  const char* name;
  std::string bytes;
  int bmpBpp;                 // the bitmap's depth
  std::vector<Rgba> palette;  // its palette (none for 24 and 32 bits)
  std::function<Rgba(int, int)> colour;
};

const int kWidth = 19, kHeight = 7;

}  // namespace

TEST(CxImageBitmap, KeepsThePicturesDepth) {
  TempDir dir;
#ifdef _WIN32
  const std::vector<Rgba> sixteen = Sixteen();
#endif
  const std::vector<Source> sources = {
      {"grey.png", MakePng(kWidth, kHeight, 0, UniqueColour), 8, GreyRamp(256),
       [](int x, int y) { return Grey(UniqueColour(x, y).r); }},
      // Flat blocks: the JPEG gives them back exactly.
      {"grey.jpg", MakeJpeg(kWidth, kHeight, Blocks, GreyJpeg()), 8, GreyRamp(256), Blocks},
      {"rgb.png", MakePng(kWidth, kHeight, 2, UniqueColour), 24, {}, UniqueColour},
      {"alpha.png", MakePng(kWidth, kHeight, 6, Translucent), 32, {}, Translucent},
#ifdef _WIN32
      {"one-bit.png",
       MakePng(kWidth, kHeight, 3, Indices(2), {kFour[1], kFour[2]}, 1),
       1,
       {kFour[1], kFour[2]},
       [](int x, int y) { return (x + 3 * y) % 2 ? kFour[2] : kFour[1]; }},
      {"two-bit-grey.png", MakePng(kWidth, kHeight, 0, Indices(4), {}, 2), 4, GreyRamp(4),
       [](int x, int y) { return Grey(static_cast<std::uint8_t>((x + 3 * y) % 4 * 85)); }},
      {"four-bit.gif", MakeGif(kWidth, kHeight, sixteen, Indices(16), -1, 4), 4, sixteen,
       [&](int x, int y) { return sixteen[(x + 3 * y) % 16]; }},
      {"eight-bit.bmp", MakeBmp8(kWidth, kHeight, sixteen, Indices(16)), 8, sixteen,
       [&](int x, int y) { return sixteen[(x + 3 * y) % 16]; }},
      // The transparent entry comes out white, which the palette does not
      // hold: the picture's own colours are the bitmap's, as they come.
      {"transparent.gif",
       MakeGif(kWidth, kHeight, kFour, Indices(4), 0, 2),
       4,
       {Grey(255), kFour[1], kFour[2], kFour[3]},
       [](int x, int y) { return (x + 3 * y) % 4 ? kFour[(x + 3 * y) % 4] : Grey(255); }},
#endif
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    CxImage image(Write(dir, s.name, s.bytes).c_str(), 0);
    ASSERT_TRUE(image.IsValid());
    const std::string out = dir.file(std::string(s.name) + ".bmp");
    ASSERT_TRUE(image.Save(out.c_str(), CXIMAGE_FORMAT_BMP));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(out, bytes));
    Picture picture;
    ASSERT_TRUE(ReadBmp(bytes, picture));
    EXPECT_EQ(s.bmpBpp, picture.bpp);
    EXPECT_TRUE(picture.palette == s.palette);
    std::vector<Rgba> want;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Rgba c = s.colour(x, y);
        if (s.bmpBpp != 32)
          c = {cximage::OverWhite(c.r, c.a), cximage::OverWhite(c.g, c.a),
               cximage::OverWhite(c.b, c.a), 255};
        want.push_back(c);
      }
    EXPECT_TRUE(picture.pixels == want);
#ifdef _WIN32
    std::vector<Rgba> system;
    unsigned bpp = 0;
    ASSERT_TRUE(SystemPixels(bytes, system, bpp));
    EXPECT_EQ(s.bmpBpp, static_cast<int>(bpp));
    EXPECT_TRUE(system == want);
#endif
  }
}

// A resampling makes new colours: the bitmap keeps the depth and the
// palette, each pixel taking the colour of the palette nearest to the one
// the resampling gave (which the same picture widened to 24 bits shows).
TEST(CxImageBitmap, ResampledPicturesKeepTheirPalette) {
  TempDir dir;
  const std::vector<Source> sources = {
      {"grey.png",
       MakePng(40, 30, 0, [](int x, int y) { return Grey(x * 6 + y); }),
       8,
       GreyRamp(256),
       {}},
#ifdef _WIN32
      {"one-bit.png",
       MakePng(40, 30, 3, Indices(2), {kFour[0], kFour[3]}, 1),
       1,
       {kFour[0], kFour[3]},
       {}},
      {"four-bit.gif", MakeGif(40, 30, Sixteen(), Indices(16), -1, 4), 4, Sixteen(), {}},
#endif
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    const std::string path = Write(dir, s.name, s.bytes);
    CxImage image(path.c_str(), 0), wide(path.c_str(), 0);
    ASSERT_TRUE(image.Resample2(23, 17));
    ASSERT_TRUE(wide.Resample2(23, 17));
    ASSERT_TRUE(wide.IncreaseBpp(24));
    const Picture picture = Pixels(image, dir), reference = Pixels(wide, dir);
    EXPECT_EQ(s.bmpBpp, picture.bpp);
    ASSERT_TRUE(picture.palette == s.palette);
    ASSERT_EQ(24, reference.bpp);
    const std::vector<Rgba>& palette = s.palette;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      const Rgba r = reference.pixels[i];
      auto distance = [&r](const Rgba& c) {
        return (c.r - r.r) * (c.r - r.r) + (c.g - r.g) * (c.g - r.g) + (c.b - r.b) * (c.b - r.b);
      };
      int best = 1 << 30;
      for (const Rgba& c : palette) best = std::min(best, distance(c));
      ASSERT_EQ(best, distance(picture.pixels[i])) << i;
    }
  }
}
