#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <regex>

namespace testsupport {

std::string FileBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(path, bytes)) << path;
  return bytes;
}

void MakeReadOnly(const std::string& path) {
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
#else
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
#endif
}

ConsoleCapture::ConsoleCapture() {
  m_previous = ConsoleSetSink(&ConsoleCapture::Sink, this, &m_previousContext);
}

ConsoleCapture::~ConsoleCapture() { ConsoleSetSink(m_previous, m_previousContext); }

void ConsoleCapture::Sink(const char* text, unsigned short attribute, void* self) {
  static_cast<ConsoleCapture*>(self)->m_entries.push_back({text, attribute});
}

std::string ConsoleCapture::all() const {
  std::string joined;
  for (const Entry& e : m_entries) joined += e.text;
  return joined;
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::vector<std::string> result;
  std::string current;
  for (const Entry& e : m_entries) {
    if (e.text == "\r\n") {
      result.push_back(current);
      current.clear();
    } else {
      current += e.text;
    }
  }
  if (!current.empty()) result.push_back(current);
  return result;
}

namespace {

// "unit : text" of a failed-precondition line, or the empty text.
std::string FailureOf(const std::string& line) {
  // unit, line (at least five digits), last error (signed), " : ", text
  static const std::regex shape("^(\\S+) [0-9]{5,} -?[0-9]+ : (.*)$");
  std::smatch match;
  if (!std::regex_match(line, match, shape)) return std::string();
  return match.str(1) + " : " + match.str(2);
}

}  // namespace

std::vector<std::string> ConsoleCapture::failures() const {
  std::vector<std::string> result;
  for (const std::string& line : lines()) {
    std::string failure = FailureOf(line);
    if (!failure.empty()) result.push_back(failure);
  }
  return result;
}

::testing::AssertionResult Logged(const std::string& sLine, const std::string& sUnit,
                                  const std::string& sExpression) {
  if (FailureOf(sLine) == sUnit + " : " + sExpression) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "logged: " << sLine;
}

}  // namespace testsupport
