// One-pass replacement: the candidate scanner, the in-place sweep and the
// piecewise one all give what the plain scan gives, on random texts long
// enough for the scanner's sixteen-byte steps and with occurrences across
// every piece boundary.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "PlainReplace.h"
#include "UtilkitReplace.h"

namespace {

std::string RandomText(std::mt19937& rng, std::size_t size) {
  // Few letters, so that occurrences and near misses abound; a zero byte
  // and an accented pair (\xC9 and \xE9 are one letter in two cases).
  static const char kAlphabet[] = {'a', 'b', 'A', 'B', '\0', '\xC9', '\xE9', 'x'};
  std::string text(size, ' ');
  for (char& c : text) c = kAlphabet[rng() % sizeof kAlphabet];
  return text;
}

struct Draw {
  std::string text, find, with;
  bool bIgnoreCase;
};

Draw RandomDraw(std::mt19937& rng) {
  Draw d;
  d.text = RandomText(rng, rng() % 120);
  d.find = RandomText(rng, 1 + rng() % 4);
  d.with = RandomText(rng, rng() % 7);
  d.bIgnoreCase = rng() % 2 == 0;
  return d;
}

TEST(UtilkitReplace, InPlaceSweepGivesThePlainScan) {
  std::mt19937 rng(7);
  for (int i = 0; i < 4000; ++i) {
    const Draw d = RandomDraw(rng);
    long long expected = 0;
    const std::string want =
        testsupport::PlainReplace(d.text, d.find, d.with, d.bIgnoreCase, expected);
    std::string text = d.text;
    utilkit::PlainFinder finder(d.find, d.with, d.bIgnoreCase);
    EXPECT_EQ(utilkit::ReplaceMatches(text, d.find.size(), d.with.size(), finder), expected);
    ASSERT_EQ(text, want) << i;
  }
}

TEST(UtilkitReplace, PiecewiseGivesTheSameWhateverThePieces) {
  std::mt19937 rng(11);
  for (int i = 0; i < 3000; ++i) {
    const Draw d = RandomDraw(rng);
    long long expected = 0;
    const std::string want =
        testsupport::PlainReplace(d.text, d.find, d.with, d.bIgnoreCase, expected);
    // Pieces of one byte up to more than the whole; reads of any size.
    const std::size_t chunk = 1 + rng() % 20;
    std::size_t pos = 0;
    auto read = [&](char* buffer, std::size_t capacity) -> long long {
      std::size_t take = std::min<std::size_t>(capacity, 1 + rng() % 9);
      take = std::min(take, d.text.size() - pos);
      d.text.copy(buffer, take, pos);
      pos += take;
      return static_cast<long long>(take);
    };
    std::string out;
    auto write = [&](const char* data, std::size_t size) {
      EXPECT_LE(size, chunk);
      out.append(data, size);
      return true;
    };
    utilkit::PlainFinder finder(d.find, d.with, d.bIgnoreCase);
    EXPECT_EQ(utilkit::ReplaceStreamed(d.find.size(), d.with.size(), finder, read, write, chunk),
              expected);
    ASSERT_EQ(out, want) << i << " chunk " << chunk;
  }
}

TEST(UtilkitReplace, PiecewiseReportsReadAndWriteFailures) {
  const std::string text(100, 'a');
  const std::string find = "a", with = "b";
  // Known only when the test runs, as in the plug-in (a constant this small
  // misleads the compiler's buffer checks about the long-copy branch).
  volatile std::size_t piece = 8;
  utilkit::PlainFinder finder(find, with, false);
  int reads = 0;
  auto failingRead = [&](char* buffer, std::size_t capacity) -> long long {
    if (++reads > 2) return -1;
    std::fill(buffer, buffer + capacity, 'a');
    return static_cast<long long>(capacity);
  };
  auto sink = [](const char*, std::size_t) { return true; };
  EXPECT_EQ(utilkit::ReplaceStreamed(1, 1, finder, failingRead, sink, piece), utilkit::kReadFailed);
  std::size_t pos = 0;
  auto read = [&](char* buffer, std::size_t capacity) -> long long {
    const std::size_t take = std::min(capacity, text.size() - pos);
    text.copy(buffer, take, pos);
    pos += take;
    return static_cast<long long>(take);
  };
  auto failingWrite = [](const char*, std::size_t) { return false; };
  EXPECT_EQ(utilkit::ReplaceStreamed(1, 1, finder, read, failingWrite, piece),
            utilkit::kWriteFailed);
}

}  // namespace
