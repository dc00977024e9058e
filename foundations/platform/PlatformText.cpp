// The conversions and the encoding scan that need no system: UTF-8 and
// UTF-16 are the same everywhere.
#include "PlatformText.h"

#include <cstdint>
#include <cstring>

#include "PlatformFiles.h"

namespace platform {

namespace {

// How many bytes a sequence starting with this byte has; 0 when the byte
// cannot start one.
std::size_t SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so they count as
  // no start, like the continuation bytes 80-BF.
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Whether the eight bytes at p are all ASCII.
bool EightAscii(const unsigned char* p) {
  std::uint64_t word;
  // Copied rather than read through a cast pointer, as p may have any alignment.
  std::memcpy(&word, p, sizeof word);
  // The mask holds the top bit of every byte, so the machine's byte order does not matter.
  return (word & 0x8080808080808080ull) == 0;
}

unsigned Unit(const unsigned char* p, bool bBigEndian) {
  return bBigEndian ? (unsigned(p[0]) << 8) | p[1] : (unsigned(p[1]) << 8) | p[0];
}

// The unit must fit 16 bits: a character above U+FFFF has to be split into surrogates by the
// caller.
void AppendUnit(std::string& out, unsigned unit, bool bBigEndian) {
  const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  out += bBigEndian ? high : low;
  out += bBigEndian ? low : high;
}

}  // namespace

namespace {

// The characters of the bytes 0x80-0x9F of code page 1252; the others are
// their own.
const unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

unsigned Cp1252Char(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}

// The range 0x80-0x9F goes through the table in reverse: 0x20AC gives 0x80 and 0x81 gives itself,
// but 0x80 is not in the table and gives -1.
int Cp1252Byte(unsigned cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kCp1252High[k] == cp) return 0x80 + k;
  return -1;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// After a failure out keeps what was converted up to the bad unit, so it is of use only when the
// result is true.
bool Utf16ToUtf8(const char* lpData, std::size_t size, bool bBigEndian, std::string& out) {
  out.clear();
  if (size % 2) return false;
  out.reserve(size / 2);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(lpData);
  for (std::size_t i = 0; i < size; i += 2) {
    unsigned cp = Unit(p + i, bBigEndian);
    // A low surrogate met here is a lone one, since that of a pair is consumed together with its
    // high one below.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 4 > size) return false;
      const unsigned low = Unit(p + i + 2, bBigEndian);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

bool Utf8ToUtf16(const std::string& text, bool bBigEndian, std::string& out) {
  out.clear();
  // Enough for any text: one to three UTF-8 bytes become one unit of two bytes, four become two
  // units.
  out.reserve(text.size() * 2);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    unsigned cp = 0;
    i += DecodeUtf8(p + i, text.size() - i, cp);
    if (cp >= kRawByteBase) return false;
    if (cp >= 0x10000) {
      // The reverse of the pairing above: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
      // and lower bits 0x200 give DE00.
      AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), bBigEndian);
      AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), bBigEndian);
    } else {
      AppendUnit(out, cp, bBigEndian);
    }
  }
  return true;
}

std::size_t ByteOrderMarkSize(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      return 3;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
      return 2;
    case TextEncoding::CodePage:
    case TextEncoding::Utf8:
      break;
  }
  return 0;
}

void TextEncodingScan::Feed(const char* lpData, std::size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(lpData);
  // The first bytes decide the byte order mark; those that are none are
  // text.
  while (!m_bHeadKnown && size > 0) {
    // The head cannot overflow: the third byte either completes EF BB BF or settles that there is
    // no mark.
    m_head[m_nHead++] = *p++;
    --size;
    const unsigned char* h = m_head;
    if (m_nHead == 2 && h[0] == 0xFF && h[1] == 0xFE) {
      m_announced = TextEncoding::Utf16Le;
    } else if (m_nHead == 2 && h[0] == 0xFE && h[1] == 0xFF) {
      m_announced = TextEncoding::Utf16Be;
    } else if (m_nHead == 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF) {
      m_announced = TextEncoding::Utf8Bom;
    } else {
      // Still the start of a mark?
      const bool bMayBeMark = (m_nHead == 1 && (h[0] == 0xEF || h[0] == 0xFF || h[0] == 0xFE)) ||
                              (m_nHead == 2 && h[0] == 0xEF && h[1] == 0xBB);
      if (bMayBeMark) continue;
      m_bHeadKnown = true;
      // The held bytes are replayed as text and may themselves end in a cut sequence: for EF BC 81
      // the first two go pending here, and 81 completes them from the rest of the piece below.
      FeedUtf8(m_head, m_nHead);
      break;
    }
    m_bHeadKnown = true;
  }
  if (m_bInvalid || size == 0) return;
  if (m_announced == TextEncoding::Utf16Le || m_announced == TextEncoding::Utf16Be)
    FeedUtf16(p, size);
  else
    FeedUtf8(p, size);
}

void TextEncodingScan::FeedUtf8(const unsigned char* p, std::size_t size) {
  std::size_t i = 0;
  unsigned cp = 0;
  if (m_nPending > 0) {
    // The rest of a sequence the last piece cut.
    const std::size_t need = SequenceLength(m_pending[0]);
    while (m_nPending < need && i < size) m_pending[m_nPending++] = p[i++];
    // A very small piece may still leave the sequence unfinished; it then waits for another one.
    if (m_nPending < need) return;
    // A pending sequence needs at least two bytes, and the decoder returns 1 for a bad one, so a
    // different length means invalid.
    if (DecodeUtf8(m_pending, m_nPending, cp) != need) {
      m_bInvalid = true;
      return;
    }
    m_bMultiByte = true;
    m_nPending = 0;
  }
  while (i < size) {
    // A shortcut for long ASCII runs; a block with any other byte is taken step by step below.
    if (i + 8 <= size && EightAscii(p + i)) {
      i += 8;
      continue;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t need = SequenceLength(p[i]);
    if (need == 0) {
      m_bInvalid = true;
      return;
    }
    if (i + need > size) {
      // Cut by the end of the piece: its start must be right already.
      for (std::size_t k = i + 1; k < size; ++k)
        if ((p[k] & 0xC0) != 0x80) {
          m_bInvalid = true;
          return;
        }
      // At most three bytes, as the sequence lacks at least one of its four, so they fit
      // m_pending.
      m_nPending = size - i;
      std::memcpy(m_pending, p + i, m_nPending);
      return;
    }
    // Also catches what the first byte cannot show, such as the overlong E0 80 80 or the surrogate
    // ED A0 80.
    if (DecodeUtf8(p + i, size - i, cp) != need) {
      m_bInvalid = true;
      return;
    }
    m_bMultiByte = true;
    i += need;
  }
}

void TextEncodingScan::FeedUtf16(const unsigned char* p, std::size_t size) {
  const bool bBigEndian = m_announced == TextEncoding::Utf16Be;
  std::size_t i = 0;
  auto take = [this, bBigEndian](const unsigned char* unit) {
    const unsigned u = Unit(unit, bBigEndian);
    const bool bHigh = u >= 0xD800 && u <= 0xDBFF, bLow = u >= 0xDC00 && u <= 0xDFFF;
    // A low surrogate must come exactly when a high one waits: this refuses both a lone low one
    // and a high one followed by anything else.
    if (bLow != m_bHighSurrogate) {
      m_bInvalid = true;
      return;
    }
    m_bHighSurrogate = bHigh;
  };
  // A piece of odd length split a unit: its first byte was kept, and this piece brings the second.
  if (m_nPending == 1 && size > 0) {
    m_pending[1] = p[i++];
    m_nPending = 0;
    take(m_pending);
  }
  for (; !m_bInvalid && i + 2 <= size; i += 2) take(p + i);
  if (!m_bInvalid && i < size) {
    m_pending[0] = p[i];
    m_nPending = 1;
  }
}

TextEncoding TextEncodingScan::Result() const {
  // Works on a copy, so the scan itself stays unchanged and could still be fed.
  TextEncodingScan scan = *this;
  if (!scan.m_bHeadKnown) {
    // A text shorter than a mark: its bytes are text.
    scan.m_bHeadKnown = true;
    scan.FeedUtf8(scan.m_head, scan.m_nHead);
  }
  // A cut sequence, an odd byte or a high surrogate still waiting at the end makes the text
  // invalid too.
  const bool bValid = !scan.m_bInvalid && scan.m_nPending == 0 && !scan.m_bHighSurrogate;
  switch (scan.m_announced) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf8Bom:
      return bValid ? scan.m_announced : TextEncoding::CodePage;
    case TextEncoding::CodePage:
    case TextEncoding::Utf8:
      break;
  }
  // Pure ASCII reports CodePage, since no multi-byte character was seen and it reads the same
  // either way.
  return bValid && scan.m_bMultiByte ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

TextEncoding DetectTextEncoding(const char* lpData, std::size_t size) {
  TextEncodingScan scan;
  scan.Feed(lpData, size);
  return scan.Result();
}

std::string Utf8ToCodePage(const std::string& text) {
  std::string out;
  Utf8ToCodePage(text, out);
  return out;
}

std::string Utf8FromCaller(const std::string& text) {
  // Code-page text whose bytes happen to form valid UTF-8 is kept as UTF-8: C3 A9 stays one
  // character, not two.
  return IsStrictUtf8(text.data(), text.size()) ? text : CodePageToUtf8(text);
}

}  // namespace platform
