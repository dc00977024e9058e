// Letter case in the Western (1252) ANSI code page: ASCII letters, the
// accented capitals 0xC0-0xDE and their small forms 0xE0-0xFE, and the
// three pairs of the 0x80 row (S and Z caron, OE) plus Y diaeresis.
#pragma once

namespace casefold {

inline char Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return char(u + 32);
  if (u < 0x80) return c;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return char(u + 32);
  if (u == 0x8A || u == 0x8C || u == 0x8E) return char(u + 16);
  if (u == 0x9F) return char(0xFF);
  return c;
}

inline char Upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return char(u - 32);
  if (u < 0x80) return c;
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char(u - 32);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return char(u - 16);
  if (u == 0xFF) return char(0x9F);
  return c;
}

}  // namespace casefold
