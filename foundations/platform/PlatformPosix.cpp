// The system services of the portable code, outside Windows: small
// stand-ins of our own that give the same results as the Win32 calls.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Platform.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "StandIns.h"

namespace platform {

// The terminal on standard error stands for the console; without one the
// printer falls back to DebugWrite, which writes the plain text there too.
bool ConsoleWrite(const char* text, unsigned long length, unsigned short attribute) {
  if (!isatty(STDERR_FILENO)) return false;
  std::fprintf(stderr, "\033[%sm%.*s\033[0m", standins::AnsiColour(attribute),
               static_cast<int>(length), text);
  std::fflush(stderr);
  return true;
}

void DebugWrite(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void ConvertToOem(char* text) {
  if (!text) return;
  // A text that reads as UTF-8 (paths) is taken as such, through the code
  // page; never longer than it was.
  const std::size_t nLength = std::strlen(text);
  std::string sPage;
  if (IsStrictUtf8(text, nLength)) {
    Utf8ToCodePage(std::string(text, nLength), sPage);
    if (sPage.size() <= nLength) std::memcpy(text, sPage.c_str(), sPage.size() + 1);
  }
  for (char* p = text; *p; ++p) *p = standins::Cp1252ToCp437(*p);
}

SYSTEMTIME LocalTime() {
  struct timespec now = {0, 0};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts;
  std::memset(&parts, 0, sizeof parts);
  if (!localtime_r(&now.tv_sec, &parts)) {
    // Out of the C library's range: 1601-01-01, the first representable day.
    parts.tm_year = 1601 - 1900;
    parts.tm_mday = 1;
    parts.tm_wday = 1;
  }
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(parts.tm_year + 1900);
  st.wMonth = static_cast<WORD>(parts.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  st.wDay = static_cast<WORD>(parts.tm_mday);
  st.wHour = static_cast<WORD>(parts.tm_hour);
  st.wMinute = static_cast<WORD>(parts.tm_min);
  st.wSecond = static_cast<WORD>(parts.tm_sec);
  st.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
  return st;
}

bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp) {
  return standins::SystemTimeToStamp(st, stamp);
}

bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st) {
  return standins::StampToSystemTime(stamp, st);
}

int KeyName(unsigned int virtualKey, char* buffer, int size) {
  return standins::KeyName(virtualKey, buffer, size);
}

unsigned __int64 PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<unsigned __int64>(pages) * size : 0;
}

// The terminal on standard error is the console, as ConsoleWrite has it.
bool OpenConsole() { return isatty(STDERR_FILENO) != 0; }

// The terminal is the process's own.
void CloseConsole() {}

void AdjustWindowRect(RECT& rect, DWORD style, bool bMenu, int dpi) {
  standins::AdjustWindowRect(rect, style, bMenu, dpi);
}

}  // namespace platform
