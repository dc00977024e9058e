// The code page outside Windows: the Western one, 1252, as the system's
// conversions map it (its five unassigned bytes to the control characters
// of the same numbers).
#include "PlatformText.h"

namespace platform {

namespace {

// The characters of the bytes 0x80-0x9F; the others are their own.
const unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned CharOfByte(unsigned char c) { return c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : c; }

// The byte of a character, or -1 when the code page has none.
int ByteOfChar(unsigned cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kCp1252High[k] == cp) return 0x80 + k;
  return -1;
}

}  // namespace

std::string CodePageToUtf8(const std::string& text) {
  if (IsAscii(text)) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) AppendUtf8(out, CharOfByte(static_cast<unsigned char>(c)));
  return out;
}

bool Utf8ToCodePage(const std::string& text, std::string& out) {
  if (IsAscii(text)) {
    out = text;
    return true;
  }
  out.clear();
  bool bWhole = true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    unsigned cp = 0;
    i += DecodeUtf8(p + i, text.size() - i, cp);
    const int b = cp >= kRawByteBase ? -1 : ByteOfChar(cp);
    if (b < 0) bWhole = false;
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return bWhole;
}

}  // namespace platform
