// The code page on Windows: the system's ANSI code page, through its own
// conversions.
#include <windows.h>

#include "PlatformText.h"

namespace platform {

namespace {

// The UTF-16 form of a text in a code page; false when it has none.
bool ToWide(UINT codePage, DWORD flags, const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > 0x7FFFFFFF) return false;
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(codePage, flags, text.data(), size, &wide[0], n) == n;
}

}  // namespace

std::string CodePageToUtf8(const std::string& text) {
  if (IsAscii(text)) return text;
  std::wstring wide;
  if (!ToWide(CP_ACP, 0, text, wide)) return text;
  std::string out;
  Utf16ToUtf8(reinterpret_cast<const char*>(wide.data()), wide.size() * 2, false, out);
  return out;
}

bool Utf8ToCodePage(const std::string& text, std::string& out) {
  if (IsAscii(text)) {
    out = text;
    return true;
  }
  out.clear();
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, wide)) {
    // Not UTF-8: each byte outside ASCII stands for a character it lacks.
    for (char c : text) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return false;
  }
  const int size = static_cast<int>(wide.size());
  BOOL bDefaultUsed = FALSE;
  // No "best fit": a character the code page lacks is no look-alike of it.
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                    nullptr, &bDefaultUsed);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  bDefaultUsed = FALSE;
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, &out[0], n, nullptr,
                          &bDefaultUsed) != n)
    return false;
  return !bDefaultUsed;
}

}  // namespace platform
