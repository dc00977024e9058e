// Pixel buffers and the pixel operations of the image layer: size limits,
// depth conversions, resampling and right-angle rotation. No system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cximage {

// Pictures larger than this are refused before any pixel is allocated:
// 120 million pixels (a 100-megapixel camera's frame fits) and at most
// 65535 pixels on either side.
const std::uint64_t kMaxPixels = 120000000u;
const std::uint32_t kMaxSide = 65535u;

// True when a picture of this size may be held (both sides at least 1).
bool WithinPixelLimit(std::uint64_t width, std::uint64_t height);

// A channel value with alpha a, blended over white.
inline unsigned char OverWhite(unsigned c, unsigned a) {
  return static_cast<unsigned char>((c * a + 255u * (255u - a) + 127u) / 255u);
}

// A picture in memory: rows from the top, each width * channels bytes with
// no padding, channels in the order blue, green, red (and alpha when there
// are 4; alpha is not premultiplied).
class Pixels {
 public:
  Pixels() = default;
  Pixels(Pixels&& other) noexcept;
  Pixels& operator=(Pixels&& other) noexcept;
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;

  // Allocates an uninitialised picture; false (and empty) when the size is
  // outside the limit, channels is not 3 or 4, or memory runs out.
  bool Allocate(std::uint32_t width, std::uint32_t height, unsigned channels);
  void Clear();

  // True when some pixel is not fully opaque (always false for 3 channels).
  bool HasTransparency() const;
  // Blends a 4-channel picture over white and drops its alpha channel, in
  // place. Nothing happens to a 3-channel picture.
  void DropAlphaOverWhite();

  bool Empty() const { return !m_pData; }
  std::uint32_t Width() const { return m_width; }
  std::uint32_t Height() const { return m_height; }
  unsigned Channels() const { return m_channels; }
  std::size_t Stride() const { return static_cast<std::size_t>(m_width) * m_channels; }
  std::size_t Size() const { return Stride() * m_height; }
  unsigned char* Data() { return m_pData.get(); }
  const unsigned char* Data() const { return m_pData.get(); }
  unsigned char* Row(std::uint32_t y) { return m_pData.get() + Stride() * y; }
  const unsigned char* Row(std::uint32_t y) const { return m_pData.get() + Stride() * y; }

 private:
  std::unique_ptr<unsigned char[]> m_pData;
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  unsigned m_channels = 0;
};

// One colour of a palette, in the order the pixels hold their channels.
struct PaletteColour {
  unsigned char b, g, r;
};
inline bool operator==(const PaletteColour& x, const PaletteColour& y) {
  return x.b == y.b && x.g == y.g && x.r == y.r;
}
// The colours of a palette picture, in index order.
typedef std::vector<PaletteColour> Palette;

// Gives a 3-channel picture an opaque alpha channel (a new buffer). False
// when memory runs out; the picture is then unchanged.
bool AddOpaqueAlpha(Pixels& pixels);

// Resamples `source` to exactly width x height into `target`.
//
// One separable Lanczos-3 filter (a windowed sinc spanning 3 pixels on each
// side) for every ratio: when reducing, the kernel is stretched by the
// ratio, so every source pixel is weighed and detail finer than the new
// pixels is filtered out instead of folding into false patterns; when
// enlarging it is used as it is. Pixels beyond the edges repeat the edge.
// With alpha, colour is weighed by coverage while filtering (premultiplied)
// and divided again after, so clear pixels never tint their neighbours; a
// pixel that comes out fully clear has colour 0. Values stay in the
// picture's own encoding (no linear light). Geometry follows pixel
// centres: target pixel x is centred on source position (x + 0.5) * W /
// width. False when a size is zero or outside the limit, or memory runs
// out.
bool Resample(const Pixels& source, std::uint32_t width, std::uint32_t height, Pixels& target);

// Resample's filter for a picture whose rows come in one after another from
// the top (a decoder's output): a target row is written as soon as the
// source rows under its filter are in, so only those few rows are held,
// never the whole source picture. Resample goes through it.
//
//   Resampler r;
//   r.Start(...);
//   while (r.Room()) { write rows into r.RowBuffer(0..n-1); r.Commit(n); }
//   r.Finish(target);
class Resampler {
 public:
  Resampler();
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Readies the resampling of sourceWidth x sourceHeight pixels of
  // `channels` (3 or 4, in Pixels' order) to width x height. With 4
  // channels, `transparent` weighs colour by coverage as Resample does for
  // a picture with transparency; an opaque one goes faster without. False
  // when a size is zero or outside the limit, channels is not 3 or 4, or
  // memory runs out.
  bool Start(std::uint32_t sourceWidth, std::uint32_t sourceHeight, unsigned channels,
             bool transparent, std::uint32_t width, std::uint32_t height);

  // How many of the next source rows may be written before the next
  // Commit: at least 1 until every source row is in, then 0.
  std::uint32_t Room() const;
  // Where the next source row + k (k < Room()) is to be written: width x
  // channels bytes, valid until the next Commit.
  unsigned char* RowBuffer(std::uint32_t k);
  // The next `count` source rows (at most Room()) are in their buffers:
  // the target rows they complete are written.
  void Commit(std::uint32_t count);
  // Copies the next source row in (width x channels bytes).
  void PushRow(const unsigned char* row);

  // The target picture once every target row is written (moved out);
  // false before that, and the target is kept.
  bool Finish(Pixels& target);

 private:
  friend bool Resample(const Pixels&, std::uint32_t, std::uint32_t, Pixels&);
  // Every source row from a picture in memory, read where it is.
  void PushPicture(const Pixels& source);

  struct State;
  std::unique_ptr<State> m_pState;
};

// Turns the picture by a right angle into `target` (width and height swap):
// clockwise when `clockwise`, counter-clockwise otherwise. Pixels are moved,
// never interpolated.
bool RotateRightAngle(const Pixels& source, bool clockwise, Pixels& target);

// Turns or mirrors a picture stored with an EXIF orientation (1 to 8, see
// ExifOrientation) into `target` so that it stands upright: width and
// height swap for 5 to 8. 1, or a value out of range, gives a copy.
bool Orient(const Pixels& source, unsigned orientation, Pixels& target);

// The Lanczos-3 kernel the resampler uses (before stretching), for
// reference computations: sinc(t) sinc(t / 3) for |t| < 3, else 0.
double LanczosWeight(double t);

// The width x height pixels whose top left corner is at (left, top), copied
// into `target` (which may be `source`). False, with `target` unchanged,
// when the rectangle is empty or not wholly inside the picture, or memory
// runs out.
bool Crop(const Pixels& source, std::uint32_t left, std::uint32_t top, std::uint32_t width,
          std::uint32_t height, Pixels& target);

}  // namespace cximage
