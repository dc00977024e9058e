#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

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

namespace {

#ifdef _WIN32
// The Unix path of a Windows path under Wine; empty elsewhere.
std::string UnixPathOf(const std::string& path) {
  typedef char*(CDECL * UnixFileNameFn)(const WCHAR*);
  HMODULE hKernel = GetModuleHandleA("kernel32.dll");
  UnixFileNameFn fn = hKernel ? reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void*>(
                                    GetProcAddress(hKernel, "wine_get_unix_file_name")))
                              : nullptr;
  if (!fn) return std::string();
  WCHAR wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return std::string();
  char* unixPath = fn(wide);
  if (!unixPath) return std::string();
  std::string result(unixPath);
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}

// Runs chattr with the flag on the folder. Wine gives a Unix program no
// process to wait for: the caller watches for the result.
void Chattr(const std::string& flag, const std::string& folder) {
  const std::string unixPath = UnixPathOf(folder);
  if (unixPath.empty()) return;
  std::string command = "/usr/bin/chattr " + flag + " \"" + unixPath + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return;
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}
#else
void Chattr(const std::string& flag, const std::string& folder) {
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // Quiet: a file system without the flag is not an error of the test.
    FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    execl("/usr/bin/chattr", "chattr", flag.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}
#endif

// Whether a new file can be made in the folder (it is removed again).
bool TakesNewFiles(const std::string& folder) {
  const fs::path probe = fs::path(folder) / "probe.tmp";
  { std::ofstream out(probe); }
  std::error_code ec;
  if (!fs::exists(probe, ec)) return false;
  fs::remove(probe, ec);
  return true;
}

// Whether the folder comes to take new files (bTakes) or to refuse them
// within two seconds.
bool BecomesTakingNewFiles(const std::string& folder, bool bTakes) {
  for (int i = 0; i < 40; ++i) {
    if (TakesNewFiles(folder) == bTakes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

FolderRefusingNewFiles::FolderRefusingNewFiles(const std::string& folder) : m_folder(folder) {
  // A Unix program started from Wine does not always start: try again.
  for (int iAttempt = 0; iAttempt < 3 && !m_immutable; ++iAttempt) {
    Chattr("+i", folder);
    m_immutable = BecomesTakingNewFiles(folder, false);
  }
  // Too late is as bad as never: the folder must not stay locked.
  if (!m_immutable) Chattr("-i", folder);
  m_active = m_immutable;
#ifndef _WIN32
  if (!m_active && geteuid() != 0 && chmod(folder.c_str(), 0555) == 0)
    m_active = !TakesNewFiles(folder);
#endif
}

FolderRefusingNewFiles::~FolderRefusingNewFiles() {
  if (m_immutable) {
    for (int iAttempt = 0; iAttempt < 3; ++iAttempt) {
      Chattr("-i", m_folder);
      if (BecomesTakingNewFiles(m_folder, true)) break;
    }
  }
#ifndef _WIN32
  else if (m_active)
    chmod(m_folder.c_str(), 0755);
#endif
}

ConsoleCapture::ConsoleCapture() {
  m_previous = ConsoleSetSink(&ConsoleCapture::Sink, this, &m_previousContext);
}

ConsoleCapture::~ConsoleCapture() { ConsoleSetSink(m_previous, m_previousContext); }

void ConsoleCapture::Sink(const char* text, unsigned short attribute, void* self) {
  ConsoleCapture* lpCapture = static_cast<ConsoleCapture*>(self);
  std::lock_guard<std::mutex> lock(lpCapture->m_mutex);
  lpCapture->m_entries.push_back({text, attribute});
}

std::string ConsoleCapture::all() const {
  std::string joined;
  for (const Entry& e : m_entries) joined += e.text;
  return joined;
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::vector<std::string> result;
  std::string current;
  // A line ends at every "\r\n", written alone or inside a text.
  for (const Entry& e : m_entries) {
    std::string::size_type from = 0;
    for (std::string::size_type end = e.text.find("\r\n"); end != std::string::npos;
         from = end + 2, end = e.text.find("\r\n", from)) {
      result.push_back(current + e.text.substr(from, end - from));
      current.clear();
    }
    current += e.text.substr(from);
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

std::vector<std::string> ConsoleCapture::shown() const {
  std::vector<std::string> result;
  for (const Entry& e : m_entries)
    if (e.attribute == 12 && FailureOf(e.text).empty()) result.push_back(e.text);
  return result;
}

::testing::AssertionResult Logged(const std::string& sLine, const std::string& sUnit,
                                  const std::string& sExpression) {
  if (FailureOf(sLine) == sUnit + " : " + sExpression) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "logged: " << sLine;
}

}  // namespace testsupport
