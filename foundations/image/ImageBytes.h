// Bounded reads of a file's bytes, for the units that check and parse file
// structures: every offset is checked against the size before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cximage {

class Bytes {
 public:
  Bytes(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
  std::size_t Size() const { return m_size; }
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= m_size && count <= m_size - offset;
  }
  unsigned U8(std::size_t at) const { return m_data[at]; }
  std::uint32_t Le16(std::size_t at) const { return m_data[at] | (m_data[at + 1] << 8); }
  std::uint32_t Be16(std::size_t at) const { return (m_data[at] << 8) | m_data[at + 1]; }
  std::uint32_t Le32(std::size_t at) const {
    return Le16(at) | (static_cast<std::uint32_t>(Le16(at + 2)) << 16);
  }
  std::uint32_t Be32(std::size_t at) const {
    return (static_cast<std::uint32_t>(Be16(at)) << 16) | Be16(at + 2);
  }
  bool Equals(std::size_t at, const char* text, std::size_t count) const {
    return Has(at, count) && std::memcmp(m_data + at, text, count) == 0;
  }
  const unsigned char* At(std::size_t at) const { return m_data + at; }

 private:
  const unsigned char* m_data;
  std::size_t m_size;
};

// A TIFF structure (a TIFF file, an EXIF block): numbers in the byte order
// its header names ("II" little-endian, "MM" big-endian).
class TiffBytes {
 public:
  // False when the bytes do not start with a TIFF header.
  static bool Open(const Bytes& b, bool& big) {
    big = b.Equals(0, "MM\0*", 4);
    return (big || b.Equals(0, "II*\0", 4)) && b.Has(0, 8);
  }
  TiffBytes(const Bytes& b, bool big) : m_b(b), m_big(big) {}
  explicit TiffBytes(const Bytes& b) : m_b(b), m_big(false) {}
  const Bytes& Raw() const { return m_b; }
  bool Big() const { return m_big; }
  std::uint32_t U16(std::size_t at) const { return m_big ? m_b.Be16(at) : m_b.Le16(at); }
  std::uint32_t U32(std::size_t at) const { return m_big ? m_b.Be32(at) : m_b.Le32(at); }
  // The offset of the first directory.
  std::uint32_t FirstDirectory() const { return U32(4); }
  // True when the directory at `at` (its entry count, its 12-byte entries
  // and the next directory's offset) lies inside the bytes.
  bool HasDirectory(std::uint64_t at) const {
    return m_b.Has(at, 2) && m_b.Has(at + 2, 12u * U16(static_cast<std::size_t>(at)) + 4);
  }

 private:
  Bytes m_b;
  bool m_big;
};

// True for the markers that start a frame (SOF0 to SOF15 but DHT, JPG and
// DAC).
inline bool IsJpegStartOfFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks a JPEG's segments from its start-of-image marker through its first
// start-of-scan segment, calling visit(marker, offset, size) with each
// segment's payload (the bytes after its length field). False as soon as
// visit returns false or the structure is broken (a segment runs past the
// end, a marker is missing or misplaced). `end` receives the offset after
// the start-of-scan segment, where the entropy-coded data begins.
template <typename Visit>
bool WalkJpegHeader(const Bytes& b, Visit&& visit, std::size_t& end) {
  if (!b.Has(0, 3) || b.U8(0) != 0xFF || b.U8(1) != 0xD8) return false;
  std::size_t pos = 2;
  for (;;) {
    if (!b.Has(pos, 2) || b.U8(pos) != 0xFF) return false;
    while (b.Has(pos + 1, 1) && b.U8(pos + 1) == 0xFF) ++pos;  // fill bytes
    if (!b.Has(pos + 1, 1)) return false;
    const unsigned marker = b.U8(pos + 1);
    pos += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x00) return false;
    if (!b.Has(pos, 2)) return false;
    const std::uint32_t length = b.Be16(pos);
    if (length < 2 || !b.Has(pos, length)) return false;
    if (!visit(marker, pos + 2, static_cast<std::size_t>(length - 2))) return false;
    pos += length;
    if (marker == 0xDA) {
      end = pos;
      return true;
    }
  }
}

}  // namespace cximage
