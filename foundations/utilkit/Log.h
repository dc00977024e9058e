// Log: appends one formatted line to a text file.
//
//   Log(file, flag, fmt, ...)
//
// - The line is the printf-style text (any length), then "\r\n".
// - flag true puts the local date and time before it, as
//   "dd/mm/yyyy hh:mm:ss " (for instance "05/03/2024 14:07:09 Start");
//   false writes the text alone.
// - The file is opened, appended to and closed on every call, and created
//   when missing (its folder is not).
// - Lines are UTF-8 (paths in any script): a file this call creates starts
//   with the UTF-8 byte order mark, so that editors read it as such. A file
//   that exists already is appended to as it is (a log of older versions,
//   without the mark, gets its new lines in UTF-8 too). The file's name is
//   UTF-8; one that is no UTF-8 is taken in the code page, as before.
// - Safe from several threads and processes at once: the whole line goes
//   out in one write to a file opened for appending, which the system
//   places at the end atomically, so lines are never mixed. On Windows the
//   write is also serialised by a named mutex per file: Wine places an
//   append at the end it has just measured, so two writers at once could
//   overwrite each other's line.
// - A null or empty file name, or a null format, does nothing; any failure
//   (missing folder, denied access, full disk) is silent. The caller's last
//   system error is kept.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "CaseFold.h"
#include "Platform.h"
#include "PlatformText.h"
#include "UtilkitString.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#endif

namespace utilkit {

// "dd/mm/yyyy hh:mm:ss " of the local time.
inline std::string LogTimePrefix() {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
#ifdef _WIN32
  SYSTEMTIME now;
  GetLocalTime(&now);
  day = now.wDay;
  month = now.wMonth;
  year = now.wYear;
  hour = now.wHour;
  minute = now.wMinute;
  second = now.wSecond;
#else
  std::time_t seconds = std::time(nullptr);
  struct tm parts;
  if (localtime_r(&seconds, &parts)) {
    day = parts.tm_mday;
    month = parts.tm_mon + 1;
    year = parts.tm_year + 1900;
    hour = parts.tm_hour;
    minute = parts.tm_min;
    second = parts.tm_sec;
  }
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d ", day, month, year, hour, minute,
                second);
  return text;
}

#ifdef _WIN32
// Holds the system-wide mutex of one log file (named after a hash of its
// full path, letter case ignored) while it lives. Waits at most a few
// seconds: a writer that hangs never blocks the others for good.
class LogFileGuard {
 public:
  explicit LogFileGuard(const char* file) {
    char full[1024];
    DWORD length = GetFullPathNameA(file, sizeof full, full, nullptr);
    const char* path = length > 0 && length < sizeof full ? full : file;
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a
    for (const char* p = path; *p; ++p) {
      const char c = *p == '/' ? '\\' : casefold::Lower(*p);
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char name[48] = "Local\\UtilkitLog-";
    std::size_t at = std::strlen(name);
    for (int shift = 60; shift >= 0; shift -= 4)
      name[at++] = "0123456789abcdef"[(hash >> shift) & 15];
    name[at] = '\0';
    m_mutex = CreateMutexA(nullptr, FALSE, name);
    if (m_mutex) {
      DWORD wait = WaitForSingleObject(m_mutex, 5000);
      m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
  }
  ~LogFileGuard() {
    if (m_owned) ReleaseMutex(m_mutex);
    if (m_mutex) CloseHandle(m_mutex);
  }
  LogFileGuard(const LogFileGuard&) = delete;
  LogFileGuard& operator=(const LogFileGuard&) = delete;

 private:
  HANDLE m_mutex = nullptr;
  bool m_owned = false;
};
#endif

// What a new log file starts with.
const char kLogByteOrderMark[] = "\xEF\xBB\xBF";

// Appends bytes to a file in one write, after the byte order mark when the
// file is new; false on any failure.
inline bool AppendToFile(const char* file, const std::string& bytes) {
#ifdef _WIN32
  LogFileGuard guard(file);
  std::string wide;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (platform::Utf8ToUtf16(std::string(file) + '\0', false, wide))
    handle = CreateFileW(reinterpret_cast<const wchar_t*>(wide.data()), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  else
    handle = CreateFileA(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Made by this call (the file's mutex is held): it starts with the mark.
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  const std::string marked = created ? kLogByteOrderMark + bytes : std::string();
  bool ok = true;
  const char* data = created ? marked.data() : bytes.data();
  std::size_t left = created ? marked.size() : bytes.size();
  // One WriteFile for any sensible line; a text beyond 4 GiB goes in parts.
  while (ok && left > 0) {
    DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    ok = WriteFile(handle, data, chunk, &written, nullptr) != FALSE && written == chunk;
    data += written;
    left -= written;
  }
  CloseHandle(handle);
  return ok;
#else
  // A new file appears with its mark already in it: made beside it under
  // another name, then given its name unless someone was first.
  struct stat info;
  if (::stat(file, &info) != 0 && errno == ENOENT) {
    std::string temp = std::string(file) + ".XXXXXX";
    const int tfd = ::mkstemp(&temp[0]);
    if (tfd >= 0) {
      const bool written = ::write(tfd, kLogByteOrderMark, 3) == 3;
      ::fchmod(tfd, 0644);
      ::close(tfd);
      if (written) ::link(temp.c_str(), file);
      ::unlink(temp.c_str());
    }
  }
  int fd = ::open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  ::close(fd);
  return ok;
#endif
}

inline void VLog(const char* file, bool flag, const char* fmt, va_list args) {
  if (!file || !*file || !fmt) return;
  const unsigned long lastError = platform::LastError();
  std::string text;
  if (FormatV(text, fmt, args)) {
    std::string line = flag ? LogTimePrefix() : std::string();
    line += text;
    line += "\r\n";
    AppendToFile(file, line);
  }
  platform::SetLastError(lastError);
}

}  // namespace utilkit

inline void Log(const char* file, bool flag, const char* fmt, ...) UTILKIT_PRINTF(3, 4);

inline void Log(const char* file, bool flag, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  utilkit::VLog(file, flag, fmt, args);
  va_end(args);
}
