/*
 * Checks the text log by writing through Log and reading the file's bytes back. Files live in a
 * temporary folder, and comparing whole contents covers the byte order mark and the line ends
 * along with the text. Lines splits a file that Log itself created, while Today supplies the date
 * a stamp must carry. The last test has several threads append to one file and works out from the
 * parsed lines that nothing was mixed, lost or doubled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Log.h"
#include "Platform.h"
#include "TestFiles.h"
#include "TestSupport.h"

using testsupport::FileExists;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// The lines of a log the calls created: after its byte order mark.
std::vector<std::string> Lines(const std::string& bytes) {
  // Starts after the three bytes of the mark and steps over each "\r\n". For the mark plus
  // "a\r\nb\r\n" start goes 3, 6, 9 and ends at the size of the file; a last line without its end
  // would leave it short.
  std::vector<std::string> lines;
  EXPECT_EQ(bytes.compare(0, 3, kMark), 0) << "no byte order mark";
  std::size_t start = 3;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "text after the last line end";
  return lines;
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[16];
#ifdef _WIN32
  SYSTEMTIME st;
  GetLocalTime(&st);
  std::snprintf(text, sizeof text, "%02u/%02u/%04u", unsigned(st.wDay), unsigned(st.wMonth),
                unsigned(st.wYear));
  (void)now;
#else
  struct tm parts;
  localtime_r(&now, &parts);
  std::strftime(text, sizeof text, "%d/%m/%Y", &parts);
#endif
  return text;
}

TEST(Log, AppendsOneLinePerCall) {
  TempDir dir;
  const std::string file = dir.file("trace.log");
  Log(file.c_str(), false, "first %d", 1);
  // The per cent sign arrives as an argument, so it is plain text and must reach the file
  // unchanged.
  Log(file.c_str(), false, "%s", "second 100%");
  Log(file.c_str(), false, "%s", "");
  std::string bytes;
  ASSERT_TRUE(ReadBytes(file, bytes));
  EXPECT_EQ(bytes, kMark + "first 1\r\nsecond 100%\r\n\r\n");
}

TEST(Log, FlagPrefixesLocalDateAndTime) {
  TempDir dir;
  const std::string file = dir.file("stamped.log");
  // The date is taken on both sides of the call, so a run that crosses midnight still matches one
  // of the two.
  const std::string before = Today();
  Log(file.c_str(), true, "InitInstance %s", "Vantoro");
  const std::string after = Today();
  std::string bytes;
  ASSERT_TRUE(ReadBytes(file, bytes));
  std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  EXPECT_TRUE(
      std::regex_match(line, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d InitInstance Vantoro)")))
      << line;
  const std::string date = line.substr(0, 10);
  EXPECT_TRUE(date == before || date == after) << line;
}

TEST(Log, WritesTextOfAnyLength) {
  TempDir dir;
  const std::string file = dir.file("long.log");
  const std::string text(200000, 'x');
  Log(file.c_str(), false, "<%s>", text.c_str());
  std::string bytes;
  ASSERT_TRUE(ReadBytes(file, bytes));
  EXPECT_EQ(bytes, kMark + "<" + text + ">\r\n");
}

// A name in any script, in the file's name and in its lines: UTF-8, with
// the mark on a new file only.
TEST(Log, WritesUtf8WithItsMarkOnANewFileOnly) {
  TempDir dir;
  const std::string name = "\u0391\u03B8\u03AE\u03BD\u03B1 \u6771\u4EAC.log";
  const std::string file = dir.path() + "/" + name;
  const std::string photo =
      "C:\\Photos\\\u6771\u4EAC\u30BF\u30EF\u30FC \u0391\u03B8\u03AE\u03BD\u03B1.jpg";
  Log(file.c_str(), false, "ReduceFile(%s)==%d", photo.c_str(), 1);
  Log(file.c_str(), false, "%s", "caf\u00E9 \u2615");
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // u8path converts the UTF-8 names to the platform's own path form, which a plain narrow string
  // would not guarantee.
  const std::filesystem::path path =
      std::filesystem::u8path(dir.path()) / std::filesystem::u8path(name);
  EXPECT_EQ(read(path), kMark + "ReduceFile(" + photo + ")==1\r\ncaf\u00E9 \u2615\r\n");

  // A log of older versions, without the mark: appended to as it is.
  const std::string old = dir.file("old.log");
  ASSERT_TRUE(testsupport::WriteBytes(old, "before\r\n"));
  Log(old.c_str(), false, "%s", photo.c_str());
  std::string bytes;
  ASSERT_TRUE(ReadBytes(old, bytes));
  EXPECT_EQ(bytes, "before\r\n" + photo + "\r\n");
}

TEST(Log, BadArgumentsAndFailuresAreSilent) {
  TempDir dir;
  Log(nullptr, true, "nothing");
  Log("", true, "nothing");
  const std::string noFormat = dir.file("noformat.log");
  Log(noFormat.c_str(), true, nullptr);
  EXPECT_FALSE(FileExists(noFormat));

  // A missing folder: nothing is created, the caller's last error stays.
  const std::string missing = dir.file("no-such-folder") + "/x.log";
  // Set beforehand so that an error left by the failed open inside Log would show as a changed
  // value.
  platform::SetLastError(1234);
  Log(missing.c_str(), true, "lost %d", 1);
  EXPECT_EQ(platform::LastError(), 1234u);
  EXPECT_FALSE(FileExists(dir.file("no-such-folder")));

  // A folder in place of the file.
  platform::SetLastError(4321);
  Log(dir.path().c_str(), false, "lost");
  EXPECT_EQ(platform::LastError(), 4321u);
}

TEST(Log, ConcurrentWritersNeverMixLines) {
  TempDir dir;
  const std::string file = dir.file("threads.log");
  const int kThreads = 8;
  const int kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&file, t] {
      for (int n = 0; n < kLines; ++n) {
        // Lines of different lengths, some beyond a typical buffer.
        std::string body(static_cast<std::size_t>(50 + (n * 37 + t * 101) % 3000),
                         static_cast<char>('a' + t));
        // Bodies run from 50 to 3049 letters, one letter per thread. For t=1 and n=2 the length is
        // 50 + (74 + 101) % 3000 = 225 times 'b', and the even n asks for a stamp.
        Log(file.c_str(), n % 2 == 0, "T%d N%d %s.", t, n, body.c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::string bytes;
  ASSERT_TRUE(ReadBytes(file, bytes));
  std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )");
  std::set<std::pair<int, int>> seen;
  for (const std::string& whole : lines) {
    std::string line = whole;
    // Ten characters of date, eight of time and two blanks make the 20; they are removed so both
    // kinds of line parse alike.
    const bool stamped = line.size() > 20 && std::regex_match(line.substr(0, 20), stamp);
    if (stamped) line.erase(0, 20);
    int t = -1, n = -1, used = 0;
    // The %n stores how many characters were read and is not counted in the result, hence 2. For
    // "T1 N2 bbb." used becomes 6, the start of the body.
    ASSERT_EQ(std::sscanf(line.c_str(), "T%d N%d %n", &t, &n, &used), 2) << whole.substr(0, 80);
    ASSERT_TRUE(t >= 0 && t < kThreads && n >= 0 && n < kLines) << whole.substr(0, 80);
    const std::string body(static_cast<std::size_t>(50 + (n * 37 + t * 101) % 3000),
                           static_cast<char>('a' + t));
    EXPECT_EQ(line.substr(static_cast<std::size_t>(used)), body + ".") << t << " " << n;
    EXPECT_EQ(stamped, n % 2 == 0) << "flag of line " << t << " " << n;
    // With 3200 lines, numbers in range and no pair twice, every thread and line number must be
    // present exactly once.
    EXPECT_TRUE(seen.insert({t, n}).second) << "line twice: " << t << " " << n;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
