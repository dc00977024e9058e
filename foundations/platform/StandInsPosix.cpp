#include "StandIns.h"

#include <cstdio>
#include <cstring>

namespace standins {

const char* AnsiColour(unsigned short attribute) {
  static const char* const kColours[16] = {
      "30", "34", "32", "36", "31", "35", "33", "37",
      "90", "94", "92", "96", "91", "95", "93", "97"};
  return kColours[attribute & 15];
}

char Cp1252ToCp437(char c) { return c; }

bool SystemTimeToStamp(const SYSTEMTIME&, unsigned __int64& stamp) {
  stamp = 0;
  return false;
}

bool StampToSystemTime(unsigned __int64, SYSTEMTIME& st) {
  std::memset(&st, 0, sizeof st);
  return false;
}

int KeyName(unsigned int virtualKey, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    if (size < 2) return 0;
    buffer[0] = char(virtualKey);
    buffer[1] = '\0';
    return 1;
  }
  buffer[0] = '\0';
  return 0;
}

}  // namespace standins
