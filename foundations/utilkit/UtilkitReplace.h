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
// A finder is a class with
//   void Reset();  // before each sweep of the text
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

namespace utilkit {

const std::size_t kNoMatch = std::string::npos;

// Candidate positions of an occurrence: where the text holds one of its
// possible first bytes, found with memchr (with more than two, every
// position is a candidate).
class FirstBytes {
 public:
  FirstBytes() = default;
  void Add(char c) {
    for (int i = 0; i < m_iCount; ++i)
      if (m_chars[i] == c) return;
    if (m_iCount < 2)
      m_chars[m_iCount++] = c;
    else
      m_bEvery = true;
  }
  void Reset() {
    m_next[0] = m_next[1] = kNoMatch;
    m_bKnown[0] = m_bKnown[1] = false;
  }
  // The first position at or after from holding one of the bytes.
  std::size_t Next(const char* data, std::size_t size, std::size_t from) {
    if (m_bEvery) return from < size ? from : kNoMatch;
    std::size_t best = kNoMatch;
    for (int i = 0; i < m_iCount; ++i) {
      if (!m_bKnown[i] || (m_next[i] != kNoMatch && m_next[i] < from)) {
        const void* hit = from < size ? std::memchr(data + from, m_chars[i], size - from) : nullptr;
        m_next[i] = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : kNoMatch;
        m_bKnown[i] = true;
      }
      if (m_next[i] < best) best = m_next[i];
    }
    return best;
  }

 private:
  char m_chars[2] = {0, 0};
  int m_iCount = 0;
  bool m_bEvery = false;
  std::size_t m_next[2] = {kNoMatch, kNoMatch};
  bool m_bKnown[2] = {false, false};
};

// Occurrences of one search text, with exact case or ignoring letter case
// (Western code page), each replaced by one text.
class PlainFinder {
 public:
  // `find` must not be empty; both texts must outlive the finder.
  PlainFinder(const std::string& find, const std::string& with, bool bIgnoreCase)
      : m_find(find), m_with(with), m_bIgnoreCase(bIgnoreCase) {
    const char first = find[0];
    m_first.Add(first);
    if (bIgnoreCase) {
      // Every byte with the same small form as the first one.
      for (int c = 0; c < 256; ++c)
        if (casefold::Lower(char(c)) == casefold::Lower(first)) m_first.Add(char(c));
    }
  }
  void Reset() { m_first.Reset(); }
  std::size_t Next(const char* data, std::size_t size, std::size_t from, const char*& with) {
    const std::size_t n = m_find.size();
    for (std::size_t at = m_first.Next(data, size, from); at != kNoMatch && n <= size - at;
         at = m_first.Next(data, size, at + 1)) {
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
    if (!m_bIgnoreCase) return std::memcmp(p, m_find.data(), n) == 0;
    for (std::size_t k = 0; k < n; ++k)
      if (casefold::Lower(p[k]) != casefold::Lower(m_find[k])) return false;
    return true;
  }

  const std::string& m_find;
  const std::string& m_with;
  bool m_bIgnoreCase;
  FirstBytes m_first;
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
    finder.Reset();
    for (std::size_t at = finder.Next(p, size, 0, with); at != kNoMatch;
         at = finder.Next(p, size, in, with)) {
      if (out != in) std::memmove(p + out, p + in, at - in);
      out += at - in;
      std::memcpy(p + out, with, m);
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
  finder.Reset();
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
  finder.Reset();
  for (std::size_t at = finder.Next(source, size, 0, with); at != kNoMatch;
       at = finder.Next(source, size, in, with)) {
    std::memmove(p + out, source + in, at - in);
    out += at - in;
    std::memcpy(p + out, with, m);
    out += m;
    in = at + n;
  }
  // The rest is where it belongs already: out == extra + in.
  return count;
}

}  // namespace utilkit
