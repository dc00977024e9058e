// The system services of the portable code, on Windows: the real API.
#include "Platform.h"

namespace platform {

bool ConsoleWrite(const char* text, unsigned long length, unsigned short attribute) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !out || !GetConsoleMode(out, &mode)) return false;
  SetConsoleTextAttribute(out, attribute);
  DWORD written = 0;
  BOOL ok = WriteConsoleA(out, text, length, &written, nullptr);
  SetConsoleTextAttribute(out, 15);
  return ok != FALSE;
}

void DebugWrite(const char* text) { OutputDebugStringA(text); }

void ConvertToOem(char* text) {
  if (text) CharToOemA(text, text);
}

SYSTEMTIME LocalTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return st;
}

bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  stamp = (static_cast<unsigned __int64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return true;
}

bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(stamp & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(stamp >> 32);
  return FileTimeToSystemTime(&ft, &st) != FALSE;
}

int KeyName(unsigned int virtualKey, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  UINT scan = MapVirtualKeyA(virtualKey & 0xFF, 0 /* MAPVK_VK_TO_VSC */);
  return GetKeyNameTextA(static_cast<LONG>(scan << 16), buffer, size);
}

void AdjustWindowRect(RECT& rect, DWORD style, bool bMenu, int /*dpi*/) {
  ::AdjustWindowRect(&rect, style, bMenu ? TRUE : FALSE);
}

}  // namespace platform
