#include "ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace cximage {

bool WithinPixelLimit(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

Pixels::Pixels(Pixels&& other) noexcept { *this = std::move(other); }

Pixels& Pixels::operator=(Pixels&& other) noexcept {
  if (this != &other) {
    m_pData = std::move(other.m_pData);
    m_width = other.m_width;
    m_height = other.m_height;
    m_channels = other.m_channels;
    other.m_width = other.m_height = 0;
    other.m_channels = 0;
  }
  return *this;
}

bool Pixels::Allocate(std::uint32_t width, std::uint32_t height, unsigned channels) {
  Clear();
  if (!WithinPixelLimit(width, height) || (channels != 3 && channels != 4)) return false;
  const std::size_t size = static_cast<std::size_t>(width) * height * channels;
  m_pData.reset(new (std::nothrow) unsigned char[size]);
  if (!m_pData) return false;
  m_width = width;
  m_height = height;
  m_channels = channels;
  return true;
}

void Pixels::Clear() {
  m_pData.reset();
  m_width = m_height = 0;
  m_channels = 0;
}

bool Pixels::HasTransparency() const {
  if (m_channels != 4) return false;
  const unsigned char* p = m_pData.get();
  const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
  for (std::size_t i = 0; i < count; ++i)
    if (p[i * 4 + 3] != 255) return true;
  return false;
}

void Pixels::DropAlphaOverWhite() {
  if (m_channels != 4) return;
  unsigned char* p = m_pData.get();
  const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
  // Writes never overtake reads: pixel i moves from 4i to 3i.
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned a = p[i * 4 + 3];
    const unsigned white = 255u * (255u - a) + 127u;
    for (unsigned c = 0; c < 3; ++c)
      p[i * 3 + c] = static_cast<unsigned char>((p[i * 4 + c] * a + white) / 255u);
  }
  m_channels = 3;
}

bool AddOpaqueAlpha(Pixels& pixels) {
  if (pixels.Empty() || pixels.Channels() == 4) return !pixels.Empty();
  Pixels wide;
  if (!wide.Allocate(pixels.Width(), pixels.Height(), 4)) return false;
  const std::size_t count = static_cast<std::size_t>(pixels.Width()) * pixels.Height();
  const unsigned char* s = pixels.Data();
  unsigned char* d = wide.Data();
  for (std::size_t i = 0; i < count; ++i) {
    d[i * 4 + 0] = s[i * 3 + 0];
    d[i * 4 + 1] = s[i * 3 + 1];
    d[i * 4 + 2] = s[i * 3 + 2];
    d[i * 4 + 3] = 255;
  }
  pixels = std::move(wide);
  return true;
}

double CubicWeight(double t) {
  t = std::fabs(t);
  if (t < 1.0) return (1.5 * t - 2.5) * t * t + 1.0;
  if (t < 2.0) return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
  return 0.0;
}

namespace {

// --- Integer block averaging ----------------------------------------------

// Averages source blocks into a picture of width x height. Block j spans
// source columns [j * W / width, (j + 1) * W / width): every source pixel
// counts, and the block grid spreads evenly over the source, so the next
// stage can treat the result as a uniform picture covering the same area.
// Acc holds the sum of a block's rows. K > 0: every block is K or K + 1
// columns wide (the loops are unrolled for it).
template <typename Acc, unsigned C, unsigned K>
void BoxRow(const Acc* __restrict a, const std::uint32_t* starts, std::uint32_t width,
            std::uint32_t rows, unsigned char* __restrict out) {
  // Fixed-point reciprocals of the block areas: sum * m >> 24 never
  // overflows 32 bits (sum <= 255 * area).
  const std::uint32_t kHalf = 1u << 23;
  std::uint32_t reciprocal[2] = {0, 0};
  if (K > 0) {
    reciprocal[0] = ((1u << 24) + K * rows / 2) / (K * rows);
    reciprocal[1] = ((1u << 24) + (K + 1) * rows / 2) / ((K + 1) * rows);
  }
  for (std::uint32_t j = 0; j < width; ++j) {
    const std::uint32_t first = starts[j], length = starts[j + 1] - first;
    const Acc* block = a + static_cast<std::size_t>(first) * C;
    std::uint32_t sum[C] = {};
    if (K > 0) {
      for (unsigned t = 0; t < K; ++t)
        for (unsigned c = 0; c < C; ++c) sum[c] += block[t * C + c];
      if (length > K)
        for (unsigned c = 0; c < C; ++c) sum[c] += block[K * C + c];
      const std::uint32_t m = reciprocal[length - K];
      for (unsigned c = 0; c < C; ++c)
        out[j * C + c] = static_cast<unsigned char>((sum[c] * m + kHalf) >> 24);
    } else {
      for (std::uint32_t t = 0; t < length; ++t)
        for (unsigned c = 0; c < C; ++c) sum[c] += block[t * C + c];
      const double inverse = 1.0 / (static_cast<double>(length) * rows);
      for (unsigned c = 0; c < C; ++c)
        out[j * C + c] = static_cast<unsigned char>(sum[c] * inverse + 0.5);
    }
  }
}

template <typename Acc, unsigned C>
bool BoxShrink(const Pixels& source, std::uint32_t width, std::uint32_t height, Pixels& target) {
  const std::uint32_t sw = source.Width(), sh = source.Height();
  if (!target.Allocate(width, height, C)) return false;
  const std::size_t span = source.Stride();
  std::unique_ptr<Acc[]> acc(new (std::nothrow) Acc[span]);
  std::unique_ptr<std::uint32_t[]> starts(new (std::nothrow) std::uint32_t[width + 1]);
  if (!acc || !starts) return false;
  std::uint32_t shortest = sw, longest = 0;
  for (std::uint32_t j = 0; j <= width; ++j) {
    starts[j] = static_cast<std::uint32_t>(std::uint64_t(j) * sw / width);
    if (j > 0) {
      shortest = std::min(shortest, starts[j] - starts[j - 1]);
      longest = std::max(longest, starts[j] - starts[j - 1]);
    }
  }
  const unsigned k = longest - shortest <= 1 ? shortest : 0;
  Acc* __restrict a = acc.get();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t(y) * sh / height);
    const std::uint32_t y1 = static_cast<std::uint32_t>(std::uint64_t(y + 1) * sh / height);
    const unsigned char* __restrict row = source.Row(y0);
    for (std::size_t i = 0; i < span; ++i) a[i] = row[i];
    for (std::uint32_t t = y0 + 1; t < y1; ++t) {
      row = source.Row(t);
      for (std::size_t i = 0; i < span; ++i) a[i] = static_cast<Acc>(a[i] + row[i]);
    }
    // The fixed-point path needs 255 * area * reciprocal below 2^32.
    const std::uint32_t rows = y1 - y0;
    const bool fixed = rows * (k + 1) <= 4096;
    unsigned char* out = target.Row(y);
    switch (fixed ? k : 0) {
      case 1:
        BoxRow<Acc, C, 1>(a, starts.get(), width, rows, out);
        break;
      case 2:
        BoxRow<Acc, C, 2>(a, starts.get(), width, rows, out);
        break;
      case 3:
        BoxRow<Acc, C, 3>(a, starts.get(), width, rows, out);
        break;
      case 4:
        BoxRow<Acc, C, 4>(a, starts.get(), width, rows, out);
        break;
      case 5:
        BoxRow<Acc, C, 5>(a, starts.get(), width, rows, out);
        break;
      case 6:
        BoxRow<Acc, C, 6>(a, starts.get(), width, rows, out);
        break;
      default:
        BoxRow<Acc, C, 0>(a, starts.get(), width, rows, out);
        break;
    }
  }
  return true;
}

template <unsigned C>
bool BoxShrinkChannels(const Pixels& source, std::uint32_t width, std::uint32_t height,
                       Pixels& target) {
  const std::uint32_t tallest = (source.Height() + height - 1) / height + 1;
  if (tallest <= 257) return BoxShrink<std::uint16_t, C>(source, width, height, target);
  return BoxShrink<std::uint32_t, C>(source, width, height, target);
}

// --- Separable bicubic ------------------------------------------------------

// For each target index: the first source index used, how many, and their
// weights (summing to 1). Taps beyond the source's ends fold onto the edge.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per target index
  std::size_t stride = 0;
};

bool BuildTaps(std::uint32_t sourceSize, std::uint32_t targetSize, Taps& taps) {
  const double ratio = static_cast<double>(sourceSize) / targetSize;
  const double scale = std::max(ratio, 1.0);
  const double support = 2.0 * scale;
  taps.stride = static_cast<std::size_t>(std::ceil(2.0 * support)) + 1;
  taps.first.assign(targetSize, 0);
  taps.count.assign(targetSize, 0);
  taps.weights.assign(taps.stride * targetSize, 0.0f);
  std::vector<double> local(taps.stride);
  const long last = static_cast<long>(sourceSize) - 1;
  for (std::uint32_t i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) * ratio - 0.5;
    const long lo = static_cast<long>(std::ceil(centre - support));
    const long hi = static_cast<long>(std::floor(centre + support));
    const long first = std::min(std::max(lo, 0L), last);
    const long end = std::min(std::max(hi, 0L), last);
    const std::size_t count = static_cast<std::size_t>(end - first + 1);
    if (count > taps.stride) return false;
    std::fill(local.begin(), local.end(), 0.0);
    double total = 0.0;
    for (long j = lo; j <= hi; ++j) {
      const double w = CubicWeight((j - centre) / scale);
      const long k = std::min(std::max(j, 0L), last);
      local[static_cast<std::size_t>(k - first)] += w;
      total += w;
    }
    if (!(total > 0.0)) return false;
    taps.first[i] = static_cast<std::uint32_t>(first);
    taps.count[i] = static_cast<std::uint32_t>(count);
    for (std::size_t t = 0; t < count; ++t)
      taps.weights[i * taps.stride + t] = static_cast<float>(local[t] / total);
  }
  return true;
}

inline unsigned char ToByte(float v) {
  const int i = static_cast<int>(v + 0.5f);
  return static_cast<unsigned char>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Four floats in one register; a pixel's 3 or 4 channels go through at once.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Vertical pass into one row of floats, then the horizontal pass from it.
// Source rows are converted to floats once each, into a ring of as many
// rows as a target row uses at most.
template <unsigned C>
bool Bicubic(const Pixels& source, const Taps& tx, const Taps& ty, Pixels& target) {
  const std::size_t span = source.Stride();
  const std::size_t ring = ty.stride;
  // One float more than a row: the last pixel's 4-float load of a
  // 3-channel row stays inside.
  const std::size_t pitch = span + 4;
  std::unique_ptr<float[]> rows(new (std::nothrow) float[pitch * (ring + 1)]);
  std::unique_ptr<long[]> held(new (std::nothrow) long[ring]);
  if (!rows || !held) return false;
  for (std::size_t i = 0; i < ring; ++i) held[i] = -1;
  float* __restrict line = rows.get() + pitch * ring;
  for (std::size_t i = span; i < pitch; ++i) line[i] = 0.0f;
  for (std::uint32_t y = 0; y < target.Height(); ++y) {
    const float* wy = &ty.weights[y * ty.stride];
    for (std::uint32_t t = 0; t < ty.count[y]; ++t) {
      const std::uint32_t r = ty.first[y] + t;
      float* __restrict f = rows.get() + pitch * (r % ring);
      if (held[r % ring] != static_cast<long>(r)) {
        const unsigned char* __restrict s = source.Row(r);
        for (std::size_t i = 0; i < span; ++i) f[i] = s[i];
        held[r % ring] = static_cast<long>(r);
      }
      const float w = wy[t];
      if (t == 0)
        for (std::size_t i = 0; i < span; ++i) line[i] = w * f[i];
      else
        for (std::size_t i = 0; i < span; ++i) line[i] += w * f[i];
    }
    unsigned char* __restrict out = target.Row(y);
    for (std::uint32_t x = 0; x < target.Width(); ++x) {
      const float* wx = &tx.weights[x * tx.stride];
      const float* p = line + static_cast<std::size_t>(tx.first[x]) * C;
      Float4 sum = {0, 0, 0, 0};
      const std::uint32_t count = tx.count[x];
      for (std::uint32_t t = 0; t < count; ++t) sum += wx[t] * Load4(p + t * C);
      for (unsigned c = 0; c < C; ++c) out[x * C + c] = ToByte(sum[c]);
    }
  }
  return true;
}

// --- Turns and mirrors -------------------------------------------------------

// Target pixel (x, y) is source pixel base + x * ax + y * ay (counted in
// pixels), for the EXIF orientation of the source.
struct Walk {
  std::ptrdiff_t base, ax, ay;
};

Walk WalkFor(unsigned orientation, std::ptrdiff_t width, std::ptrdiff_t height) {
  const std::ptrdiff_t last = (height - 1) * width;  // the bottom row
  switch (orientation) {
    case 2:  // mirrored left to right
      return {width - 1, -1, width};
    case 3:  // half turn
      return {last + width - 1, -1, -width};
    case 4:  // mirrored top to bottom
      return {last, 1, -width};
    case 5:  // mirrored along the main diagonal
      return {0, width, 1};
    case 6:  // stored a quarter turn anticlockwise: turn it clockwise
      return {last, -width, 1};
    case 7:  // mirrored along the other diagonal
      return {last + width - 1, -width, -1};
    case 8:  // stored a quarter turn clockwise: turn it anticlockwise
      return {width - 1, width, -1};
    default:
      return {0, 1, width};
  }
}

template <unsigned C>
void Remap(const Pixels& source, const Walk& walk, Pixels& target) {
  const std::uint32_t width = target.Width();
  const std::uint32_t height = target.Height();
  const std::uint32_t kTile = 64;  // keeps both pictures' rows in the cache
  const unsigned char* s = source.Data();
  for (std::uint32_t by = 0; by < height; by += kTile) {
    const std::uint32_t ey = std::min(height, by + kTile);
    for (std::uint32_t bx = 0; bx < width; bx += kTile) {
      const std::uint32_t ex = std::min(width, bx + kTile);
      for (std::uint32_t y = by; y < ey; ++y) {
        unsigned char* d = target.Row(y);
        const std::ptrdiff_t row = walk.base + static_cast<std::ptrdiff_t>(y) * walk.ay;
        for (std::uint32_t x = bx; x < ex; ++x) {
          const unsigned char* p = s + (row + static_cast<std::ptrdiff_t>(x) * walk.ax) * C;
          for (unsigned c = 0; c < C; ++c) d[x * C + c] = p[c];
        }
      }
    }
  }
}

}  // namespace

bool Resample(const Pixels& source, std::uint32_t width, std::uint32_t height, Pixels& target) {
  if (source.Empty() || !WithinPixelLimit(width, height)) return false;
  const double rx = static_cast<double>(source.Width()) / width;
  const double ry = static_cast<double>(source.Height()) / height;
  const unsigned kx = rx >= 2.0 ? static_cast<unsigned>(rx) : 1u;
  const unsigned ky = ry >= 2.0 ? static_cast<unsigned>(ry) : 1u;
  const bool four = source.Channels() == 4;

  Pixels shrunk;
  const Pixels* pSmall = &source;
  if (kx > 1 || ky > 1) {
    const std::uint32_t sw = source.Width() / kx, sh = source.Height() / ky;
    if (!(four ? BoxShrinkChannels<4>(source, sw, sh, shrunk)
               : BoxShrinkChannels<3>(source, sw, sh, shrunk)))
      return false;
    pSmall = &shrunk;
  }
  Taps tx, ty;
  if (!BuildTaps(pSmall->Width(), width, tx) || !BuildTaps(pSmall->Height(), height, ty))
    return false;
  Pixels result;
  if (!result.Allocate(width, height, source.Channels())) return false;
  if (!(four ? Bicubic<4>(*pSmall, tx, ty, result) : Bicubic<3>(*pSmall, tx, ty, result)))
    return false;
  target = std::move(result);
  return true;
}

bool Orient(const Pixels& source, unsigned orientation, Pixels& target) {
  if (source.Empty()) return false;
  if (orientation < 1 || orientation > 8) orientation = 1;
  const bool swap = orientation >= 5;
  Pixels result;
  if (!result.Allocate(swap ? source.Height() : source.Width(),
                       swap ? source.Width() : source.Height(), source.Channels()))
    return false;
  const Walk walk = WalkFor(orientation, source.Width(), source.Height());
  if (source.Channels() == 4)
    Remap<4>(source, walk, result);
  else
    Remap<3>(source, walk, result);
  target = std::move(result);
  return true;
}

bool RotateRightAngle(const Pixels& source, bool clockwise, Pixels& target) {
  return Orient(source, clockwise ? 6 : 8, target);
}

bool Crop(const Pixels& source, std::uint32_t left, std::uint32_t top, std::uint32_t width,
          std::uint32_t height, Pixels& target) {
  if (source.Empty() || width == 0 || height == 0 || left > source.Width() ||
      width > source.Width() - left || top > source.Height() || height > source.Height() - top)
    return false;
  Pixels result;
  if (!result.Allocate(width, height, source.Channels())) return false;
  const std::size_t offset = static_cast<std::size_t>(left) * source.Channels();
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(result.Row(y), source.Row(top + y) + offset, result.Stride());
  target = std::move(result);
  return true;
}

}  // namespace cximage
