// String: the byte string every interface of the system passes around.
//
// (Not named String.h: on a case-insensitive file system that name would
// stand in for the C library's <string.h> wherever this folder is searched.)
//
// A std::string (bytes in the system's ANSI code page) with a virtual
// destructor and the handful of helpers the settings library and the
// plug-in rely on. Header-only, so that every module carries its own copy
// of the code and only the (shared) C runtime heap is common to them.
//
// Never pass a String itself to a printf-style function: pass c_str() or
// (const char*)s.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "CaseFold.h"
#include "UtilkitReplace.h"

// printf-style checking for our own variadic helpers; mingw checks the
// flavour of printf the C++ runtime actually uses.
#ifndef UTILKIT_PRINTF
#if defined(__MINGW32__) && defined(__MINGW_PRINTF_FORMAT)
#define UTILKIT_PRINTF(fmtIndex, firstArg) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, fmtIndex, firstArg)))
#elif defined(__GNUC__)
#define UTILKIT_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define UTILKIT_PRINTF(fmtIndex, firstArg)
#endif
#endif

namespace utilkit {

// vsnprintf into a std::string, any length; false (and out empty) when the
// format is null or the C runtime refuses it.
inline bool FormatV(std::string& out, const char* fmt, va_list args) {
  out.clear();
  if (!fmt) return false;
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (needed < 0) return false;
  if (static_cast<std::size_t>(needed) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(needed));
    return true;
  }
  // A separate buffer: the arguments may point into the caller's string.
  std::string big(static_cast<std::size_t>(needed) + 1, '\0');
  va_copy(copy, args);
  int written = std::vsnprintf(&big[0], big.size(), fmt, copy);
  va_end(copy);
  if (written < 0) return false;
  big.resize(static_cast<std::size_t>(written) < big.size() ? static_cast<std::size_t>(written)
                                                            : big.size() - 1);
  out = std::move(big);
  return true;
}

}  // namespace utilkit

class String : public std::string {
 public:
  String() = default;
  String(const char* text) : std::string(text ? text : "") {}  // NOLINT
  String(const char* text, size_type length) : std::string(text ? text : "", text ? length : 0) {}
  String(const std::string& text) : std::string(text) {}        // NOLINT
  String(std::string&& text) : std::string(std::move(text)) {}  // NOLINT
  String(size_type count, char c) : std::string(count, c) {}
  String(const String&) = default;
  String(String&&) = default;
  virtual ~String() = default;

  // std::string's assignments (char, std::string, initializer lists...),
  // then our own, which take precedence for the same argument types.
  using std::string::operator=;
  String& operator=(const String&) = default;
  String& operator=(String&&) = default;
  String& operator=(const char* text) {
    assign(text ? text : "");
    return *this;
  }

  operator const char*() const { return c_str(); }
  operator char*() { return data(); }

  // Without these, s[i] would be ambiguous between std::string's subscript
  // and the built-in one reached through the conversions to a pointer.
  // A template takes every integer type exactly.
  template <typename Index, typename = std::enable_if_t<std::is_integral<Index>::value ||
                                                        std::is_enum<Index>::value>>
  char& operator[](Index index) {
    return std::string::operator[](static_cast<size_type>(index));
  }
  template <typename Index, typename = std::enable_if_t<std::is_integral<Index>::value ||
                                                        std::is_enum<Index>::value>>
  const char& operator[](Index index) const {
    return std::string::operator[](static_cast<size_type>(index));
  }

  // Replaces the contents with the printf-style result; no size limit. A
  // null format or one the C runtime refuses gives the empty text.
  String& format(const char* fmt, ...) UTILKIT_PRINTF(2, 3) {
    va_list args;
    va_start(args, fmt);
    vformat(fmt, args);
    va_end(args);
    return *this;
  }

  String& vformat(const char* fmt, va_list args) {
    std::string out;
    utilkit::FormatV(out, fmt, args);
    assign(std::move(out));
    return *this;
  }

  // Splits at the first (split) or last (rsplit) occurrence of c: left gets
  // the text before it, right the text after it. When c is absent, returns
  // false with left holding the whole text and right empty. left or right
  // may be this string itself.
  bool split(char c, String& left, String& right) const { return splitAt(find(c), left, right); }
  bool rsplit(char c, String& left, String& right) const { return splitAt(rfind(c), left, right); }

  // Equal ignoring letter case (Western code page); null compares as "".
  bool strcmpi(const char* other) const {
    const char* b = other ? other : "";
    size_type n = std::strlen(b);
    if (n != size()) return false;
    for (size_type i = 0; i < n; ++i)
      if (casefold::Lower((*this)[i]) != casefold::Lower(b[i])) return false;
    return true;
  }

  // Ends with suffix (exact case); every text ends with "" and with null.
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
      if (value > limit) value = limit;
    }
    return static_cast<int>(negative ? -value : value);
  }

  // In place, Western code page letters included.
  String& lower() {
    for (char& c : static_cast<std::string&>(*this)) c = casefold::Lower(c);
    return *this;
  }
  String& upper() {
    for (char& c : static_cast<std::string&>(*this)) c = casefold::Upper(c);
    return *this;
  }

  // Replaces every occurrence of from by to, left to right, occurrences not
  // overlapping; the inserted text is never searched again. A null or empty
  // from replaces nothing; a null to removes. Returns the number of
  // replacements; -1, with the text unchanged, when memory cannot hold the
  // result. The std::string forms take texts holding zero bytes.
  int replaceall(const char* from, const char* to) {
    return from ? replaceall(std::string(from), std::string(to ? to : "")) : 0;
  }
  int replaceall(const std::string& from, const std::string& to) {
    return replaceAllImpl(from, to, false);
  }
  // The same, matching from ignoring letter case.
  int ireplaceall(const char* from, const char* to) {
    return from ? ireplaceall(std::string(from), std::string(to ? to : "")) : 0;
  }
  int ireplaceall(const std::string& from, const std::string& to) {
    return replaceAllImpl(from, to, true);
  }

 private:
  bool splitAt(size_type at, String& left, String& right) const {
    if (at == npos) {
      String whole = *this;
      right.clear();
      left = std::move(whole);
      return false;
    }
    // Read before writing: left or right may be *this.
    String head = substr(0, at);
    String tail = substr(at + 1);
    left = std::move(head);
    right = std::move(tail);
    return true;
  }

  int replaceAllImpl(const std::string& from, const std::string& to, bool ignoreCase) {
    if (from.empty()) return 0;
    // Copies: from or to may be this string or point into it.
    const std::string needle(from);
    const std::string with(to);
    utilkit::PlainFinder finder(needle, with, ignoreCase);
    const long long count = utilkit::ReplaceMatches(*this, needle.size(), with.size(), finder);
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
  }
};

// So that a String can key an unordered container like a std::string.
namespace std {
template <>
struct hash<String> {
  size_t operator()(const String& s) const noexcept {
    return hash<string>()(static_cast<const string&>(s));
  }
};
}  // namespace std
