// Texts between the system's ANSI code page, UTF-8 and UTF-16, and the
// encoding of a text file's contents.
//
// Inside the plug-in names are UTF-8; what the user types in the dialogs,
// the settings and language files and the settings library's char*
// interface are in the code page (the Western one, 1252, where the system
// gives none: outside Windows).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// What stands for a byte that is no part of a UTF-8 sequence: one value
// per byte, above every character, so that it equals only itself.
const unsigned kRawByteBase = 0x110000u;

// The character at p (size bytes left, at least 1): its length in bytes and
// its code point. A byte that does not start a whole, shortest, valid
// sequence (no surrogates, nothing above U+10FFFF) is one byte long and
// reads as kRawByteBase + the byte.
inline std::size_t DecodeUtf8(const unsigned char* p, std::size_t size, unsigned& cp) {
  const unsigned c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n = 0;
  unsigned min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
    min = 0x10000;
  }
  if (n == 0 || n > size) {
    cp = kRawByteBase + c;
    return 1;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) {
      cp = kRawByteBase + c;
      return 1;
    }
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = kRawByteBase + c;
    return 1;
  }
  return n;
}

// Appends the UTF-8 form of a code point (a raw byte, kRawByteBase + b, as
// that byte).
inline void AppendUtf8(std::string& out, unsigned cp) {
  if (cp >= kRawByteBase) {
    out += static_cast<char>(cp - kRawByteBase);
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code page 1252, the Western one, as the system maps it (its five
// unassigned bytes to the control characters of the same numbers): the
// character of a byte, and the byte of a character (-1 when it has none).
unsigned Cp1252Char(unsigned char byte);
int Cp1252Byte(unsigned cp);

// Whether the text is all ASCII: then it reads the same in the code page
// and in UTF-8.
bool IsAscii(const std::string& text);

// The UTF-8 form of a text in the code page. Every code-page text has one.
std::string CodePageToUtf8(const std::string& text);

// The code-page form of a UTF-8 text; false when a character has none (or
// the text is not UTF-8), out then holding "?" in its place.
bool Utf8ToCodePage(const std::string& text, std::string& out);
// The same for a text that goes on either way (for older programs): "?" for
// every character the code page lacks.
std::string Utf8ToCodePage(const std::string& text);

// A text from a caller that may give either form (a program linking the
// settings library passes the code page, the plug-in UTF-8), as UTF-8:
// ASCII and valid UTF-8 stay as they are, anything else is read in the code
// page, the rule editors follow for a file without a byte order mark.
std::string Utf8FromCaller(const std::string& text);

// UTF-16 code units (two bytes each, little or big end first) to UTF-8;
// false when the bytes are no valid UTF-16 (an odd count, a lone
// surrogate).
bool Utf16ToUtf8(const char* lpData, std::size_t size, bool bBigEndian, std::string& out);
// A UTF-8 text to UTF-16 bytes; false when it is no valid UTF-8.
bool Utf8ToUtf16(const std::string& text, bool bBigEndian, std::string& out);

// The encoding of a text file's contents, found as editors find it.
enum class TextEncoding {
  CodePage,  // none of the others, or bytes not valid in the one announced
  Utf8,      // no byte order mark; valid UTF-8 with a multi-byte character
  Utf8Bom,   // valid UTF-8 after its byte order mark
  Utf16Le,   // UTF-16 after its byte order mark FF FE
  Utf16Be,   // UTF-16 after its byte order mark FE FF
};

// The length of the byte order mark of that encoding (0 for none).
std::size_t ByteOrderMarkSize(TextEncoding encoding);

// The encoding of a text given piece by piece, from its first byte on:
// the byte order mark, then whether the bytes after it are valid in it.
// Done() says when more bytes cannot change the result (an invalid byte
// has been met), so that a reader may stop early.
class TextEncodingScan {
 public:
  void Feed(const char* lpData, std::size_t size);
  bool Done() const { return m_bInvalid; }
  // What the byte order mark announces (CodePage for none, Utf8Bom,
  // Utf16Le, Utf16Be), known after three bytes.
  TextEncoding Announced() const { return m_announced; }
  // After the last piece.
  TextEncoding Result() const;

 private:
  void FeedUtf8(const unsigned char* p, std::size_t size);
  void FeedUtf16(const unsigned char* p, std::size_t size);

  unsigned char m_head[3] = {0, 0, 0};
  std::size_t m_nHead = 0;  // bytes of the head seen (up to 3)
  bool m_bHeadKnown = false;
  TextEncoding m_announced = TextEncoding::CodePage;
  // A sequence cut by the end of a piece waits for the next one.
  unsigned char m_pending[4] = {0, 0, 0, 0};
  std::size_t m_nPending = 0;
  bool m_bInvalid = false;
  bool m_bMultiByte = false;
  bool m_bHighSurrogate = false;  // UTF-16: a high surrogate waits for its pair
};

// The whole text's encoding.
TextEncoding DetectTextEncoding(const char* lpData, std::size_t size);

}  // namespace platform
