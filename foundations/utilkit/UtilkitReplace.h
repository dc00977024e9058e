// Search and replace over a whole text in one pass, in place.
//
// A finder reports, left to right, where the occurrences of a search text
// start (all of the search text's length) and which text replaces each one
// (all replacements of one length). ReplaceMatches then rewrites the text
// in a single sweep: each byte is moved at most once, and no second buffer
// is needed when the replacement is not longer than the search text. The
// text after an occurrence is searched from the end of that occurrence, so
// inserted text is never searched again.
//
// A finder is a class that keeps nothing from one call to the next, with
//   // The first occurrence at or after `from` in data[0, size), or npos;
//   // sets `with` to the replacement of that occurrence.
//   std::size_t Next(const char* data, std::size_t size, std::size_t from,
//                    const char*& with);
// Next reads data only at `from` and after it (the engine rewrites the
// text behind that point) and sees the same bytes in every sweep.
#pragma once

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "CaseFold.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace utilkit {

const std::size_t kNoMatch = std::string::npos;

// Whether n bytes are the same: short texts compared here, without a call.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n > 32) return std::memcmp(a, b, n) == 0;
  for (std::size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// Copies n bytes that do not overlap: short texts here, without a call.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
    return;
  }
  for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
}

// Candidate positions of an occurrence n bytes long: where the text holds
// one of its possible first bytes, and n - 1 bytes further one of its
// possible last bytes. Sixteen positions are tried at a time where the
// processor can (up to four bytes of each kind), one at a time otherwise.
class EdgeBytes {
 public:
  explicit EdgeBytes(std::size_t n) : m_n(n ? n : 1) {}
  void AddFirst(char c) { Add(m_first, m_nFirst, m_bFirst, c); }
  void AddLast(char c) { Add(m_last, m_nLast, m_bLast, c); }

  // The first candidate at or after from, or kNoMatch; a candidate always
  // has room for the whole occurrence before size.
  std::size_t Next(const char* data, std::size_t size, std::size_t from) {
    if (size < m_n || from > size - m_n) return kNoMatch;
    const std::size_t end = size - m_n + 1;  // candidates are in [from, end)
    std::size_t at = from;
#if defined(__SSE2__)
    if (m_nFirst <= 4 && m_nLast <= 4) {
      if (!m_bVectors) MakeVectors();
      const char* last = data + m_n - 1;
      for (; end - at >= 16; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + at));
        const __m128i inFirst = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(a, m_vFirst[0]), _mm_cmpeq_epi8(a, m_vFirst[1])),
            _mm_or_si128(_mm_cmpeq_epi8(a, m_vFirst[2]), _mm_cmpeq_epi8(a, m_vFirst[3])));
        const __m128i inLast = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(b, m_vLast[0]), _mm_cmpeq_epi8(b, m_vLast[1])),
            _mm_or_si128(_mm_cmpeq_epi8(b, m_vLast[2]), _mm_cmpeq_epi8(b, m_vLast[3])));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(inFirst, inLast)));
        if (mask) return at + static_cast<std::size_t>(__builtin_ctz(mask));
      }
    }
#endif
    for (; at < end; ++at)
      if (m_bFirst[static_cast<unsigned char>(data[at])] &&
          m_bLast[static_cast<unsigned char>(data[at + m_n - 1])])
        return at;
    return kNoMatch;
  }

 private:
  static void Add(char* chars, int& count, bool* in, char c) {
    if (in[static_cast<unsigned char>(c)]) return;
    in[static_cast<unsigned char>(c)] = true;
    if (count < 4) chars[count] = c;
    ++count;
  }
#if defined(__SSE2__)
  void MakeVectors() {
    // Unused lanes repeat the first byte: the same test again.
    for (int i = 0; i < 4; ++i) {
      m_vFirst[i] = _mm_set1_epi8(m_first[i < m_nFirst ? i : 0]);
      m_vLast[i] = _mm_set1_epi8(m_last[i < m_nLast ? i : 0]);
    }
    m_bVectors = true;
  }
  __m128i m_vFirst[4], m_vLast[4];
  bool m_bVectors = false;
#endif
  std::size_t m_n;
  char m_first[4] = {0, 0, 0, 0}, m_last[4] = {0, 0, 0, 0};
  int m_nFirst = 0, m_nLast = 0;
  bool m_bFirst[256] = {}, m_bLast[256] = {};
};

// Occurrences of one search text, with exact case or ignoring letter case
// (Western code page), each replaced by one text.
class PlainFinder {
 public:
  // `find` must not be empty; both texts must outlive the finder.
  PlainFinder(const std::string& find, const std::string& with, bool bIgnoreCase)
      : m_find(find), m_with(with), m_bIgnoreCase(bIgnoreCase), m_edges(find.size()) {
    const char first = find[0], last = find[find.size() - 1];
    m_edges.AddFirst(first);
    m_edges.AddLast(last);
    if (bIgnoreCase) {
      // Every byte with the same small form.
      for (int c = 0; c < 256; ++c) {
        if (casefold::Lower(char(c)) == casefold::Lower(first)) m_edges.AddFirst(char(c));
        if (casefold::Lower(char(c)) == casefold::Lower(last)) m_edges.AddLast(char(c));
      }
    }
  }
  std::size_t Next(const char* data, std::size_t size, std::size_t from, const char*& with) {
    for (std::size_t at = m_edges.Next(data, size, from); at != kNoMatch;
         at = m_edges.Next(data, size, at + 1)) {
      if (Matches(data + at)) {
        with = m_with.data();
        return at;
      }
    }
    return kNoMatch;
  }

 private:
  bool Matches(const char* p) const {
    const std::size_t n = m_find.size();
    if (!m_bIgnoreCase) return SameBytes(p, m_find.data(), n);
    for (std::size_t k = 0; k < n; ++k)
      if (casefold::Lower(p[k]) != casefold::Lower(m_find[k])) return false;
    return true;
  }

  const std::string& m_find;
  const std::string& m_with;
  bool m_bIgnoreCase;
  EdgeBytes m_edges;
};

// Occurrences of one search text in a UTF-8 text, matched ignoring letter
// case on whole characters (casefold::FoldCodePoint), each replaced by one
// text. A change of case keeps a character's length, so every occurrence
// has the search text's length in bytes; a byte that is no part of a
// character matches only itself.
class Utf8FoldFinder {
 public:
  // `find` must not be empty; `with` must outlive the finder.
  Utf8FoldFinder(const std::string& find, const std::string& with)
      : m_folded(find), m_with(with), m_edges(find.size()) {
    casefold::Utf8Fold(m_folded);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(find.data());
    unsigned first = 0, last = 0;
    platform::DecodeUtf8(p, find.size(), first);
    // The last character starts at the last byte that is no continuation.
    std::size_t at = find.size() - 1;
    while (at > 0 && (p[at] & 0xC0) == 0x80) --at;
    if (platform::DecodeUtf8(p + at, find.size() - at, last) != find.size() - at) {
      at = find.size() - 1;
      last = platform::kRawByteBase + p[at];
    }
    AddForms(first, true);
    AddForms(last, false);
  }
  std::size_t Next(const char* data, std::size_t size, std::size_t from, const char*& with) {
    for (std::size_t at = m_edges.Next(data, size, from); at != kNoMatch;
         at = m_edges.Next(data, size, at + 1)) {
      if (Matches(reinterpret_cast<const unsigned char*>(data + at))) {
        with = m_with.data();
        return at;
      }
    }
    return kNoMatch;
  }

 private:
  // The first (or last) bytes of every character folding as cp does.
  void AddForms(unsigned cp, bool bFirst) {
    auto add = [&](unsigned form) {
      std::string bytes;
      platform::AppendUtf8(bytes, form);
      if (bFirst)
        m_edges.AddFirst(bytes.front());
      else
        m_edges.AddLast(bytes.back());
    };
    add(cp);
    if (cp >= platform::kRawByteBase) return;
    const unsigned folded = casefold::FoldCodePoint(cp);
    std::string own;
    platform::AppendUtf8(own, cp);
    auto addIfSame = [&](unsigned form) {
      if (casefold::FoldCodePoint(form) != folded) return;
      std::string bytes;
      platform::AppendUtf8(bytes, form);
      if (bytes.size() == own.size()) add(form);
    };
    addIfSame(folded);
    for (const casefold::CasePair& pair : casefold::kToLower) {
      addIfSame(pair.from);
      addIfSame(pair.to);
    }
    for (const casefold::CasePair& pair : casefold::kToUpper) {
      addIfSame(pair.from);
      addIfSame(pair.to);
    }
    if (cp < 0x80) {
      addIfSame(casefold::LowerCodePoint(cp));
      addIfSame(casefold::UpperCodePoint(cp));
    }
  }

  bool Matches(const unsigned char* p) const {
    const std::size_t n = m_folded.size();
    const unsigned char* f = reinterpret_cast<const unsigned char*>(m_folded.data());
    std::string form;
    for (std::size_t k = 0; k < n;) {
      if (p[k] < 0x80) {
        if (casefold::LowerCodePoint(p[k]) != f[k]) return false;
        ++k;
        continue;
      }
      unsigned cp = 0;
      const std::size_t len = platform::DecodeUtf8(p + k, n - k, cp);
      if (cp >= platform::kRawByteBase) {
        if (p[k] != f[k]) return false;
        ++k;
        continue;
      }
      form.clear();
      platform::AppendUtf8(form, casefold::FoldCodePoint(cp));
      if (form.size() != len) form.assign(reinterpret_cast<const char*>(p + k), len);
      if (std::memcmp(form.data(), f + k, len) != 0) return false;
      k += len;
    }
    return true;
  }

  std::string m_folded;
  const std::string& m_with;
  EdgeBytes m_edges;
};

// Replaces every occurrence the finder reports (each `n` bytes long, with a
// replacement of `m` bytes), left to right, in one sweep (two when the text
// grows: the first counts). Returns the number of replacements, or -1,
// with the text unchanged, when memory cannot hold the result.
template <typename Finder>
long long ReplaceMatches(std::string& text, std::size_t n, std::size_t m, Finder& finder) {
  if (n == 0 || text.size() < n) return 0;
  const std::size_t size = text.size();
  const char* with = nullptr;
  long long count = 0;
  if (m <= n) {
    // Shrinking or same length: the write point never passes the read
    // point, so the text is rewritten where it is.
    char* p = &text[0];
    std::size_t in = 0, out = 0;
    for (std::size_t at = finder.Next(p, size, 0, with); at != kNoMatch;
         at = finder.Next(p, size, in, with)) {
      if (out != in) std::memmove(p + out, p + in, at - in);
      out += at - in;
      CopyBytes(p + out, with, m);
      out += m;
      in = at + n;
      ++count;
    }
    if (count == 0) return 0;
    if (out != in) {
      std::memmove(p + out, p + in, size - in);
      text.resize(out + (size - in));
    }
    return count;
  }

  // Growing: count first, make room at the end, move the text to the end
  // of the room and rebuild it from the front. The write point then never
  // passes the read point either.
  for (std::size_t at = finder.Next(text.data(), size, 0, with); at != kNoMatch;
       at = finder.Next(text.data(), size, at + n, with))
    ++count;
  if (count == 0) return 0;
  const std::size_t grow = m - n;
  const std::size_t hits = static_cast<std::size_t>(count);
  if (hits > (text.max_size() - size) / grow) return -1;
  const std::size_t extra = hits * grow;
  try {
    text.resize(size + extra);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  char* p = &text[0];
  std::memmove(p + extra, p, size);
  const char* source = p + extra;
  std::size_t in = 0, out = 0;
  for (std::size_t at = finder.Next(source, size, 0, with); at != kNoMatch;
       at = finder.Next(source, size, in, with)) {
    std::memmove(p + out, source + in, at - in);
    out += at - in;
    CopyBytes(p + out, with, m);
    out += m;
    in = at + n;
  }
  // The rest is where it belongs already: out == extra + in.
  return count;
}

// The same replacement over a text that comes piece by piece and goes out
// piece by piece, so that neither is ever held whole: two buffers of about
// `chunk` bytes. read(buffer, capacity) gives the number of bytes read, 0
// at the end, -1 on failure; write(data, size) is false on failure. The
// output is byte for byte what ReplaceMatches gives on the whole text:
// the last n - 1 bytes of a piece, where an occurrence may begin that the
// next piece ends, wait for that piece. Returns the number of
// replacements, or one of the failures below.
const long long kReadFailed = -1, kWriteFailed = -2, kNoMemory = -3;

template <typename Finder, typename Reader, typename Writer>
long long ReplaceStreamed(std::size_t n, std::size_t m, Finder& finder, Reader read, Writer write,
                          std::size_t chunk = std::size_t(1) << 20) {
  if (chunk == 0) chunk = 1;
  // The input holds a piece and what waits from the one before; the
  // output is written whenever it holds a piece.
  const std::size_t wait = n ? n - 1 : 0;
  const std::size_t capacity = chunk + wait;
  char* in = new (std::nothrow) char[capacity];
  char* out = new (std::nothrow) char[chunk];
  struct Buffers {
    char *a, *b;
    ~Buffers() {
      delete[] a;
      delete[] b;
    }
  } owned{in, out};
  if (!in || !out) return kNoMemory;
  std::size_t used = 0;
  auto emit = [&](const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t take = size < chunk - used ? size : chunk - used;
      CopyBytes(out + used, data, take);
      used += take;
      data += take;
      size -= take;
      if (used == chunk) {
        if (!write(static_cast<const char*>(out), used)) return false;
        used = 0;
      }
    }
    return true;
  };
  long long count = 0;
  std::size_t have = 0;
  bool bEnd = false;
  while (!bEnd) {
    while (have < capacity) {
      const long long got = read(in + have, capacity - have);
      if (got < 0) return kReadFailed;
      if (got == 0) {
        bEnd = true;
        break;
      }
      have += static_cast<std::size_t>(got);
    }
    std::size_t from = 0;
    const char* with = nullptr;
    if (n > 0) {
      for (std::size_t at = finder.Next(in, have, 0, with); at != kNoMatch;
           at = finder.Next(in, have, from, with)) {
        if (!emit(in + from, at - from) || !emit(with, m)) return kWriteFailed;
        from = at + n;
        ++count;
      }
    }
    // What may begin an occurrence that the next piece ends waits for it.
    std::size_t keep = have;
    if (!bEnd) {
      keep = have >= wait ? have - wait : 0;
      if (keep < from) keep = from;
    }
    if (!emit(in + from, keep - from)) return kWriteFailed;
    std::memmove(in, in + keep, have - keep);
    have -= keep;
  }
  if (used > 0 && !write(static_cast<const char*>(out), used)) return kWriteFailed;
  return count;
}

}  // namespace utilkit
