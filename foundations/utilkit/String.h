// String: the byte string every interface of the system passes around.
//
// A std::string (bytes in the system's ANSI code page) with a virtual
// destructor and the handful of helpers the settings library and the
// plug-in rely on. Header-only, so that every module carries its own copy
// of the code and only the (shared) C runtime heap is common to them.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "CaseFold.h"

class String : public std::string {
 public:
  String() = default;
  String(const char* text) : std::string(text ? text : "") {}  // NOLINT
  String(const char* text, size_type length)
      : std::string(text ? text : "", text ? length : 0) {}
  String(const std::string& text) : std::string(text) {}  // NOLINT
  String(std::string&& text) : std::string(std::move(text)) {}  // NOLINT
  String(size_type count, char c) : std::string(count, c) {}
  String(const String&) = default;
  String(String&&) = default;
  String& operator=(const String&) = default;
  String& operator=(String&&) = default;
  String& operator=(const char* text) {
    assign(text ? text : "");
    return *this;
  }
  virtual ~String() = default;

  operator const char*() const { return c_str(); }
  operator char*() { return &(*this)[size_type(0)]; }

  // Without these, s[0] would be ambiguous between std::string's subscript
  // and the built-in one reached through the conversion to const char*.
  char& operator[](int index) { return std::string::operator[](size_type(index)); }
  const char& operator[](int index) const {
    return std::string::operator[](size_type(index));
  }
  char& operator[](size_type index) { return std::string::operator[](index); }
  const char& operator[](size_type index) const {
    return std::string::operator[](index);
  }

  // Replaces the contents with the printf-style result; no size limit.
  String& format(const char* fmt, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
  {
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return *this;
  }

  String& vformat(const char* fmt, va_list args) {
    if (!fmt) {
      clear();
      return *this;
    }
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (needed < 0) {
      clear();
    } else if (size_type(needed) < sizeof small) {
      assign(small, size_type(needed));
    } else {
      std::string big(size_type(needed) + 1, '\0');
      std::vsnprintf(&big[0], big.size(), fmt, args);
      big.resize(size_type(needed));
      assign(std::move(big));
    }
    return *this;
  }

  // Splits at the first (split) or last (rsplit) occurrence of c. When c is
  // absent, returns false with left holding the whole text and right empty.
  bool split(char c, String& left, String& right) const {
    return splitAt(find(c), left, right);
  }
  bool rsplit(char c, String& left, String& right) const {
    return splitAt(rfind(c), left, right);
  }

  bool strcmpi(const char* other) const {
    const char* b = other ? other : "";
    size_type n = std::strlen(b);
    if (n != size()) return false;
    for (size_type i = 0; i < n; ++i)
      if (casefold::Lower((*this)[i]) != casefold::Lower(b[i])) return false;
    return true;
  }

  bool endwith(const char* suffix) const {
    const char* s = suffix ? suffix : "";
    size_type n = std::strlen(s);
    return n <= size() && compare(size() - n, n, s) == 0;
  }

  // The leading decimal integer (after blanks and an optional sign), 0 when
  // there is none; saturates at the int range.
  int toi() const {
    const char* p = c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long value = 0;
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    for (; *p >= '0' && *p <= '9'; ++p) {
      value = value * 10 + (*p - '0');
      if (value > limit) {
        value = limit;
        while (p[1] >= '0' && p[1] <= '9') ++p;
      }
    }
    return int(negative ? -value : value);
  }

  String& lower() {
    for (char& c : static_cast<std::string&>(*this)) c = casefold::Lower(c);
    return *this;
  }
  String& upper() {
    for (char& c : static_cast<std::string&>(*this)) c = casefold::Upper(c);
    return *this;
  }

  // Replaces every occurrence of from by to, left to right; the inserted
  // text is never searched again. Returns the number of replacements.
  int replaceall(const char* from, const char* to) {
    return replaceAllImpl(from, to, false);
  }
  int ireplaceall(const char* from, const char* to) {
    return replaceAllImpl(from, to, true);
  }

 private:
  bool splitAt(size_type at, String& left, String& right) const {
    if (at == npos) {
      left = *this;
      right.clear();
      return false;
    }
    // Read before writing: left or right may be *this.
    String head = substr(0, at);
    String tail = substr(at + 1);
    left = std::move(head);
    right = std::move(tail);
    return true;
  }

  size_type findFrom(const char* needle, size_type n, size_type from,
                     bool ignoreCase) const {
    if (!ignoreCase) return find(needle, from, n);
    for (size_type i = from; i + n <= size(); ++i) {
      size_type k = 0;
      while (k < n && casefold::Lower((*this)[i + k]) == casefold::Lower(needle[k])) ++k;
      if (k == n) return i;
    }
    return npos;
  }

  int replaceAllImpl(const char* from, const char* to, bool ignoreCase) {
    if (!from || !*from) return 0;
    const char* with = to ? to : "";
    size_type n = std::strlen(from);
    size_type at = findFrom(from, n, 0, ignoreCase);
    if (at == npos) return 0;
    std::string out;
    out.reserve(size());
    size_type done = 0;
    int count = 0;
    for (; at != npos; at = findFrom(from, n, done, ignoreCase)) {
      out.append(*this, done, at - done);
      out.append(with);
      done = at + n;
      ++count;
    }
    out.append(*this, done, npos);
    assign(std::move(out));
    return count;
  }
};
