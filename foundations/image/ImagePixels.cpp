#include "ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

double LanczosWeight(double t) {
  const double kPi = 3.14159265358979323846;
  t = std::fabs(t);
  if (t >= 3.0) return 0.0;
  if (t < 1e-9) return 1.0;
  const double x = kPi * t;
  return 3.0 * std::sin(x) * std::sin(x / 3.0) / (x * x);
}

namespace {

// --- Separable Lanczos-3 ---------------------------------------------------

// For each target index: the first source index used, how many, and their
// weights (summing to 1). Taps beyond the source's ends fold onto the edge.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per target index
  std::size_t stride = 0;
};

// When reducing, the kernel is stretched by the ratio: it then spans 6
// target pixels' worth of source, so every source pixel is weighed and
// detail finer than a target pixel is filtered out rather than folded in.
// Enlarging uses the kernel as it is.
bool BuildTaps(std::uint32_t sourceSize, std::uint32_t targetSize, Taps& taps) {
  const double ratio = static_cast<double>(sourceSize) / targetSize;
  const double scale = std::max(ratio, 1.0);
  const double support = 3.0 * scale;
  taps.stride = static_cast<std::size_t>(std::ceil(2.0 * support)) + 1;
  taps.first.assign(targetSize, 0);
  taps.count.assign(targetSize, 0);
  taps.weights.assign(taps.stride * targetSize, 0.0f);
  std::vector<double> local(taps.stride);
  const long last = static_cast<long>(sourceSize) - 1;
  for (std::uint32_t i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) * ratio - 0.5;
    // The kernel is 0 from `support` on: the ends are left out.
    const long lo = static_cast<long>(std::floor(centre - support)) + 1;
    const long hi = static_cast<long>(std::ceil(centre + support)) - 1;
    const long first = std::min(std::max(lo, 0L), last);
    const long end = std::min(std::max(hi, 0L), last);
    const std::size_t count = static_cast<std::size_t>(end - first + 1);
    if (count > taps.stride) return false;
    std::fill(local.begin(), local.end(), 0.0);
    double total = 0.0;
    for (long j = lo; j <= hi; ++j) {
      const double w = LanczosWeight((j - centre) / scale);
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

// Four floats in one register: a pixel's 4 channels go through at once.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A source row of 4 channels as floats, each colour weighed by its pixel's
// coverage, so that a clear pixel's colour (often black, or anything the
// painting program left) adds nothing to the pixels beside it.
void LoadRow(const unsigned char* __restrict s, std::uint32_t width, float* __restrict f) {
  for (std::size_t x = 0; x < width; ++x) {
    const float a = s[x * 4 + 3];
    const float k = a * (1.0f / 255.0f);
    for (unsigned c = 0; c < 3; ++c) f[x * 4 + c] = s[x * 4 + c] * k;
    f[x * 4 + 3] = a;
  }
}

// The horizontal pass of one row of vertically filtered floats (4
// channels), rounded into target bytes; colour is divided by the filtered
// coverage again, and a pixel left clear gets colour 0.
void FilterRow(const float* __restrict line, const Taps& tx, unsigned char* __restrict out) {
  const std::uint32_t width = static_cast<std::uint32_t>(tx.first.size());
  for (std::uint32_t x = 0; x < width; ++x) {
    const float* wx = &tx.weights[x * tx.stride];
    const float* p = line + static_cast<std::size_t>(tx.first[x]) * 4;
    Float4 sum = {0, 0, 0, 0};
    const std::uint32_t count = tx.count[x];
    for (std::uint32_t t = 0; t < count; ++t) sum += wx[t] * Load4(p + t * 4);
    const unsigned char alpha = ToByte(sum[3]);
    const float k = alpha ? 255.0f / sum[3] : 0.0f;
    for (unsigned c = 0; c < 3; ++c) out[x * 4 + c] = ToByte(sum[c] * k);
    out[x * 4 + 3] = alpha;
  }
}

// line = w * f, or line += w * f: the vertical pass, one source row at a
// time, contiguous for the vectoriser.
inline void Scale(float* __restrict line, const float* __restrict f, float w, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) line[i] = w * f[i];
}
inline void AddScaled(float* __restrict line, const float* __restrict f, float w, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) line[i] += w * f[i];
}

// The most target rows that one source row contributes to.
std::size_t RowsOpenAtOnce(const Taps& ty, std::uint32_t sourceHeight) {
  const std::uint32_t height = static_cast<std::uint32_t>(ty.first.size());
  std::size_t most = 0;
  std::uint32_t lo = 0, hi = 0;
  for (std::uint32_t r = 0; r < sourceHeight; ++r) {
    while (lo < height && ty.first[lo] + ty.count[lo] <= r) ++lo;
    while (hi < height && ty.first[hi] <= r) ++hi;
    most = std::max<std::size_t>(most, hi - lo);
  }
  return most;
}

// The weights of each target index in 14-bit fixed point, rounded so that
// each index's sum to exactly 1 (a flat colour stays exact), in pairs
// for the multiply-add of two 16-bit products: weight 2k in the low half,
// 2k + 1 in the high half; an odd count ends with a weight of 0.
struct FixedTaps {
  std::vector<std::int32_t> pairs;  // `stride` per target row
  std::size_t stride = 0;
};

const int kFixedBits = 14;

void BuildFixedTaps(const Taps& taps, FixedTaps& fixed) {
  const std::size_t rows = taps.first.size();
  fixed.stride = (taps.stride + 1) / 2;
  fixed.pairs.assign(fixed.stride * rows, 0);
  std::vector<std::int32_t> w(fixed.stride * 2);
  for (std::size_t y = 0; y < rows; ++y) {
    std::fill(w.begin(), w.end(), 0);
    const float* f = &taps.weights[y * taps.stride];
    std::int32_t total = 0;
    std::size_t largest = 0;
    for (std::size_t t = 0; t < taps.count[y]; ++t) {
      w[t] = static_cast<std::int32_t>(std::lround(f[t] * (1 << kFixedBits)));
      total += w[t];
      if (w[t] > w[largest]) largest = t;
    }
    w[largest] += (1 << kFixedBits) - total;
    for (std::size_t k = 0; k < fixed.stride; ++k)
      fixed.pairs[y * fixed.stride + k] =
          static_cast<std::int32_t>((static_cast<std::uint32_t>(w[2 * k + 1]) << 16) |
                                    (static_cast<std::uint32_t>(w[2 * k]) & 0xFFFFu));
  }
}

inline std::int32_t Low(std::int32_t pair) { return static_cast<std::int16_t>(pair & 0xFFFF); }
inline std::int32_t High(std::int32_t pair) { return static_cast<std::int16_t>(pair >> 16); }

// The vertical pass's values keep this many fractional bits between the
// passes, in 16 bits (a filtered byte overshoots 0..255 by less than 40).
const int kLineBits = 6;

// One target row of the vertical pass straight from the source bytes:
// values i to n of the rows (two per weight pair), two rows per
// multiply-add.
void VerticalFixedPlain(const unsigned char* const* rows, const std::int32_t* pairs,
                        std::size_t count, std::size_t i, std::size_t n,
                        std::int16_t* __restrict line) {
  const int kShift = kFixedBits - kLineBits;
  for (; i < n; ++i) {
    std::int32_t sum = 1 << (kShift - 1);
    for (std::size_t k = 0; k < count; ++k)
      sum += Low(pairs[k]) * rows[2 * k][i] + High(pairs[k]) * rows[2 * k + 1][i];
    sum >>= kShift;
    line[i] = static_cast<std::int16_t>(sum < -32768 ? -32768 : (sum > 32767 ? 32767 : sum));
  }
}

#if defined(__SSE2__)
// Sixteen values at a time with SSE2 (always there on x86-64).
void VerticalFixedSse2(const unsigned char* const* rows, const std::int32_t* pairs,
                       std::size_t count, std::size_t i, std::size_t n,
                       std::int16_t* __restrict line) {
  const int kShift = kFixedBits - kLineBits;
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << (kShift - 1));
  for (; i + 16 <= n; i += 16) {
    __m128i a0 = half, a1 = half, a2 = half, a3 = half;
    for (std::size_t k = 0; k < count; ++k) {
      const __m128i w = _mm_set1_epi32(pairs[k]);
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k] + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + i));
      const __m128i lo = _mm_unpacklo_epi8(x, y), hi = _mm_unpackhi_epi8(x, y);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    __m128i* out = reinterpret_cast<__m128i*>(line + i);
    _mm_storeu_si128(out, _mm_packs_epi32(_mm_srai_epi32(a0, kShift), _mm_srai_epi32(a1, kShift)));
    _mm_storeu_si128(out + 1,
                     _mm_packs_epi32(_mm_srai_epi32(a2, kShift), _mm_srai_epi32(a3, kShift)));
  }
  VerticalFixedPlain(rows, pairs, count, i, n, line);
}

// The same, thirty-two values at a time, for processors with AVX2 (the
// pass is bound by its shuffles, which AVX2 does twice as wide). Unpacks
// work within each 128-bit half: the halves are put back in order before
// the store.
__attribute__((target("avx2"))) void VerticalFixedAvx2(const unsigned char* const* rows,
                                                       const std::int32_t* pairs, std::size_t count,
                                                       std::size_t i, std::size_t n,
                                                       std::int16_t* __restrict line) {
  const int kShift = kFixedBits - kLineBits;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(1 << (kShift - 1));
  for (; i + 32 <= n; i += 32) {
    __m256i a0 = half, a1 = half, a2 = half, a3 = half;
    for (std::size_t k = 0; k < count; ++k) {
      const __m256i w = _mm256_set1_epi32(pairs[k]);
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k] + i));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * k + 1] + i));
      const __m256i lo = _mm256_unpacklo_epi8(x, y), hi = _mm256_unpackhi_epi8(x, y);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
    }
    // Halves: p01 holds values 0-7 | 16-23, p23 values 8-15 | 24-31.
    const __m256i p01 =
        _mm256_packs_epi32(_mm256_srai_epi32(a0, kShift), _mm256_srai_epi32(a1, kShift));
    const __m256i p23 =
        _mm256_packs_epi32(_mm256_srai_epi32(a2, kShift), _mm256_srai_epi32(a3, kShift));
    __m256i* out = reinterpret_cast<__m256i*>(line + i);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(p01, p23, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p01, p23, 0x31));
  }
  // The SSE2 code after this one must not find the upper halves in use: it
  // would run several times slower.
  _mm256_zeroupper();
  VerticalFixedSse2(rows, pairs, count, i, n, line);
}
#endif

void VerticalFixed(const unsigned char* const* rows, const std::int32_t* pairs, std::size_t count,
                   std::size_t n, std::int16_t* line) {
#if defined(__SSE2__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    VerticalFixedAvx2(rows, pairs, count, 0, n, line);
  else
    VerticalFixedSse2(rows, pairs, count, 0, n, line);
#else
  VerticalFixedPlain(rows, pairs, count, 0, n, line);
#endif
}

// The horizontal pass of the fixed-point path into target bytes, two
// source pixels per multiply-add. A pixel's 4 values are loaded at once,
// so with 3 channels the fourth is the next pixel's first, and ignored;
// an odd count's last weight is 0 and its pixel may be the one past the
// row, which `line` holds as padding.
template <unsigned C>
void HorizontalFixed(const std::int16_t* __restrict line, const Taps& tx, const FixedTaps& fx,
                     unsigned char* __restrict out) {
  const int kShift = kFixedBits + kLineBits;
  const std::uint32_t width = static_cast<std::uint32_t>(tx.first.size());
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::int16_t* p = line + static_cast<std::size_t>(tx.first[x]) * C;
    const std::int32_t* w = &fx.pairs[x * fx.stride];
    const std::uint32_t count = (tx.count[x] + 1) / 2;
#if defined(__SSE2__)
    __m128i sum = _mm_set1_epi32(1 << (kShift - 1));
    for (std::uint32_t k = 0; k < count; ++k) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * k * C));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + (2 * k + 1) * C));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi32(w[k])));
    }
    sum = _mm_srai_epi32(sum, kShift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), sum);
    const std::uint32_t v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
    std::memcpy(out + x * C, &v, C);
#else
    std::int32_t sum[C];
    for (unsigned c = 0; c < C; ++c) sum[c] = 1 << (kShift - 1);
    for (std::uint32_t k = 0; k < count; ++k)
      for (unsigned c = 0; c < C; ++c)
        sum[c] += Low(w[k]) * p[2 * k * C + c] + High(w[k]) * p[(2 * k + 1) * C + c];
    for (unsigned c = 0; c < C; ++c) {
      const std::int32_t v = sum[c] >> kShift;
      out[x * C + c] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
#endif
  }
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

// The resampler's state. Opaque pictures go through both passes in fixed
// point, the vertical one straight from the source bytes, with nothing
// held but the source rows under the vertical filter (a ring) and one row
// between the passes. Pictures with transparency go through floats, colour
// weighed by coverage: when reducing, each source row is added into the
// few target rows it contributes to (held in a ring) and a target row is
// filtered horizontally as soon as its last source row is in; when
// enlarging, the few source rows a target row needs are held in a ring
// instead.
struct Resampler::State {
  Taps tx, ty;
  FixedTaps fx, fy;
  bool fixed = true;
  bool push = false;  // floats, reducing: target rows accumulate
  unsigned channels = 0;
  std::uint32_t sourceWidth = 0, sourceHeight = 0;
  std::size_t span = 0;             // bytes of a source row
  std::uint32_t next = 0;           // source rows in
  std::uint32_t done = 0;           // target rows written
  std::uint32_t ring = 0;           // rows of `bytes` (fixed) or `floats`
  const Pixels* picture = nullptr;  // rows read in place
  std::unique_ptr<unsigned char[]> bytes;
  std::unique_ptr<std::int16_t[]> line;
  std::unique_ptr<const unsigned char*[]> rows;
  std::unique_ptr<float[]> floats;  // `ring` rows, then a spare one
  Pixels target;

  const unsigned char* Source(std::uint32_t r) const {
    return picture ? picture->Row(r) : bytes.get() + span * (r % ring);
  }
  float* Slot(std::size_t i) { return floats.get() + span * (i % ring); }
  float* Spare() { return floats.get() + span * ring; }
  bool Complete(std::uint32_t y, std::uint32_t in) const { return ty.first[y] + ty.count[y] <= in; }

  template <unsigned C>
  void FixedRow(std::uint32_t y) {
    const std::uint32_t first = ty.first[y], count = ty.count[y];
    for (std::uint32_t t = 0; t < fy.stride * 2; ++t)
      rows[t] = Source(first + std::min(t, count - 1));
    VerticalFixed(rows.get(), &fy.pairs[y * fy.stride], (count + 1) / 2, span, line.get());
    HorizontalFixed<C>(line.get(), tx, fx, target.Row(y));
  }

  // Source row r (its bytes at s) into the float passes.
  void FloatRow(std::uint32_t r, const unsigned char* s) {
    const std::uint32_t th = target.Height();
    if (push) {
      if (done >= th || ty.first[done] > r) return;
      float* f = Spare();
      LoadRow(s, sourceWidth, f);
      for (std::uint32_t y = done; y < th && ty.first[y] <= r; ++y) {
        const std::uint32_t t = r - ty.first[y];
        const float w = ty.weights[y * ty.stride + t];
        if (t == 0)
          Scale(Slot(y), f, w, span);
        else
          AddScaled(Slot(y), f, w, span);
      }
      for (; done < th && Complete(done, r + 1); ++done)
        FilterRow(Slot(done), tx, target.Row(done));
      return;
    }
    LoadRow(s, sourceWidth, Slot(r));
    for (; done < th && Complete(done, r + 1); ++done) {
      const float* wy = &ty.weights[done * ty.stride];
      float* sum = Spare();
      for (std::uint32_t t = 0; t < ty.count[done]; ++t) {
        const float* f = Slot(ty.first[done] + t);
        if (t == 0)
          Scale(sum, f, wy[t], span);
        else
          AddScaled(sum, f, wy[t], span);
      }
      FilterRow(sum, tx, target.Row(done));
    }
  }
};

namespace {
// Source rows the caller may write ahead of the vertical filter's window.
const std::uint32_t kBand = 8;
}  // namespace

Resampler::Resampler() = default;
Resampler::~Resampler() = default;

bool Resampler::Start(std::uint32_t sourceWidth, std::uint32_t sourceHeight, unsigned channels,
                      bool transparent, std::uint32_t width, std::uint32_t height) {
  m_pState.reset();
  if ((channels != 3 && channels != 4) || !WithinPixelLimit(sourceWidth, sourceHeight) ||
      !WithinPixelLimit(width, height))
    return false;
  std::unique_ptr<State> s(new (std::nothrow) State);
  if (!s || !BuildTaps(sourceWidth, width, s->tx) || !BuildTaps(sourceHeight, height, s->ty) ||
      !s->target.Allocate(width, height, channels))
    return false;
  s->channels = channels;
  s->sourceWidth = sourceWidth;
  s->sourceHeight = sourceHeight;
  s->span = static_cast<std::size_t>(sourceWidth) * channels;
  s->fixed = channels == 3 || !transparent;
  if (s->fixed) {
    BuildFixedTaps(s->ty, s->fy);
    BuildFixedTaps(s->tx, s->fx);
    std::uint32_t most = 0;
    for (std::uint32_t c : s->ty.count) most = std::max(most, c);
    s->ring = most + kBand;
    const std::size_t pad = 8;
    s->bytes.reset(new (std::nothrow) unsigned char[s->span * s->ring]);
    s->line.reset(new (std::nothrow) std::int16_t[s->span + pad]);
    s->rows.reset(new (std::nothrow) const unsigned char*[s->fy.stride * 2]);
    if (!s->bytes || !s->line || !s->rows) return false;
    for (std::size_t i = s->span; i < s->span + pad; ++i) s->line[i] = 0;
  } else {
    const std::size_t open = RowsOpenAtOnce(s->ty, sourceHeight);
    s->push = open <= s->ty.stride;
    s->ring = static_cast<std::uint32_t>(s->push ? open : s->ty.stride);
    s->floats.reset(new (std::nothrow) float[s->span * (s->ring + 1)]);
    s->bytes.reset(new (std::nothrow) unsigned char[s->span * kBand]);
    if (!s->floats || !s->bytes) return false;
  }
  m_pState = std::move(s);
  return true;
}

std::uint32_t Resampler::Room() const {
  const State* s = m_pState.get();
  if (!s) return 0;
  const std::uint32_t left = s->sourceHeight - s->next;
  if (!s->fixed) return std::min(left, kBand);
  // The rows from the first one the next target row needs are kept.
  const std::uint32_t held =
      s->done < s->target.Height() ? s->next - std::min(s->next, s->ty.first[s->done]) : 0;
  return std::min(left, s->ring - held);
}

unsigned char* Resampler::RowBuffer(std::uint32_t k) {
  State* s = m_pState.get();
  if (s->fixed) return s->bytes.get() + s->span * ((s->next + k) % s->ring);
  return s->bytes.get() + s->span * k;
}

void Resampler::Commit(std::uint32_t count) {
  State* s = m_pState.get();
  if (!s) return;
  count = s->picture ? std::min(count, s->sourceHeight - s->next) : std::min(count, Room());
  const std::uint32_t th = s->target.Height();
  if (s->fixed) {
    s->next += count;
    for (; s->done < th && s->Complete(s->done, s->next); ++s->done) {
      if (s->channels == 3)
        s->FixedRow<3>(s->done);
      else
        s->FixedRow<4>(s->done);
    }
    return;
  }
  for (std::uint32_t k = 0; k < count; ++k, ++s->next)
    s->FloatRow(s->next, s->picture ? s->picture->Row(s->next) : s->bytes.get() + s->span * k);
}

void Resampler::PushRow(const unsigned char* row) {
  if (!Room()) return;
  std::memcpy(RowBuffer(0), row, m_pState->span);
  Commit(1);
}

void Resampler::PushPicture(const Pixels& source) {
  m_pState->picture = &source;
  Commit(source.Height());
  m_pState->picture = nullptr;
}

bool Resampler::Finish(Pixels& target) {
  if (!m_pState || m_pState->done < m_pState->target.Height()) return false;
  target = std::move(m_pState->target);
  m_pState.reset();
  return true;
}

bool Resample(const Pixels& source, std::uint32_t width, std::uint32_t height, Pixels& target) {
  if (source.Empty()) return false;
  Resampler resampler;
  if (!resampler.Start(source.Width(), source.Height(), source.Channels(), source.HasTransparency(),
                       width, height))
    return false;
  resampler.PushPicture(source);
  return resampler.Finish(target);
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
