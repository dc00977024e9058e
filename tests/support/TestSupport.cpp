#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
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

// Starts a Unix program (its path and its arguments, Unix paths among
// them). Wine gives a Unix program no process to wait for: the caller
// watches for the result.
void RunUnix(const std::vector<std::string>& args) {
  // The program's path as it is (Wine finds no quoted Unix path), the
  // arguments quoted.
  std::string command = args.empty() ? std::string() : args[0];
  for (std::size_t i = 1; i < args.size(); ++i) command += " \"" + args[i] + "\"";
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
std::string UnixPathOf(const std::string& path) { return path; }

void RunUnix(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // Quiet: a file system without the feature is not an error of the test.
    FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}
#endif

// Runs chattr with the flag on the folder.
void Chattr(const std::string& flag, const std::string& folder) {
  const std::string unixPath = UnixPathOf(folder);
  if (!unixPath.empty()) RunUnix({"/usr/bin/chattr", flag, unixPath});
}

// Whether the condition comes true within five seconds.
template <typename Condition>
bool Becomes(Condition condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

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

SymbolicLink::SymbolicLink(const std::string& target, const std::string& link) : m_link(link) {
#ifdef _WIN32
  // Wine's CreateSymbolicLink succeeds and makes nothing: Unix's ln does.
  std::string unixTarget = target;
  const bool bAbsolute =
      !target.empty() && (target[0] == '\\' || (target.size() > 1 && target[1] == ':'));
  if (bAbsolute)
    unixTarget = UnixPathOf(target);
  else
    std::replace(unixTarget.begin(), unixTarget.end(), '\\', '/');
  const std::string unixLink = UnixPathOf(link);
  if (unixTarget.empty() || unixLink.empty()) return;
  RunUnix({"/bin/ln", "-s", unixTarget, unixLink});
  m_made = Becomes([&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
#else
  m_made = symlink(target.c_str(), link.c_str()) == 0;
#endif
}

SymbolicLink::~SymbolicLink() {
  if (!m_made) return;
#ifdef _WIN32
  // Wine's delete of a link acts on what it points to: Unix's rm does not.
  const std::string unixLink = UnixPathOf(m_link);
  RunUnix({"/bin/rm", "-f", unixLink});
  Becomes([&] { return GetFileAttributesA(m_link.c_str()) == INVALID_FILE_ATTRIBUTES; });
#else
  unlink(m_link.c_str());
#endif
}

namespace {

// The size of the file system that holds the folder; 0 when unknown.
unsigned long long FileSystemSize(const std::string& folder) {
#ifdef _WIN32
  // The folder's own (std::filesystem asks its drive's root).
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, &total, &free)) return 0;
  return total.QuadPart;
#else
  std::error_code ec;
  const fs::space_info space = fs::space(folder, ec);
  return ec ? 0 : space.capacity;
#endif
}

}  // namespace

SmallDisk::SmallDisk(const std::string& folder, unsigned long long bytes) : m_folder(folder) {
  const std::string unixFolder = UnixPathOf(folder);
  if (unixFolder.empty()) return;
  const std::string options = "size=" + std::to_string(bytes);
#ifdef _WIN32
  RunUnix({"/bin/mount", "-t", "tmpfs", "-o", options, "tmpfs", unixFolder});
  m_active = Becomes([&] { return FileSystemSize(folder) == bytes; });
  // Seen late or not at all, it may still come: never left mounted.
  if (!m_active) RunUnix({"/bin/umount", "-l", unixFolder});
#else
  m_active = mount("tmpfs", unixFolder.c_str(), "tmpfs", 0, options.c_str()) == 0;
#endif
}

SmallDisk::~SmallDisk() {
  if (!m_active) return;
  const unsigned long long bytes = FileSystemSize(m_folder);
#ifdef _WIN32
  RunUnix({"/bin/umount", "-l", UnixPathOf(m_folder)});
  Becomes([&] { return FileSystemSize(m_folder) != bytes; });
#else
  (void)bytes;
  umount2(m_folder.c_str(), MNT_DETACH);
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
