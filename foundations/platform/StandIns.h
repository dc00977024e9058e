// Our own versions of the few Win32 services the portable code needs,
// used by the POSIX build. They are plain code and compile in both builds,
// so the Windows tests can hold them against the real API.
#pragma once

#include "Platform.h"

namespace standins {

// ANSI escape parameters for a console colour attribute (0-15).
const char* AnsiColour(unsigned short attribute);

// One byte of code page 1252 in code page 437, as CharToOemA maps it.
char Cp1252ToCp437(char c);

// Civil-time arithmetic (proleptic Gregorian calendar) for 100-ns stamps
// since 1601-01-01, with the range checks of SystemTimeToFileTime and
// FileTimeToSystemTime:
// - SystemTimeToStamp refuses years outside 1601..30827, months outside
//   1..12, days outside the month (Feb 29 only in leap years), hours > 23,
//   minutes or seconds > 59 and milliseconds > 999; wDayOfWeek is ignored.
// - StampToSystemTime refuses stamps from 2^63 on and fills wDayOfWeek
//   (0 = Sunday); sub-millisecond ticks are dropped.
// On failure the output is left as it was.
bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp);
bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st);

// The name of a key of a US keyboard by its virtual-key code (bits 0-7),
// as GetKeyNameTextA of the key's scan code gives it. Writes at most
// size-1 characters and a terminating zero; returns the number written,
// 0 when the key has no name or the buffer is null or empty.
int KeyName(unsigned int virtualKey, char* buffer, int size);

// AdjustWindowRect for the two frames of the generated dialogs, at a DPI:
// a caption with a system menu (WS_CAPTION | WS_SYSMENU, 0x00C80000) and
// the overlapped window with its sizing frame (WS_OVERLAPPEDWINDOW,
// 0x00CF0000), with or without a menu bar. The frame figures are those of
// the system's default metrics: caption and menu bar 18 + 1 pixels, a
// dialog frame of 3, a sizing frame of 3 plus a 1-pixel border, the 18 and
// the border scaled by dpi/96. Other styles get the dialog frame alone.
void AdjustWindowRect(RECT& rect, DWORD style, bool bMenu, int dpi);

}  // namespace standins
