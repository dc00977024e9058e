#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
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

// The resampler's filter straight from its definition, in double precision:
// Lanczos-3, stretched by the ratio when reducing so that every source pixel
// counts, target pixel i centred on source position (i + 0.5) * ratio;
// positions beyond the edges take the edge pixel; colour weighed by alpha
// while filtering. Gives every channel of every target pixel, unrounded but
// held within 0..255; a pixel whose alpha rounds to 0 gets colour 0.
std::vector<double> ReferenceResample(const Pixels& s, std::uint32_t width, std::uint32_t height) {
  const double kPi = 3.14159265358979323846;
  const auto lanczos = [&](double t) {
    t = std::fabs(t);
    if (t >= 3) return 0.0;
    if (t < 1e-12) return 1.0;
    return std::sin(kPi * t) / (kPi * t) * std::sin(kPi * t / 3) / (kPi * t / 3);
  };
  const auto weights = [&](std::uint32_t n, std::uint32_t target, std::uint32_t i) {
    const double ratio = static_cast<double>(n) / target;
    const double scale = std::max(ratio, 1.0);
    const double centre = (i + 0.5) * ratio - 0.5;
    std::vector<std::pair<long, double>> taps;
    double total = 0;
    for (long j = static_cast<long>(std::floor(centre - 3 * scale));
         j <= static_cast<long>(std::ceil(centre + 3 * scale)); ++j) {
      const double w = lanczos((j - centre) / scale);
      taps.push_back({std::min(std::max(j, 0L), static_cast<long>(n) - 1), w});
      total += w;
    }
    for (auto& t : taps) t.second /= total;
    return taps;
  };
  const unsigned channels = s.Channels();
  const auto premultiplied = [&](std::uint32_t x, std::uint32_t y, unsigned c) {
    const unsigned char* p = s.Row(y) + x * channels;
    return channels == 4 && c < 3 ? p[c] * (p[3] / 255.0) : static_cast<double>(p[c]);
  };
  // Separable: across each source row first, then down the columns.
  std::vector<double> across(static_cast<std::size_t>(width) * s.Height() * channels);
  for (std::uint32_t x = 0; x < width; ++x) {
    const auto taps = weights(s.Width(), width, x);
    for (std::uint32_t y = 0; y < s.Height(); ++y)
      for (unsigned c = 0; c < channels; ++c) {
        double v = 0;
        for (const auto& t : taps) v += t.second * premultiplied(t.first, y, c);
        across[(static_cast<std::size_t>(y) * width + x) * channels + c] = v;
      }
  }
  std::vector<double> out(static_cast<std::size_t>(width) * height * channels);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto taps = weights(s.Height(), height, y);
    for (std::uint32_t x = 0; x < width; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (unsigned c = 0; c < channels; ++c)
        for (const auto& t : taps)
          v[c] += t.second * across[(static_cast<std::size_t>(t.first) * width + x) * channels + c];
      double* o = &out[(static_cast<std::size_t>(y) * width + x) * channels];
      const double alpha = channels == 4 ? v[3] : 255.0;
      for (unsigned c = 0; c < channels; ++c) {
        const double value =
            c < 3 && channels == 4 ? (std::lround(alpha) <= 0 ? 0.0 : v[c] * 255.0 / alpha) : v[c];
        o[c] = std::min(std::max(value, 0.0), 255.0);
      }
    }
  }
  return out;
}

// Photo-like noise over gradients; with 4 channels the alpha is clear on
// the left, opaque on the right and noisy between, so that edges of
// coverage cross the picture, unless the picture is opaque.
Pixels NoisyPicture(std::uint32_t width, std::uint32_t height, unsigned channels,
                    bool opaque = false) {
  return MakePixels(width, height, channels, [&](std::uint32_t x, std::uint32_t y, unsigned c) {
    std::uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (c * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const int noise = static_cast<int>(h % 121) - 60;
    if (c == 3) {
      if (opaque) return static_cast<unsigned char>(255);
      if (x < width / 4) return static_cast<unsigned char>(0);
      if (x >= 3 * width / 4) return static_cast<unsigned char>(255);
      return static_cast<unsigned char>(128 + 2 * noise);
    }
    const int ramp =
        c == 0 ? 200 * x / width : (c == 1 ? 200 * y / height : 100 * (x + y) / (width + height));
    return static_cast<unsigned char>(std::min(std::max(30 + ramp + noise, 0), 255));
  });
}

// The largest difference between a resampled picture and the reference.
// A pixel's colour means nothing once its alpha is below one level, so it
// is compared there only where the result kept no alpha at all (colour 0).
double WorstError(const Pixels& target, const std::vector<double>& ref) {
  const unsigned channels = target.Channels();
  double worst = 0;
  for (std::size_t i = 0; i < target.Size(); ++i) {
    const std::size_t pixel = i - i % channels;
    const bool colour = channels == 4 && i % channels < 3;
    if (colour && ref[pixel + 3] < 1.0 && target.Data()[pixel + 3] != 0) continue;
    worst = std::max(worst, std::fabs(target.Data()[i] - ref[i]));
  }
  return worst;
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

// Every ratio, upward and downward, on each axis alone and on both, with
// and without alpha: no further from the filter computed in double
// precision than the rounding to bytes.
TEST(ImagePixels, ResampleMatchesTheLanczosReference) {
  const std::uint32_t kW = 60, kH = 45;
  const struct {
    const char* ratio;
    std::uint32_t tw, th;
  } ratios[] = {{"1.3", 46, 35}, {"2", 30, 22}, {"3", 20, 15}, {"7.5", 8, 6}, {"0.5", 120, 90}};
  struct Case {
    std::uint32_t sw, sh, tw, th;
    std::string name;
  };
  std::vector<Case> cases;
  for (const auto& r : ratios) {
    cases.push_back({kW, kH, r.tw, r.th, std::string("both axes by ") + r.ratio});
    cases.push_back({kW, kH, r.tw, kH, std::string("across by ") + r.ratio});
    cases.push_back({kW, kH, kW, r.th, std::string("down by ") + r.ratio});
  }
  // Odd sizes, large ratios, a reduction on one axis with an enlargement on
  // the other.
  cases.push_back({601, 403, 97, 61, "601x403 to 97x61"});
  cases.push_back({90, 60, 217, 133, "90x60 to 217x133"});
  cases.push_back({500, 40, 23, 93, "500x40 to 23x93"});
  cases.push_back({7, 300, 40, 9, "7x300 to 40x9"});
  for (const Case& c : cases) {
    const struct {
      unsigned channels;
      bool opaque;
      const char* name;
    } kinds[] = {{3, true, " rgb"}, {4, false, " rgba"}, {4, true, " rgba opaque"}};
    for (const auto& kind : kinds) {
      const unsigned channels = kind.channels;
      SCOPED_TRACE(c.name + kind.name);
      const Pixels source = NoisyPicture(c.sw, c.sh, channels, kind.opaque);
      Pixels target;
      ASSERT_TRUE(cximage::Resample(source, c.tw, c.th, target));
      ASSERT_EQ(c.tw, target.Width());
      ASSERT_EQ(c.th, target.Height());
      ASSERT_EQ(channels, target.Channels());
      const double worst = WorstError(target, ReferenceResample(source, c.tw, c.th));
      // The rounding to bytes, and float sums a little off double ones.
      EXPECT_LE(worst, 0.75);
      RecordProperty(c.name + kind.name, std::to_string(worst));
    }
  }
}

// Rows fed one after another, in bands of uneven sizes or one by one,
// give exactly what the whole picture gives; the target is there only once
// every row it needs is in.
TEST(ImagePixels, ResamplerFedRowByRowGivesTheWholePictureResult) {
  const struct {
    std::uint32_t sw, sh, tw, th;
  } cases[] = {{601, 403, 97, 61}, {90, 60, 217, 133}, {500, 40, 23, 93}, {7, 300, 40, 9}};
  const struct {
    unsigned channels;
    bool opaque;
    const char* name;
  } kinds[] = {{3, true, " rgb"}, {4, false, " rgba"}, {4, true, " rgba opaque"}};
  const std::uint32_t kBands[] = {1, 3, 2, 7, 5, 16, 4, 11};
  for (const auto& c : cases) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                   std::to_string(c.tw) + "x" + std::to_string(c.th) + kind.name);
      const Pixels source = NoisyPicture(c.sw, c.sh, kind.channels, kind.opaque);
      Pixels whole;
      ASSERT_TRUE(cximage::Resample(source, c.tw, c.th, whole));
      for (bool bands : {true, false}) {
        cximage::Resampler resampler;
        ASSERT_TRUE(resampler.Start(c.sw, c.sh, kind.channels, !kind.opaque, c.tw, c.th));
        Pixels target;
        std::uint32_t y = 0;
        for (std::size_t i = 0; resampler.Room(); ++i) {
          EXPECT_FALSE(resampler.Finish(target));
          if (!bands) {
            resampler.PushRow(source.Row(y++));
            continue;
          }
          const std::uint32_t n = std::min(resampler.Room(), kBands[i % 8]);
          for (std::uint32_t k = 0; k < n; ++k)
            std::memcpy(resampler.RowBuffer(k), source.Row(y + k), source.Stride());
          resampler.Commit(n);
          y += n;
        }
        EXPECT_EQ(c.sh, y);
        ASSERT_TRUE(resampler.Finish(target));
        ASSERT_EQ(whole.Size(), target.Size());
        EXPECT_EQ(0, std::memcmp(whole.Data(), target.Data(), whole.Size()))
            << (bands ? "in bands" : "one by one");
      }
    }
  }
}

// A reduction filters: detail finer than the new pixels goes to its mean
// instead of folding into a coarser pattern, and detail the new pixels can
// hold keeps its contrast. A 3x3 block mean fails both: it turns a
// one-pixel checkerboard into a checkerboard of 113 and 142, and takes 9%
// off a wave of 12 pixels.
TEST(ImagePixels, ResampleIsNoBlockMean) {
  const Pixels checker = MakePixels(60, 45, 3, [](std::uint32_t x, std::uint32_t y, unsigned) {
    return static_cast<unsigned char>((x + y) % 2 ? 255 : 0);
  });
  Pixels grey;
  ASSERT_TRUE(cximage::Resample(checker, 20, 15, grey));
  // Away from the edges, where the repeated edge pixels break the pattern.
  for (std::uint32_t y = 3; y < 12; ++y)
    for (std::uint32_t x = 3; x < 17; ++x)
      for (unsigned c = 0; c < 3; ++c)
        ASSERT_NEAR(127.5, grey.Row(y)[x * 3 + c], 1.0) << x << "," << y;

  const double kPi = 3.14159265358979323846, kAmplitude = 100;
  const Pixels wave = MakePixels(120, 30, 3, [&](std::uint32_t x, std::uint32_t, unsigned) {
    return static_cast<unsigned char>(std::lround(128 + kAmplitude * std::sin(2 * kPi * x / 12)));
  });
  Pixels small;
  ASSERT_TRUE(cximage::Resample(wave, 40, 10, small));
  // The wave's amplitude in the result, fitted on the positions the target
  // pixels are centred on (3i + 1 in the source).
  double along = 0, norm = 0;
  for (std::uint32_t x = 3; x < 37; ++x) {
    const double s = std::sin(2 * kPi * (3 * x + 1) / 12);
    along += (small.Row(5)[x * 3] - 128.0) * s;
    norm += s * s;
  }
  EXPECT_NEAR(1.0, along / norm / kAmplitude, 0.03);
}

// Colour is weighed by coverage: a clear pixel's colour never leaks into
// the opaque pixels beside it, so an edge between clear red and opaque
// blue stays blue wherever anything shows, at any ratio; what is left
// clear has colour 0.
TEST(ImagePixels, ResampleWeighsColourByAlpha) {
  const Pixels edge = MakePixels(60, 45, 4, [](std::uint32_t x, std::uint32_t, unsigned c) {
    static const unsigned char kClearRed[4] = {0, 0, 255, 0}, kBlue[4] = {255, 0, 0, 255};
    return (x < 31 ? kClearRed : kBlue)[c];
  });
  const struct {
    std::uint32_t tw, th;
  } sizes[] = {{20, 15}, {46, 35}, {8, 6}, {120, 90}, {137, 45}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.tw) + "x" + std::to_string(size.th));
    Pixels target;
    ASSERT_TRUE(cximage::Resample(edge, size.tw, size.th, target));
    bool partly = false;
    for (std::uint32_t y = 0; y < size.th; ++y)
      for (std::uint32_t x = 0; x < size.tw; ++x) {
        const unsigned char* p = target.Row(y) + x * 4;
        const std::vector<int> got = {p[0], p[1], p[2]};
        const std::vector<int> expected =
            p[3] ? std::vector<int>{255, 0, 0} : std::vector<int>{0, 0, 0};
        ASSERT_EQ(expected, got) << "pixel " << x << "," << y << " alpha " << int(p[3]);
        partly = partly || (p[3] > 0 && p[3] < 255);
      }
    EXPECT_TRUE(partly) << "no pixel across the edge";
  }
}

// The filter's kernel: 1 at its centre, 0 at the other whole numbers and
// from 3 on, negative lobes between 1 and 2.
TEST(ImagePixels, LanczosKernel) {
  EXPECT_DOUBLE_EQ(1.0, cximage::LanczosWeight(0.0));
  for (double t : {1.0, 2.0, -1.0, -2.0, 3.0, 3.5, -7.0})
    EXPECT_NEAR(0.0, cximage::LanczosWeight(t), 1e-12) << t;
  EXPECT_NEAR(0.6079271, cximage::LanczosWeight(0.5), 1e-6);
  EXPECT_DOUBLE_EQ(cximage::LanczosWeight(1.5), cximage::LanczosWeight(-1.5));
  EXPECT_LT(cximage::LanczosWeight(1.5), 0.0);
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
