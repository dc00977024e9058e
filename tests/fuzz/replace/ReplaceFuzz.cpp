// One-pass replacement on any bytes: the in-place sweep (through String's
// replaceall and ireplaceall) and the piecewise one give what the plain
// scan gives, for any search text, replacement and piece size.
//
// Input: a byte of options (bit 0: ignore case; the others: the piece size
// less one), a byte each for the lengths of the search text (1 to 8) and
// of the replacement (0 to 16), those two texts, then the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "PlainReplace.h"
#include "UtilkitReplace.h"
#include "UtilkitString.h"

using fuzzsupport::Show;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool bIgnoreCase = data[0] & 1;
  const std::size_t chunk = 1 + (data[0] >> 1);
  const std::size_t nFind = 1 + data[1] % 8, nWith = data[2] % 17;
  if (size < 3 + nFind + nWith) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string find(bytes + 3, nFind), with(bytes + 3 + nFind, nWith);
  const std::string text(bytes + 3 + nFind + nWith, size - 3 - nFind - nWith);

  long long expected = 0;
  const std::string want = testsupport::PlainReplace(text, find, with, bIgnoreCase, expected);

  String whole = text;
  const int count = bIgnoreCase ? whole.ireplaceall(find, with) : whole.replaceall(find, with);
  FUZZ_CHECK(whole == want, "in place: %s for %s", Show(whole).c_str(), Show(want).c_str());
  FUZZ_CHECK(count == expected, "in place: %d replacements for %lld", count, expected);

  std::size_t pos = 0;
  auto read = [&](char* buffer, std::size_t capacity) -> long long {
    // Reads of uneven sizes, as a file or a pipe may give them.
    std::size_t take = capacity < 1 + pos % 5 ? capacity : 1 + pos % 5;
    if (take > text.size() - pos) take = text.size() - pos;
    text.copy(buffer, take, pos);
    pos += take;
    return static_cast<long long>(take);
  };
  std::string pieces;
  auto write = [&](const char* out, std::size_t n) {
    FUZZ_CHECK(n <= chunk, "a piece of %zu bytes, more than %zu", n, chunk);
    pieces.append(out, n);
    return true;
  };
  utilkit::PlainFinder finder(find, with, bIgnoreCase);
  const long long streamed =
      utilkit::ReplaceStreamed(find.size(), with.size(), finder, read, write, chunk);
  FUZZ_CHECK(pieces == want, "piecewise (%zu): %s for %s", chunk, Show(pieces).c_str(),
             Show(want).c_str());
  FUZZ_CHECK(streamed == expected, "piecewise: %lld replacements for %lld", streamed, expected);
  return 0;
}
