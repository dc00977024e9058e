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

// Civil-time arithmetic for 100-ns stamps since 1601-01-01, with the
// range checks of SystemTimeToFileTime and FileTimeToSystemTime.
bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp);
bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st);

// The name of a key of a US keyboard by its virtual-key code, as
// GetKeyNameTextA gives it; 0 when the key has no name.
int KeyName(unsigned int virtualKey, char* buffer, int size);

}  // namespace standins
