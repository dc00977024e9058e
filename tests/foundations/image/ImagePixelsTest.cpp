#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "ImagePixels.h"

using cximage::Pixels;

namespace {

Pixels MakePixels(std::uint32_t width, std::uint32_t height, unsigned channels,
                  const std::function<unsigned char(std::uint32_t, std::uint32_t, unsigned)>& f) {
  Pixels p;
  EXPECT_TRUE(p.Allocate(width, height, channels));
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (unsigned c = 0; c < channels; ++c) p.Row(y)[x * channels + c] = f(x, y, c);
  return p;
}

// A direct bicubic resampling of one channel in double precision, without
// block averaging: Catmull-Rom widened by the ratio when reducing, edges
// repeated.
std::vector<double> ReferenceResample(const Pixels& s, unsigned channel, std::uint32_t width,
                                      std::uint32_t height) {
  auto weights = [](std::uint32_t n, std::uint32_t target, std::uint32_t i,
                    std::vector<std::pair<long, double>>& taps) {
    const double ratio = static_cast<double>(n) / target;
    const double scale = std::max(ratio, 1.0);
    const double centre = (i + 0.5) * ratio - 0.5;
    taps.clear();
    double total = 0;
    for (long j = static_cast<long>(std::ceil(centre - 2 * scale));
         j <= static_cast<long>(std::floor(centre + 2 * scale)); ++j) {
      const double w = cximage::CubicWeight((j - centre) / scale);
      taps.push_back({std::min(std::max(j, 0L), static_cast<long>(n) - 1), w});
      total += w;
    }
    for (auto& t : taps) t.second /= total;
  };
  // Separable: columns first, then rows.
  std::vector<std::pair<long, double>> taps;
  std::vector<double> across(static_cast<std::size_t>(width) * s.Height());
  for (std::uint32_t x = 0; x < width; ++x) {
    weights(s.Width(), width, x, taps);
    for (std::uint32_t y = 0; y < s.Height(); ++y) {
      double v = 0;
      for (const auto& t : taps) v += t.second * s.Row(y)[t.first * s.Channels() + channel];
      across[static_cast<std::size_t>(y) * width + x] = v;
    }
  }
  std::vector<double> out(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    weights(s.Height(), height, y, taps);
    for (std::uint32_t x = 0; x < width; ++x) {
      double v = 0;
      for (const auto& t : taps)
        v += t.second * across[static_cast<std::size_t>(t.first) * width + x];
      out[static_cast<std::size_t>(y) * width + x] = v;
    }
  }
  return out;
}

}  // namespace

TEST(ImagePixels, PixelLimit) {
  EXPECT_TRUE(cximage::WithinPixelLimit(1, 1));
  EXPECT_TRUE(cximage::WithinPixelLimit(12000, 10000));
  EXPECT_TRUE(cximage::WithinPixelLimit(65535, 1));
  EXPECT_FALSE(cximage::WithinPixelLimit(0, 10));
  EXPECT_FALSE(cximage::WithinPixelLimit(10, 0));
  EXPECT_FALSE(cximage::WithinPixelLimit(65536, 1));
  EXPECT_FALSE(cximage::WithinPixelLimit(12000, 10001));
  EXPECT_FALSE(cximage::WithinPixelLimit(100000, 100000));
  EXPECT_FALSE(cximage::WithinPixelLimit(0xFFFFFFFFull, 0xFFFFFFFFull));
  Pixels p;
  EXPECT_FALSE(p.Allocate(100000, 100000, 3));
  EXPECT_FALSE(p.Allocate(10, 10, 2));
  EXPECT_TRUE(p.Empty());
}

// Smooth pictures, reduced by various ratios (with and without block
// averaging) and enlarged: close to the direct bicubic, and a gradient
// stays monotonic.
TEST(ImagePixels, ResampleMatchesBicubicReference) {
  const struct {
    std::uint32_t sw, sh, tw, th;
  } sizes[] = {{640, 480, 160, 120}, {601, 403, 97, 61}, {300, 200, 200, 150},
               {90, 60, 217, 133},   {64, 48, 64, 48},   {500, 40, 23, 40}};
  for (const auto& size : sizes) {
    for (unsigned channels : {3u, 4u}) {
      const Pixels source =
          MakePixels(size.sw, size.sh, channels, [&](std::uint32_t x, std::uint32_t y, unsigned c) {
            const double fx = static_cast<double>(x) / size.sw,
                         fy = static_cast<double>(y) / size.sh;
            double v = 0;
            switch (c) {
              case 0:
                v = 10 + 235 * fx;
                break;  // horizontal ramp
              case 1:
                v = 20 + 200 * fy;
                break;  // vertical ramp
              case 2:
                v = 128 + 100 * std::sin(3 * fx) * std::cos(2 * fy);
                break;
              default:
                v = 255 - 200 * fx * fy;
                break;
            }
            return static_cast<unsigned char>(std::lround(v));
          });
      Pixels target;
      ASSERT_TRUE(cximage::Resample(source, size.tw, size.th, target));
      ASSERT_EQ(size.tw, target.Width());
      ASSERT_EQ(size.th, target.Height());
      ASSERT_EQ(channels, target.Channels());
      for (unsigned c = 0; c < channels; ++c) {
        const std::vector<double> ref = ReferenceResample(source, c, size.tw, size.th);
        double worst = 0;
        for (std::uint32_t y = 0; y < size.th; ++y)
          for (std::uint32_t x = 0; x < size.tw; ++x)
            worst = std::max(worst, std::fabs(target.Row(y)[x * channels + c] -
                                              ref[static_cast<std::size_t>(y) * size.tw + x]));
        EXPECT_LE(worst, 2.5) << size.sw << "x" << size.sh << " -> " << size.tw << "x" << size.th
                              << " channel " << c;
      }
      for (std::uint32_t y = 0; y < size.th; ++y)
        for (std::uint32_t x = 1; x < size.tw; ++x)
          ASSERT_GE(target.Row(y)[x * channels], target.Row(y)[(x - 1) * channels])
              << "row " << y << " column " << x;
    }
  }
}

TEST(ImagePixels, ResampleKeepsFlatColoursAndEdges) {
  const Pixels flat = MakePixels(1000, 700, 3, [](std::uint32_t, std::uint32_t, unsigned c) {
    return static_cast<unsigned char>(c == 0 ? 0 : (c == 1 ? 255 : 77));
  });
  Pixels small;
  ASSERT_TRUE(cximage::Resample(flat, 33, 17, small));
  for (std::size_t i = 0; i < small.Size(); i += 3) {
    ASSERT_EQ(0, small.Data()[i]);
    ASSERT_EQ(255, small.Data()[i + 1]);
    ASSERT_EQ(77, small.Data()[i + 2]);
  }
  // A hard edge overshoots inside the picture but every value stays a byte
  // and a one-pixel picture survives any size.
  Pixels dot = MakePixels(1, 1, 4, [](std::uint32_t, std::uint32_t, unsigned c) {
    return static_cast<unsigned char>(40 * c + 1);
  });
  Pixels big;
  ASSERT_TRUE(cximage::Resample(dot, 7, 300, big));
  for (std::size_t i = 0; i < big.Size(); ++i) ASSERT_EQ(40 * (i % 4) + 1, big.Data()[i]);
  Pixels line;
  ASSERT_TRUE(cximage::Resample(flat, 1, 1, line));
  EXPECT_EQ(77, line.Data()[2]);
}

TEST(ImagePixels, ResampleRefusesBadSizes) {
  const Pixels source = MakePixels(8, 8, 3, [](std::uint32_t, std::uint32_t, unsigned) {
    return static_cast<unsigned char>(9);
  });
  Pixels target;
  EXPECT_FALSE(cximage::Resample(source, 0, 5, target));
  EXPECT_FALSE(cximage::Resample(source, 5, 0, target));
  EXPECT_FALSE(cximage::Resample(source, 70000, 5, target));
  EXPECT_FALSE(cximage::Resample(source, 20000, 20000, target));
  EXPECT_TRUE(target.Empty());
  EXPECT_FALSE(cximage::Resample(Pixels(), 5, 5, target));
}

TEST(ImagePixels, RotationIsAPermutation) {
  const std::uint32_t w = 131, h = 70;
  for (unsigned channels : {3u, 4u}) {
    const Pixels source =
        MakePixels(w, h, channels, [](std::uint32_t x, std::uint32_t y, unsigned c) {
          return static_cast<unsigned char>(c == 0 ? x : (c == 1 ? y : (x * 7 + y * 3 + c)));
        });
    Pixels cw, ccw;
    ASSERT_TRUE(cximage::RotateRightAngle(source, true, cw));
    ASSERT_TRUE(cximage::RotateRightAngle(source, false, ccw));
    ASSERT_EQ(h, cw.Width());
    ASSERT_EQ(w, cw.Height());
    ASSERT_EQ(h, ccw.Width());
    ASSERT_EQ(w, ccw.Height());
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const unsigned char* s = source.Row(y) + x * channels;
        // Clockwise the top-left corner goes to the top-right.
        ASSERT_EQ(0, std::memcmp(s, cw.Row(x) + (h - 1 - y) * channels, channels));
        ASSERT_EQ(0, std::memcmp(s, ccw.Row(w - 1 - x) + y * channels, channels));
      }
    Pixels back;
    ASSERT_TRUE(cximage::RotateRightAngle(cw, false, back));
    ASSERT_EQ(0, std::memcmp(back.Data(), source.Data(), source.Size()));
  }
}

TEST(ImagePixels, AlphaOverWhiteAndOpaqueAlpha) {
  Pixels p = MakePixels(4, 1, 4, [](std::uint32_t x, std::uint32_t, unsigned c) {
    static const unsigned char px[4][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 255}, {0, 100, 200, 128}, {50, 60, 70, 255}};
    return px[x][c];
  });
  EXPECT_TRUE(p.HasTransparency());
  p.DropAlphaOverWhite();
  ASSERT_EQ(3u, p.Channels());
  const unsigned char expected[] = {255, 255, 255, 0, 0, 0, 127, 177, 227, 50, 60, 70};
  ASSERT_EQ(0, std::memcmp(expected, p.Data(), sizeof expected));
  EXPECT_FALSE(p.HasTransparency());
  ASSERT_TRUE(cximage::AddOpaqueAlpha(p));
  ASSERT_EQ(4u, p.Channels());
  EXPECT_FALSE(p.HasTransparency());
  EXPECT_EQ(50, p.Data()[12]);
  EXPECT_EQ(255, p.Data()[15]);
}
