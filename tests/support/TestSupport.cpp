#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "TavexDataStorage.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    std::ostringstream name;
    name << "vantoro-test-" << rd() << "-" << counter++;
    fs::path candidate = base / name.str();
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      m_path = candidate.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files would stop remove_all on Windows: make them writable.
  for (auto it = fs::recursive_directory_iterator(m_path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const {
  return (fs::path(m_path) / name).string();
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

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

std::vector<std::string> TreeLines(TavexDataStorage* lpStorage) {
  std::vector<std::string> lines;
  lpStorage->Iterate(
      [](TavexData* lpTavexData, void* lpLines, void*) {
        static_cast<std::vector<std::string>*>(lpLines)->push_back(lpTavexData->GetPath() + "=" +
                                                                   lpTavexData->ToString());
        return true;
      },
      &lines, nullptr);
  return lines;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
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
