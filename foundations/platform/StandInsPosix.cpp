// Our own versions of the Win32 services the portable code needs. Plain
// code, compiled in both builds: natively it serves the POSIX platform
// layer, on Windows the tests hold it against the real API.
#include <cstddef>
#include <cstring>

#include "StandIns.h"

namespace standins {

const char* AnsiColour(unsigned short attribute) {
  static const char* const kColours[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                           "90", "94", "92", "96", "91", "95", "93", "97"};
  return kColours[attribute & 15];
}

// --- Code page 1252 to 437 ---------------------------------------------------

namespace {

// CharToOemA for each byte of code page 1252 with OEM code page 437, as the
// system's best-fit conversion gives it: ASCII unchanged; letters without
// a 437 form lose their accent (0xC0 -> 'A'); signs without one become
// their nearest look-alike or '?'.
// clang-format off
const unsigned char kCp1252ToCp437[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0x00
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,  // 0x10
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 0x20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 0x30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 0x40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // 0x50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 0x60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,  // 0x70
    0x3F, 0x3F, 0x2C, 0x9F, 0x2C, 0x2E, 0x2B, 0xD8, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x3F, 0x5A, 0x3F,  // 0x80
    0x3F, 0x60, 0x27, 0x22, 0x22, 0x07, 0x2D, 0x2D, 0x7E, 0x54, 0x73, 0x3E, 0x6F, 0x3F, 0x7A, 0x59,  // 0x90
    0xFF, 0xAD, 0x9B, 0x9C, 0x0F, 0x9D, 0xDD, 0x15, 0x22, 0x63, 0xA6, 0xAE, 0xAA, 0x2D, 0x72, 0x5F,  // 0xA0
    0xF8, 0xF1, 0xFD, 0x33, 0x27, 0xE6, 0x14, 0xFA, 0x2C, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0x5F, 0xA8,  // 0xB0
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,  // 0xC0
    0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x78, 0x4F, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x5F, 0xE1,  // 0xD0
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // 0xE0
    0x64, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0x6F, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x5F, 0x98,  // 0xF0
};
// clang-format on

}  // namespace

char Cp1252ToCp437(char c) {
  return static_cast<char>(kCp1252ToCp437[static_cast<unsigned char>(c)]);
}

// --- Civil time --------------------------------------------------------------

namespace {

constexpr long long kTicksPerMillisecond = 10000;
constexpr long long kMillisecondsPerDay = 86400000;
// 2^63: the first stamp FileTimeToSystemTime refuses.
constexpr unsigned long long kStampLimit = 0x8000000000000000ull;
// The range of years SystemTimeToFileTime accepts.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the given date of the proleptic Gregorian
// calendar (year >= 1601). The year is counted from March, so that the
// leap day comes last.
long long DaysFromCivil(int year, int month, int day) {
  long long y = year - 1600 - (month <= 2 ? 1 : 0);  // 1600-03-01 starts a 400-year era
  long long era = y / 400;
  long long yearOfEra = y - era * 400;
  long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 1600-03-01 is 306 days before 1601-01-01.
  return era * 146097 + dayOfEra - 306;
}

// The inverse of DaysFromCivil, for days >= 0.
void CivilFromDays(long long days, int& year, int& month, int& day) {
  long long z = days + 306;  // days since 1600-03-01
  long long era = z / 146097;
  long long dayOfEra = z - era * 146097;
  long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long long mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(1600 + era * 400 + yearOfEra + (month <= 2 ? 1 : 0));
}

}  // namespace

bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp) {
  // The day of the week is not checked, as the system does not check it.
  if (st.wYear < kFirstYear || st.wYear > kLastYear) return false;
  if (st.wMonth < 1 || st.wMonth > 12) return false;
  if (st.wDay < 1 || st.wDay > DaysInMonth(st.wYear, st.wMonth)) return false;
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) return false;
  long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  long long ms = ((days * 24 + st.wHour) * 60 + st.wMinute) * 60 + st.wSecond;
  ms = ms * 1000 + st.wMilliseconds;
  stamp = static_cast<unsigned __int64>(ms) * kTicksPerMillisecond;
  return true;
}

bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st) {
  if (stamp >= kStampLimit) return false;
  long long ms = static_cast<long long>(stamp / kTicksPerMillisecond);
  long long days = ms / kMillisecondsPerDay;
  long long rest = ms % kMillisecondsPerDay;
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / 3600000);
  st.wMinute = static_cast<WORD>(rest / 60000 % 60);
  st.wSecond = static_cast<WORD>(rest / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(rest % 1000);
  return true;
}

// --- Key names -----------------------------------------------------------------

namespace {

struct KeyEntry {
  unsigned char virtualKey;
  const char* name;
};

// The names the keyboard driver gives the keys of a US keyboard, by
// virtual-key code (GetKeyNameTextA of the key's scan code, as Wine's X11
// driver names them: after the X key symbols). Keys that are not listed
// have no scan code or no name.
// clang-format off
const KeyEntry kKeyNames[] = {
    {0x03, "Cancel"},      {0x08, "BackSpace"},   {0x09, "Tab"},         {0x0C, "KP_Begin"},
    {0x0D, "Return"},      {0x10, "Shift"},       {0x11, "Control"},     {0x12, "Alt"},
    {0x13, "Pause"},       {0x14, "Caps_Lock"},   {0x15, "Hangul"},      {0x19, "Hangul_Hanja"},
    {0x1B, "Escape"},      {0x1C, "Henkan_Mode"}, {0x1D, "Muhenkan"},    {0x20, "space"},
    {0x21, "KP_Prior"},    {0x22, "KP_Next"},     {0x23, "KP_End"},      {0x24, "KP_Home"},
    {0x25, "KP_Left"},     {0x26, "KP_Up"},       {0x27, "KP_Right"},    {0x28, "KP_Down"},
    {0x2C, "KP_Multiply"}, {0x2D, "KP_Insert"},   {0x2E, "KP_Delete"},   {0x2F, "Alt"},
    {0x30, "0"},           {0x31, "1"},           {0x32, "2"},           {0x33, "3"},
    {0x34, "4"},           {0x35, "5"},           {0x36, "6"},           {0x37, "7"},
    {0x38, "8"},           {0x39, "9"},           {0x41, "A"},           {0x42, "B"},
    {0x43, "C"},           {0x44, "D"},           {0x45, "E"},           {0x46, "F"},
    {0x47, "G"},           {0x48, "H"},           {0x49, "I"},           {0x4A, "J"},
    {0x4B, "K"},           {0x4C, "L"},           {0x4D, "M"},           {0x4E, "N"},
    {0x4F, "O"},           {0x50, "P"},           {0x51, "Q"},           {0x52, "R"},
    {0x53, "S"},           {0x54, "T"},           {0x55, "U"},           {0x56, "V"},
    {0x57, "W"},           {0x58, "X"},           {0x59, "Y"},           {0x5A, "Z"},
    {0x6A, "KP_Multiply"}, {0x6B, "KP_Add"},      {0x6D, "KP_Subtract"}, {0x6E, "KP_Delete"},
    {0x6F, "/"},           {0x70, "F1"},          {0x71, "F2"},          {0x72, "F3"},
    {0x73, "F4"},          {0x74, "F5"},          {0x75, "F6"},          {0x76, "F7"},
    {0x77, "F8"},          {0x78, "F9"},          {0x79, "F10"},         {0x7A, "F11"},
    {0x7B, "F12"},         {0x90, "Pause"},       {0x91, "Scroll_Lock"}, {0x92, "="},
    {0xA0, "Shift"},       {0xA1, "Shift"},       {0xA2, "Control"},     {0xA3, "Control"},
    {0xA4, "Alt"},         {0xA5, "Alt"},         {0xBA, ";"},           {0xBB, "="},
    {0xBC, ","},           {0xBD, "-"},           {0xBE, "."},           {0xBF, "/"},
    {0xC0, "`"},           {0xDB, "["},           {0xDC, "\\"},          {0xDD, "]"},
    {0xDE, "'"},           {0xDF, "ISO_Level3_Shift"}, {0xE1, "Katakana"},    {0xE2, "<"},
    {0xE3, "Hiragana"},    {0xE4, "Linefeed"},    {0xE9, "plusminus"},   {0xEB, "Redo"},
    {0xEC, "SunProps"},    {0xED, "Undo"},        {0xEE, "SunFront"},    {0xF2, "Hiragana_Katakana"},
    {0xF3, "Find"},
};
// clang-format on

}  // namespace

int KeyName(unsigned int virtualKey, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  const unsigned char key = static_cast<unsigned char>(virtualKey & 0xFF);
  for (const KeyEntry& entry : kKeyNames) {
    if (entry.virtualKey != key) continue;
    std::size_t length = std::strlen(entry.name);
    if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, entry.name, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  return 0;
}

// --- Window frames -----------------------------------------------------------

namespace {

constexpr DWORD kStyleCaption = 0x00C00000;     // WS_CAPTION
constexpr DWORD kStyleThickFrame = 0x00040000;  // WS_THICKFRAME

int ScaleToDpi(int value, int dpi) { return (value * dpi + 48) / 96; }

}  // namespace

void AdjustWindowRect(RECT& rect, DWORD style, bool bMenu, int dpi) {
  if (dpi <= 0) dpi = 96;
  const int frame = (style & kStyleThickFrame) ? 3 + ScaleToDpi(1, dpi) : 3;
  const int bar = ScaleToDpi(18, dpi) + 1;
  int top = frame;
  if ((style & kStyleCaption) == kStyleCaption) top += bar;
  if (bMenu) top += bar;
  rect.left -= frame;
  rect.right += frame;
  rect.top -= top;
  rect.bottom += frame;
}

}  // namespace standins
