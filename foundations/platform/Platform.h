// The one place where the portable code meets the operating system.
//
// On Windows this pulls in the real headers; elsewhere it declares the few
// Win32 types and constants that appear in our public signatures, with the
// same layout, so that the portable code reads the same in both builds.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#else
#include <cerrno>
#include <cstdint>

#ifndef __int64
#define __int64 long long
#endif

typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef int BOOL;
typedef std::uint8_t BYTE;
typedef DWORD COLORREF;
typedef std::int32_t LONG;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *LPSIZE;

#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#endif

// The services the portable code asks of the system. Each has a Win32 form
// calling the real API and a POSIX form built from our own stand-ins.
namespace platform {

// Writes `length` bytes to the process console in the given colour
// attribute. Returns false when the process has no console.
bool ConsoleWrite(const char* text, unsigned long length, unsigned short attribute);

// Sends a text to the debugger channel (Win32) or standard error (POSIX).
void DebugWrite(const char* text);

// Converts a zero-terminated text in place from the ANSI code page to the
// OEM code page.
void ConvertToOem(char* text);

// The last system error code of this thread (GetLastError or errno).
// Inline, so that every module's precondition checks read their own.
#ifdef _WIN32
inline unsigned long LastError() { return ::GetLastError(); }
inline void SetLastError(unsigned long code) { ::SetLastError(code); }
#else
inline unsigned long LastError() { return static_cast<unsigned long>(errno); }
inline void SetLastError(unsigned long code) { errno = static_cast<int>(code); }
#endif

// The local wall-clock time.
SYSTEMTIME LocalTime();

// Broken-down time to and from 100-ns intervals since 1601-01-01. False
// when the time is not representable (fields out of range).
bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp);
bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st);

// The display name of a key given by its virtual-key code, as the keyboard
// driver names it. Writes at most size-1 characters and a terminating zero;
// returns the number of characters written, 0 when the key has no name.
int KeyName(unsigned int virtualKey, char* buffer, int size);

// The machine's physical memory in bytes; 0 when the system does not tell.
unsigned __int64 PhysicalMemory();

// Gives the process a console: on Windows a console of its own
// (AllocConsole) with the C library's standard output and error reopened
// on it; elsewhere the terminal the process already has. True when the
// process has a console afterwards. A console opened here never ends the
// process: Ctrl+C, Ctrl+Break and its closing are answered by a handler of
// ours, and its window loses the close command of its system menu.
bool OpenConsole();
// Frees the console OpenConsole opened, its handler removed first (a
// console the process had already is left alone); nothing elsewhere.
void CloseConsole();

#ifdef _WIN32
// The full path of a loaded module (null: the program itself) in UTF-8, however
// long it is; empty, with the system error code set, when the system
// cannot give it.
std::string ModuleFileName(HMODULE hModule);

// The user's local application data folder (where a program keeps what
// belongs to this user on this machine), without a final separator; empty,
// with the system error code set, when the system cannot give it.
std::string LocalAppDataFolder();
#endif

// Grows a client rectangle into the window rectangle of a window of that
// style (with a menu bar when bMenu), for a window of the given DPI: the
// system's AdjustWindowRect on Windows (its frames follow the system's
// DPI), our own frame figures elsewhere.
void AdjustWindowRect(RECT& rect, DWORD style, bool bMenu, int dpi);

}  // namespace platform
