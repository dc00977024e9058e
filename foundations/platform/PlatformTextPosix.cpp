// The code page outside Windows: the Western one, 1252, as the system's
// conversions map it (its five unassigned bytes to the control characters
// of the same numbers).
#include "PlatformText.h"

namespace platform {

std::string CodePageToUtf8(const std::string& text) {
  if (IsAscii(text)) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char c : text) AppendUtf8(out, Cp1252Char(static_cast<unsigned char>(c)));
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
    const int b = cp >= kRawByteBase ? -1 : Cp1252Byte(cp);
    if (b < 0) bWhole = false;
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return bWhole;
}

}  // namespace platform
