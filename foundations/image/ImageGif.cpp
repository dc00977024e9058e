/*
 * Turns the first image of a GIF into BGR or BGRA pixels on the logical screen, and writes a
 * picture back as a GIF with one image. The probe walks every block up to the trailer without
 * decoding; the decoder stops after the first image's LZW data, unpacks that to palette indices
 * and then paints them. Saving starts from an indexed form of the picture and falls back on the
 * system's encoder when that form can't be made. The LZW reader and writer must widen their codes
 * at matching moments, because the stream doesn't say how wide a code is.
 */
#include "ImageGif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ImageCodecs.h"
#include "ImageFormat.h"
#include "ImageIndexed.h"

namespace cximage {

namespace {

// Codes are at most 12 bits wide, so 4096 entries bound the dictionary for reading and for
// writing.
const unsigned kMaxCodes = 4096;

// The codes of an image's data, read across its sub-blocks, least
// significant bit first.
class CodeReader {
 public:
  // Keeps a reference, so the Bytes object must outlive the reader.
  CodeReader(const Bytes& b, std::size_t pos) : m_b(b), m_pos(pos) {}
  // False at the end of the data (the empty sub-block, or the file's end).
  bool Next(unsigned width, unsigned& code) {
    // Fewer than 12 bits are held when a byte is added, so the accumulator never needs more than
    // 19 of its 32 bits. For a 9-bit code two bytes are taken and 7 bits stay for the next call.
    while (m_bits < width) {
      if (m_left == 0) {
        if (!m_b.Has(m_pos, 1)) return false;
        m_left = m_b.U8(m_pos++);
        // A sub-block that runs past the file is refused before its first byte is used. m_left
        // stays set then, so a reader that has returned false must not be asked again; DecodeLzw
        // stops at once.
        if (m_left == 0 || !m_b.Has(m_pos, m_left)) return false;
      }
      m_acc |= static_cast<std::uint32_t>(m_b.U8(m_pos++)) << m_bits;
      m_bits += 8;
      --m_left;
    }
    code = m_acc & ((1u << width) - 1);
    m_acc >>= width;
    m_bits -= width;
    return true;
  }

 private:
  const Bytes& m_b;
  std::size_t m_pos;
  std::size_t m_left = 0;
  std::uint32_t m_acc = 0;
  unsigned m_bits = 0;
};

// Decodes the LZW data into `count` indices; a stream that ends early
// leaves the rest as they are (decoders show what came).
bool DecodeLzw(const Bytes& b, std::size_t pos, unsigned minSize, unsigned char* out,
               std::size_t count) {
  // Each entry is an earlier code plus one last index. The arrays start uninitialised, which works
  // because codes above `next` are refused and the chain walk reads entries already written since
  // the last clear.
  std::unique_ptr<std::uint16_t[]> prefix(new (std::nothrow) std::uint16_t[kMaxCodes]);
  std::unique_ptr<unsigned char[]> suffix(new (std::nothrow) unsigned char[kMaxCodes]);
  std::unique_ptr<unsigned char[]> stack(new (std::nothrow) unsigned char[kMaxCodes + 1]);
  // Failed memory is the one case that returns false; damaged data ends the decoding with true and
  // a partly filled frame.
  if (!prefix || !suffix || !stack) return false;
  const unsigned clear = 1u << minSize, end = clear + 1;
  // Two codes above the literals are reserved. With minSize 8, clear is 256, end is 257, the first
  // free entry is 258 and codes start at 9 bits.
  unsigned width = minSize + 1, next = clear + 2;
  int previous = -1;
  unsigned first = 0;
  std::size_t done = 0;
  CodeReader reader(b, pos);
  unsigned code = 0;
  while (done < count && reader.Next(width, code)) {
    if (code == clear) {
      width = minSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    // The first code after a clear must be a literal. There is no earlier string to extend yet, so
    // it adds no entry.
    if (previous < 0) {
      if (code >= clear) return true;  // corrupt: keep what came
      out[done++] = static_cast<unsigned char>(code);
      first = code;
      previous = static_cast<int>(code);
      continue;
    }
    if (code > next) return true;
    std::size_t depth = 0;
    unsigned c = code;
    // The writer may use an entry one step before the reader has built it. The string is then the
    // previous one followed by its own first index: for 5 5 5 the codes are 5 and 258, and 258
    // arrives while `next` is 258, giving 5 5.
    if (code == next) {
      stack[depth++] = static_cast<unsigned char>(first);
      c = static_cast<unsigned>(previous);
    }
    // The chain yields a string from its last index to its first, so it is stacked and popped in
    // reverse. A prefix is always a smaller code than its entry, so the walk ends and the stack
    // can't overflow.
    while (c > end) {
      stack[depth++] = suffix[c];
      c = prefix[c];
    }
    stack[depth++] = static_cast<unsigned char>(c);
    first = c;
    while (depth > 0 && done < count) out[done++] = stack[--depth];
    // A full dictionary is frozen: codes go on being read at 12 bits until a clear arrives.
    if (next < kMaxCodes) {
      prefix[next] = static_cast<std::uint16_t>(previous);
      suffix[next] = static_cast<unsigned char>(first);
      ++next;
      // After entry 511 is added `next` is 512, and the following code is read with 10 bits. The
      // writer is one entry ahead at this point, hence its different test in EncodeLzw.
      if (next == (1u << width) && width < 12) ++width;
    }
    previous = static_cast<int>(code);
  }
  return true;
}

// The row of the picture that the n-th row of an interlaced image fills.
std::uint32_t InterlacedRow(std::uint32_t n, std::uint32_t height) {
  // The passes take rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then the odd rows. With
  // height 10 the first three hold 2, 1 and 2 rows, so n = 4 becomes 2, then 1, and lands on row 2
  // + 1 * 4 = 6.
  const std::uint32_t pass1 = (height + 7) / 8, pass2 = (height + 3) / 8, pass3 = (height + 1) / 4;
  if (n < pass1) return n * 8;
  n -= pass1;
  if (n < pass2) return 4 + n * 8;
  n -= pass2;
  if (n < pass3) return 2 + n * 4;
  return 1 + (n - pass3) * 2;
}

// The file stores red, green, blue and the palette entry is filled in the opposite order. The
// caller must have checked that 3 * count bytes are there.
void ReadTable(const Bytes& b, std::size_t at, unsigned count, Palette& palette) {
  palette.resize(count);
  for (unsigned i = 0; i < count; ++i)
    palette[i] = {static_cast<unsigned char>(b.U8(at + 3 * i + 2)),
                  static_cast<unsigned char>(b.U8(at + 3 * i + 1)),
                  static_cast<unsigned char>(b.U8(at + 3 * i))};
}

// Skips a chain of data sub-blocks ending with an empty one.
bool SkipSubBlocks(const Bytes& b, std::size_t& pos) {
  // Each turn moves forward by at least one byte, so the walk ends with the data. On success `pos`
  // is just after the empty sub-block.
  for (;;) {
    if (!b.Has(pos, 1)) return false;
    const unsigned length = b.U8(pos++);
    if (length == 0) return true;
    if (!b.Has(pos, length)) return false;
    pos += length;
  }
}

// Every block from the screen descriptor to the trailer; every image within
// the limit (decoders allocate each frame at its own size).
bool ProbeGif(const Bytes& b, ProbeResult& r) {
  if (!b.Equals(0, "GIF87a", 6) && !b.Equals(0, "GIF89a", 6)) return false;
  if (!b.Has(0, 13)) return false;
  r.width = b.Le16(6);
  r.height = b.Le16(8);
  if (!WithinPixelLimit(r.width, r.height)) return false;
  std::size_t pos = 13;
  const unsigned flags = b.U8(10);
  // The low three bits n stand for 2^(n+1) entries of three bytes: n = 7 gives 3 << 8 = 768 bytes.
  // A table that runs past the file is caught by the Has at the top of the loop.
  if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
  unsigned images = 0;
  for (;;) {
    if (!b.Has(pos, 1)) return false;
    const unsigned introducer = b.U8(pos);
    if (introducer == 0x3B) {
      r.iFormat = CXIMAGE_FORMAT_GIF;
      return images > 0;
    }
    if (introducer == 0x21) {
      // The introducer and the label take two bytes, and the rest of an extension of whatever kind
      // is sub-blocks.
      pos += 2;
      if (!SkipSubBlocks(b, pos)) return false;
    } else if (introducer == 0x2C) {
      if (!b.Has(pos, 10)) return false;
      if (!WithinPixelLimit(b.Le16(pos + 5), b.Le16(pos + 7))) return false;
      const unsigned local = b.U8(pos + 9);
      pos += 10;
      if (local & 0x80) pos += 3u << ((local & 7) + 1);
      // The LZW code size: at most 8 bits a pixel.
      if (!b.Has(pos, 1) || b.U8(pos) < 1 || b.U8(pos) > 8) return false;
      pos += 1;
      if (!SkipSubBlocks(b, pos)) return false;
      ++images;
    } else {
      return false;
    }
  }
}

bool DecodeGif(const unsigned char* data, std::size_t size, DecodedPicture& picture) {
  const Bytes b(data, size);
  if ((!b.Equals(0, "GIF87a", 6) && !b.Equals(0, "GIF89a", 6)) || !b.Has(0, 13)) return false;
  const std::uint32_t width = b.Le16(6), height = b.Le16(8);
  if (!WithinPixelLimit(width, height)) return false;
  const unsigned flags = b.U8(10), background = b.U8(11);
  std::size_t pos = 13;
  Palette global;
  unsigned globalBits = 0;
  if (flags & 0x80) {
    globalBits = (flags & 7) + 1;
    if (!b.Has(pos, 3u << globalBits)) return false;
    ReadTable(b, pos, 1u << globalBits, global);
    pos += 3u << globalBits;
  }
  // The last graphic control extension before the image decides; one without the transparency bit
  // sets this back to -1.
  int transparent = -1;
  for (;;) {
    if (!b.Has(pos, 1)) return false;
    const unsigned introducer = b.U8(pos);
    if (introducer == 0x21) {
      if (!b.Has(pos, 2)) return false;
      // The five bytes checked are the block's size and its four data bytes: flags at pos + 3, a
      // two-byte delay, and the transparent index at pos + 6.
      if (b.U8(pos + 1) == 0xF9 && b.Has(pos + 2, 5) && b.U8(pos + 2) >= 4)
        transparent = (b.U8(pos + 3) & 1) ? static_cast<int>(b.U8(pos + 6)) : -1;
      pos += 2;
      if (!SkipSubBlocks(b, pos)) return false;
      continue;
    }
    // Eleven bytes are the image descriptor's ten and at least one more after it. A trailer before
    // any image fails here too.
    if (introducer != 0x2C || !b.Has(pos, 11)) return false;
    break;
  }
  const std::uint32_t left = b.Le16(pos + 1), top = b.Le16(pos + 3);
  const std::uint32_t frameWidth = b.Le16(pos + 5), frameHeight = b.Le16(pos + 7);
  const unsigned local = b.U8(pos + 9);
  if (!WithinPixelLimit(frameWidth, frameHeight)) return false;
  pos += 10;
  Palette palette;
  unsigned bits = globalBits;
  if (local & 0x80) {
    bits = (local & 7) + 1;
    if (!b.Has(pos, 3u << bits)) return false;
    ReadTable(b, pos, 1u << bits, palette);
    pos += 3u << bits;
  } else {
    palette.swap(global);
  }
  if (palette.empty()) {
    // No colour table at all: the grey levels of the code size.
    bits = 8;
    for (unsigned v = 0; v < 256; ++v)
      palette.push_back({static_cast<unsigned char>(v), static_cast<unsigned char>(v),
                         static_cast<unsigned char>(v)});
  }
  if (!b.Has(pos, 1)) return false;
  const unsigned minSize = b.U8(pos++);
  if (minSize < 1 || minSize > 8) return false;

  // The frame's indices, then the screen around it: clear when the frame
  // marks an index clear, else the background colour.
  const std::size_t frameCount = static_cast<std::size_t>(frameWidth) * frameHeight;
  std::unique_ptr<unsigned char[]> indices(new (std::nothrow) unsigned char[frameCount]);
  if (!indices) return false;
  // This index fills both the screen around the frame and the part of the frame a short stream
  // never reaches. The background index counts only if the file has a global table and the index
  // fits the palette in use.
  const unsigned fill = transparent >= 0
                            ? static_cast<unsigned>(transparent)
                            : (background < palette.size() && (flags & 0x80) ? background : 0);
  std::memset(indices.get(), static_cast<int>(fill), frameCount);
  if (!DecodeLzw(b, pos, minSize, indices.get(), frameCount)) return false;

  // Alpha is added only when a clear pixel will really show: the frame leaves some of the screen
  // uncovered, or one of its indices is the transparent one. Otherwise three channels are enough.
  bool clear = transparent >= 0 &&
               (left > 0 || top > 0 || left + frameWidth < width || top + frameHeight < height);
  for (std::size_t i = 0; i < frameCount && !clear && transparent >= 0; ++i)
    clear = indices[i] == transparent;
  Pixels& pixels = picture.pixels;
  if (!pixels.Allocate(width, height, clear ? 4 : 3)) return false;
  const unsigned channels = pixels.Channels();
  const auto put = [&](unsigned char* p, unsigned index) {
    // The code size may allow larger indices than the table has entries, so those are drawn black
    // instead of reading past the palette.
    const PaletteColour c = index < palette.size() ? palette[index] : PaletteColour{0, 0, 0};
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    if (channels == 4) p[3] = static_cast<int>(index) == transparent ? 0 : 255;
  };
  for (std::uint32_t y = 0; y < height; ++y) {
    unsigned char* row = pixels.Row(y);
    for (std::uint32_t x = 0; x < width; ++x) put(row + x * channels, fill);
  }
  const bool interlaced = (local & 0x40) != 0;
  for (std::uint32_t n = 0; n < frameHeight; ++n) {
    const std::uint32_t y = top + (interlaced ? InterlacedRow(n, frameHeight) : n);
    // Skip the row rather than stop: in an interlaced frame a later row can lie higher up and
    // still be on the screen.
    if (y >= height) continue;
    const unsigned char* s = indices.get() + static_cast<std::size_t>(n) * frameWidth;
    unsigned char* row = pixels.Row(y);
    for (std::uint32_t x = 0; x < frameWidth && left + x < width; ++x)
      put(row + (left + x) * channels, s[x]);
  }
  picture.bpp = bits;
  picture.palette.swap(palette);
  picture.transparentIndex = transparent;
  picture.lossless = true;
  return true;
}

// Writes codes into sub-blocks of at most 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<unsigned char>& file) : m_file(file) {}
  void Put(unsigned code, unsigned width) {
    // Fewer than 8 bits are left over between calls and a code adds at most 12, so 32 bits are
    // ample.
    m_acc |= static_cast<std::uint32_t>(code) << m_bits;
    m_bits += width;
    while (m_bits >= 8) {
      Byte(m_acc & 0xFFu);
      m_acc >>= 8;
      m_bits -= 8;
    }
  }
  void Finish() {
    if (m_bits > 0) Byte(m_acc & 0xFFu);
    // An empty block must not be flushed, because its zero length would read as the end of the
    // data.
    if (m_count > 0) Flush();
    m_file.push_back(0);
  }

 private:
  void Byte(std::uint32_t v) {
    m_block[m_count++] = static_cast<unsigned char>(v);
    if (m_count == 255) Flush();
  }
  void Flush() {
    m_file.push_back(static_cast<unsigned char>(m_count));
    m_file.insert(m_file.end(), m_block, m_block + m_count);
    m_count = 0;
  }
  std::vector<unsigned char>& m_file;
  unsigned char m_block[255] = {};
  unsigned m_count = 0;
  std::uint32_t m_acc = 0;
  unsigned m_bits = 0;
};

// The LZW strings met so far: (prefix code, next index) to code, in an
// open-addressed table emptied at each clear code.
class StringTable {
 public:
  StringTable() : m_keys(kSlots), m_codes(kSlots) {}
  // Codes are left as they are, since a code is read only from a slot whose key is set.
  void Clear() { std::fill(m_keys.begin(), m_keys.end(), 0u); }
  // The slot of a string: its code when `found`, else where it goes.
  std::size_t Find(std::uint32_t key, bool& found) const {
    // The top 13 bits of the 32-bit product choose the slot; collisions move on to the next one,
    // wrapping at the end.
    std::size_t slot = (key * 2654435761u) >> (32 - kBits);
    while (m_keys[slot] != 0 && m_keys[slot] != key + 1) slot = (slot + 1) & (kSlots - 1);
    found = m_keys[slot] != 0;
    return slot;
  }
  unsigned Code(std::size_t slot) const { return m_codes[slot]; }
  // The slot must come from a Find for the same key that found nothing, with no Add or Clear in
  // between.
  void Add(std::size_t slot, std::uint32_t key, unsigned code) {
    // Code 0 followed by index 0 gives key 0, a real string, so keys are stored one higher to keep
    // 0 for empty slots.
    m_keys[slot] = key + 1;
    m_codes[slot] = static_cast<std::uint16_t>(code);
  }

 private:
  static const unsigned kBits = 13;
  // The table holds fewer than 4096 strings, so at least half of the 8192 slots stay empty and the
  // search in Find always ends.
  static const std::size_t kSlots = std::size_t(1) << kBits;
  std::vector<std::uint32_t> m_keys;  // key + 1; 0 for an empty slot
  std::vector<std::uint16_t> m_codes;
};

// The indices must not be empty and must each be below 1 << minSize, or they would collide with
// the clear and end codes.
void EncodeLzw(const std::vector<unsigned char>& indices, unsigned minSize,
               std::vector<unsigned char>& file) {
  CodeWriter writer(file);
  StringTable table;
  const unsigned clear = 1u << minSize, end = clear + 1;
  unsigned width = minSize + 1, next = clear + 2;
  writer.Put(clear, width);
  unsigned current = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const unsigned k = indices[i];
    const std::uint32_t key = static_cast<std::uint32_t>(current) << 8 | k;
    bool found = false;
    const std::size_t slot = table.Find(key, found);
    if (found) {
      current = table.Code(slot);
      continue;
    }
    writer.Put(current, width);
    if (next < kMaxCodes) {
      table.Add(slot, key, next++);
      // The test is "greater than" because the writer's `next` runs one ahead of the reader's: it
      // widens to 10 bits at 513, when the reader has reached 512.
      if (next > (1u << width) && width < 12) ++width;
    } else {
      // The clear code goes out at the old width, which the reader still uses, and only then does
      // the width start again.
      writer.Put(clear, width);
      table.Clear();
      width = minSize + 1;
      next = clear + 2;
    }
    current = k;
  }
  writer.Put(current, width);
  writer.Put(end, width);
  writer.Finish();
}

bool EncodeGif(const EncodeInput& input, std::vector<unsigned char>& file) {
  file.clear();
  const Pixels& pixels = input.pixels;
  if (pixels.Empty()) return false;
  IndexedPicture indexed;
  if (!IndexForSave(input, 256, kKeepClear | kAnyDepth, indexed))
    // More colours than a palette holds: the system's encoder chooses them.
    return EncodeWithSystem(pixels, CXIMAGE_FORMAT_GIF, file);
  // A colour table has a power of two entries: 5 colours give bits = 3, so 8 entries, the last
  // three padded with black.
  unsigned bits = 1;
  while ((1u << bits) < indexed.palette.size()) ++bits;
  const std::uint32_t width = pixels.Width(), height = pixels.Height();
  const char* signature = "GIF89a";
  file.insert(file.end(), signature, signature + 6);
  PutLe16(file, width);
  PutLe16(file, height);
  // The global table flag, the colour resolution and the table size, the last two stored as bits -
  // 1: 256 colours give 0xF7.
  PutByte(file, 0x80 | ((bits - 1) << 4) | (bits - 1));
  PutByte(file, 0);
  PutByte(file, 0);
  for (unsigned i = 0; i < (1u << bits); ++i) {
    const PaletteColour c =
        i < indexed.palette.size() ? indexed.palette[i] : PaletteColour{0, 0, 0};
    PutByte(file, c.r);
    PutByte(file, c.g);
    PutByte(file, c.b);
  }
  if (indexed.transparentIndex >= 0) {
    // One block of four bytes: the transparency flag, no delay, the index. It must precede the
    // image it applies to.
    const unsigned char control[] = {
        0x21, 0xF9, 4, 1, 0, 0, static_cast<unsigned char>(indexed.transparentIndex), 0};
    file.insert(file.end(), control, control + sizeof control);
  }
  PutByte(file, 0x2C);
  PutLe16(file, 0);
  PutLe16(file, 0);
  PutLe16(file, width);
  PutLe16(file, height);
  PutByte(file, 0);
  // GIF's smallest code size is 2, so a two-colour picture still uses clear code 4 and 3-bit
  // codes.
  const unsigned minSize = bits < 2 ? 2 : bits;
  PutByte(file, minSize);
  EncodeLzw(indexed.indices, minSize, file);
  PutByte(file, 0x3B);
  return true;
}

}  // namespace

const FormatCodec kGifCodec = {CXIMAGE_FORMAT_GIF, false, ProbeGif, DecodeGif, nullptr, EncodeGif};

}  // namespace cximage
