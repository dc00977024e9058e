/*
 * Reads and writes the PNM picture family, P1 to P6, as plain text or binary samples. Probing and
 * decoding share one path: PnmReader takes the header apart, then WalkSamples hands out the
 * samples by running index, so Header() must have succeeded before samples are walked. The
 * reader's position is the shared state, left at the first sample by the header and moved on by
 * each text sample. Encoding goes through none of this: it picks P4, P5 or P6 from the pixels and
 * writes binary rows.
 */
#include "ImagePnm.h"

#include <string>

#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

// Compares with fixed characters, so the C locale has no say in what separates numbers.
bool IsSpace(unsigned c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The header's numbers and the samples after it, in the order stored.
class PnmReader {
 public:
  // Keeps a reference, so the Bytes object must outlive the reader.
  explicit PnmReader(const Bytes& b) : m_b(b) {}

  // The magic number, size and largest sample value; the samples start
  // after the one white-space character that ends the header.
  bool Header() {
    if (!m_b.Has(0, 2) || m_b.U8(0) != 'P' || m_b.U8(1) < '1' || m_b.U8(1) > '6') return false;
    m_kind = m_b.U8(1) - '0';
    m_pos = 2;
    if (!Number(m_width) || !Number(m_height)) return false;
    m_maxval = 1;
    // Bitmaps (kinds 1 and 4) store no largest value. Asking for one would swallow the first
    // samples, so theirs stays 1.
    if (m_kind != 1 && m_kind != 4 && (!Number(m_maxval) || m_maxval == 0 || m_maxval > 65535))
      return false;
    if (!WithinPixelLimit(m_width, m_height)) return false;
    if (m_kind >= 4) {
      // Takes exactly one character: a binary sample may itself have the value of a space or
      // newline, and skipping more would shift the whole picture.
      if (!m_b.Has(m_pos, 1) || !IsSpace(m_b.U8(m_pos))) return false;
      ++m_pos;
      // Computed in 64 bits and checked once here, which is what lets WalkSamples read binary
      // samples without testing each one. Bitmap rows fill whole bytes: 10 pixels take (10 + 7) /
      // 8 = 2.
      const std::uint64_t pixels = static_cast<std::uint64_t>(m_width) * m_height;
      const std::uint64_t bytes = m_kind == 4
                                      ? static_cast<std::uint64_t>((m_width + 7) / 8) * m_height
                                      : pixels * Channels() * (m_maxval > 255 ? 2 : 1);
      if (!m_b.Has(m_pos, bytes)) return false;
    }
    return true;
  }

  unsigned Kind() const { return m_kind; }
  std::uint32_t Width() const { return m_width; }
  std::uint32_t Height() const { return m_height; }
  std::uint32_t Maxval() const { return m_maxval; }
  unsigned Channels() const { return m_kind == 3 || m_kind == 6 ? 3 : 1; }

  // The next sample of the plain-text kinds (a single digit for bitmaps);
  // false when the text ends first or holds something else.
  bool TextSample(std::uint32_t& v) {
    // Bitmap digits may stand without spaces: "0110" is four samples, where Number would read 110.
    if (m_kind != 1) return Number(v);
    SkipSpace();
    if (!m_b.Has(m_pos, 1) || (m_b.U8(m_pos) != '0' && m_b.U8(m_pos) != '1')) return false;
    v = m_b.U8(m_pos++) - '0';
    return true;
  }
  std::size_t Position() const { return m_pos; }

 private:
  void SkipSpace() {
    while (m_b.Has(m_pos, 1)) {
      const unsigned c = m_b.U8(m_pos);
      // Stops at the line end, which the next pass skips as white space.
      if (c == '#') {
        while (m_b.Has(m_pos, 1) && m_b.U8(m_pos) != '\n' && m_b.U8(m_pos) != '\r') ++m_pos;
      } else if (IsSpace(c)) {
        ++m_pos;
      } else {
        return;
      }
    }
  }
  // Reads a decimal number and leaves the character that ends it unread, so Header can check it.
  // The end of the data also ends a number, but "12x" is refused.
  bool Number(std::uint32_t& v) {
    SkipSpace();
    v = 0;
    unsigned digits = 0;
    while (m_b.Has(m_pos, 1) && m_b.U8(m_pos) >= '0' && m_b.U8(m_pos) <= '9') {
      // Tested before multiplying, so the largest result is 1000000009, which fits 32 bits.
      if (v > 100000000u) return false;
      v = v * 10 + (m_b.U8(m_pos++) - '0');
      ++digits;
    }
    return digits > 0 && (!m_b.Has(m_pos, 1) || IsSpace(m_b.U8(m_pos)) || m_b.U8(m_pos) == '#');
  }

  const Bytes& m_b;
  std::size_t m_pos = 0;
  unsigned m_kind = 0;
  std::uint32_t m_width = 0, m_height = 0, m_maxval = 0;
};

// Calls put(i, sample) for every sample in order; false when the file ends
// first.
template <typename Put>
bool WalkSamples(const Bytes& b, PnmReader& reader, Put&& put) {
  const std::uint64_t count =
      static_cast<std::uint64_t>(reader.Width()) * reader.Height() * reader.Channels();
  if (reader.Kind() >= 4) {
    std::size_t pos = reader.Position();
    if (reader.Kind() == 4) {
      const std::uint32_t stride = (reader.Width() + 7) / 8;
      // Position comes from x and y because each row starts on a new byte. For width 10, sample 13
      // is y = 1, x = 3: byte 2, shifted right by 7 - 3 = 4, since the leftmost pixel is the
      // highest bit.
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t y = static_cast<std::uint32_t>(i / reader.Width());
        const std::uint32_t x = static_cast<std::uint32_t>(i % reader.Width());
        put(i, (b.U8(pos + static_cast<std::size_t>(y) * stride + x / 8) >> (7 - x % 8)) & 1u);
      }
    } else if (reader.Maxval() > 255) {
      for (std::uint64_t i = 0; i < count; ++i, pos += 2) put(i, b.Be16(pos));
    } else {
      for (std::uint64_t i = 0; i < count; ++i, ++pos) put(i, b.U8(pos));
    }
    return true;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    if (!reader.TextSample(v)) return false;
    put(i, v);
  }
  return true;
}

bool ProbePnm(const Bytes& b, ProbeResult& r) {
  PnmReader reader(b);
  // The binary kinds' size is checked with the header; text is read through.
  if (!reader.Header() ||
      (reader.Kind() < 4 && !WalkSamples(b, reader, [](std::uint64_t, std::uint32_t) {})))
    return false;
  r.width = reader.Width();
  r.height = reader.Height();
  return true;
}

// Every kind becomes a 3-channel picture. Text that ends early is noticed only while the pixels
// are being filled, so after false they may be partly written.
bool DecodePnm(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  PnmReader reader(b);
  if (!reader.Header()) return false;
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(reader.Width(), reader.Height(), 3)) return false;
  unsigned char* d = pixels.Data();
  const std::uint32_t maxval = reader.Maxval();
  const bool bitmap = reader.Kind() == 1 || reader.Kind() == 4;
  const bool grey = reader.Channels() == 1;
  const auto put = [&](std::uint64_t i, std::uint32_t v) {
    // In bitmaps 1 is black and 0 white, the reverse of grey samples.
    const unsigned char s =
        static_cast<unsigned char>(bitmap ? (v ? 0 : 255) : ScaleSample(v, maxval));
    if (grey) {
      d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = s;
    } else {
      // Red, green, blue in the file; blue first in the picture.
      d[3 * (i / 3) + 2 - i % 3] = s;
    }
  };
  if (!WalkSamples(b, reader, put)) return false;
  picture.bpp = bitmap ? 1 : (grey ? 8 : 24);
  return true;
}

bool EncodePnm(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  const unsigned channels = pixels.Channels();
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  // Grey and black-and-white sources that are still so keep their kind.
  bool grey = input.bpp >= 1 && input.bpp <= 8 && input.palette.empty();
  bool bitmap = grey && input.bpp == 1;
  // Stops at the first pixel that is not grey. A negative level clears bitmap too, so bitmap never
  // holds without grey.
  for (std::uint32_t y = 0; y < height && grey; ++y)
    for (std::uint32_t x = 0; x < width && grey; ++x) {
      const int level = GreyOf(pixels.Row(y) + x * channels, channels);
      grey = level >= 0;
      bitmap = bitmap && (level == 0 || level == 255);
    }
  const std::string header = std::string(bitmap ? "P4\n" : (grey ? "P5\n" : "P6\n")) +
                             std::to_string(width) + " " + std::to_string(height) + "\n" +
                             (bitmap ? "" : "255\n");
  file.assign(header.begin(), header.end());
  const std::size_t stride =
      bitmap ? (width + 7) / 8 : static_cast<std::size_t>(width) * (grey ? 1 : 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t row = file.size();
    // Zero bits are white in P4, so only black pixels and no padding need setting below. The row
    // pointer is taken after this call, as resizing may move the buffer.
    file.resize(row + stride, 0);
    unsigned char* d = file.data() + row;
    const unsigned char* s = pixels.Row(y);
    for (std::uint32_t x = 0; x < width; ++x, s += channels) {
      if (bitmap) {
        // Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1.
        if (GreyOf(s, channels) == 0) d[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      } else if (grey) {
        d[x] = static_cast<unsigned char>(GreyOf(s, channels));
      } else {
        for (unsigned c = 0; c < 3; ++c)
          d[3 * x + c] = channels == 4 ? OverWhite(s[2 - c], s[3]) : s[2 - c];
      }
    }
  }
  return true;
}

}  // namespace

const FormatCodec kPnmCodec = {CXIMAGE_FORMAT_PNM, false, ProbePnm, DecodePnm, nullptr, EncodePnm};

}  // namespace cximage
