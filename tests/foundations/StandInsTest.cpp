// The stand-ins for the system services: known values in both builds, and
// on Windows the real API as the reference for every answer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "Geometry.h"
#include "Platform.h"
#include "StandIns.h"

namespace {

// Does no range checks, so the tests can build impossible dates too; values up to 65535 survive
// the casts to WORD. Every field is set, which Same needs for its byte comparison. The day of the
// week comes last and defaults to 0, as conversion to a stamp ignores it.
SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int ms = 0, int dayOfWeek = 0) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDayOfWeek = static_cast<WORD>(dayOfWeek);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

// Text for failure messages. Even with 65535 in every field it takes 53 characters, so the buffer
// suffices. The casts to unsigned match %u, because a WORD would be promoted to int.
std::string Show(const SYSTEMTIME& st) {
  char text[80];
  std::snprintf(text, sizeof text, "%u-%02u-%02u %02u:%02u:%02u.%03u (dow %u)", unsigned(st.wYear),
                unsigned(st.wMonth), unsigned(st.wDay), unsigned(st.wHour), unsigned(st.wMinute),
                unsigned(st.wSecond), unsigned(st.wMilliseconds), unsigned(st.wDayOfWeek));
  return text;
}

// Comparing bytes works because SYSTEMTIME is eight WORDs without padding. The day of the week
// takes part, so an expected value must have it filled in.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first stamp that StampToSystemTime refuses; the one before it is still a date in the year
// 30828.
const unsigned __int64 kStampLimit = 0x8000000000000000ull;

// --- Code page conversion -------------------------------------------------------

TEST(StandIns, Cp1252ToCp437KnownLetters) {
  struct Case {
    // Unsigned, so that bytes from 0x80 up compare by value. The function works on char, which may
    // be signed: 0xE9 would then be -23. Hence the casts on the way in and out.
    unsigned char ansi, oem;
  } cases[] = {
      {0xE9, 0x82}, {0xE0, 0x85}, {0xEB, 0x89}, {0xE8, 0x8A}, {0xEA, 0x88},  // é à ë è ê
      {0xC7, 0x80}, {0xFC, 0x81}, {0xC9, 0x90}, {0xF1, 0xA4}, {0xFF, 0x98},  // Ç ü É ñ ÿ
      {0xA3, 0x9C}, {0xA0, 0xFF}, {0xB0, 0xF8}, {0xDF, 0xE1},                // £ nbsp ° ß
      {0xC0, 'A'},  {0xC8, 'E'},  {0xD5, 'O'},  {0x80, '?'},                 // best fit
      {'A', 'A'},   {'z', 'z'},   {'\\', '\\'}, {0x7F, 0x7F}, {0x00, 0x00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<unsigned char>(standins::Cp1252ToCp437(static_cast<char>(c.ansi))), c.oem)
        << std::hex << int(c.ansi);
  for (int b = 0; b < 128; ++b)
    EXPECT_EQ(standins::Cp1252ToCp437(static_cast<char>(b)), static_cast<char>(b)) << b;
}

// --- Civil time -------------------------------------------------------------------

struct StampCase {
  SYSTEMTIME time;
  // Counts ticks of 100 ns from the start of 1601, so a day has 864000000000. For 1970 the stamp
  // divides into 134774 days.
  unsigned __int64 stamp;
  // Counted from Sunday as 0, and checked only on the way back from a stamp. Day 0, in 1601, was a
  // Monday (1); 134774 days later leaves a rest of 3 after whole weeks, so 1970 began on day 4, a
  // Thursday.
  int dayOfWeek;
};

TEST(StandIns, SystemTimeToStampKnownDates) {
  const StampCase cases[] = {
      {Time(1601, 1, 1), 0ull, 1},
      {Time(1601, 1, 1, 0, 0, 0, 1), 10000ull, 1},
      {Time(1970, 1, 1), 116444736000000000ull, 4},
      {Time(2000, 2, 29), 125962560000000000ull, 2},
      {Time(2021, 1, 1), 132539328000000000ull, 5},
      {Time(2024, 1, 1), 133485408000000000ull, 1},
      {Time(2024, 2, 29), 133536384000000000ull, 4},
      {Time(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ull, 5},
      {Time(30827, 12, 31, 23, 59, 59, 999), 9223149887999990000ull, 5},
  };
  for (const StampCase& c : cases) {
    // Starts at 1 because the first row expects 0: a call that wrote nothing would otherwise pass.
    unsigned __int64 stamp = 1;
    EXPECT_TRUE(standins::SystemTimeToStamp(c.time, stamp)) << Show(c.time);
    EXPECT_EQ(stamp, c.stamp) << Show(c.time);
    SYSTEMTIME back;
    // Starts from the table's stamp and not the computed one, so an error in one direction cannot
    // hide an equal error in the other.
    ASSERT_TRUE(standins::StampToSystemTime(c.stamp, back)) << Show(c.time);
    SYSTEMTIME expected = c.time;
    // The rows leave the day at 0, while the conversion from a stamp works it out.
    expected.wDayOfWeek = static_cast<WORD>(c.dayOfWeek);
    EXPECT_TRUE(Same(back, expected)) << Show(back) << " for " << Show(expected);
  }
  // The day of the week is ignored on input.
  unsigned __int64 a = 0, b = 0;
  EXPECT_TRUE(standins::SystemTimeToStamp(Time(2024, 5, 6, 1, 2, 3, 4, 0), a));
  EXPECT_TRUE(standins::SystemTimeToStamp(Time(2024, 5, 6, 1, 2, 3, 4, 6), b));
  EXPECT_EQ(a, b);
}

// Dates that the system refuses; rows marked quirk are accepted by Wine
// (which checks February against the leap-year table in every year and
// takes years up to 32767), and refused by Windows and by our stand-in.
struct InvalidCase {
  SYSTEMTIME time;
  bool wineQuirk;
};

// Used by the test below and by the comparison with the system. The last row is the very moment
// that StampToSystemTime gives for kStampLimit - 1: the year 30828 can come out of a stamp but is
// not accepted back.
const InvalidCase kInvalidTimes[] = {
    {Time(1600, 12, 31, 23, 59, 59, 999), false},
    {Time(0, 0, 0), false},
    {Time(2024, 0, 1), false},
    {Time(2024, 13, 1), false},
    {Time(2024, 1, 0), false},
    {Time(2024, 1, 32), false},
    {Time(2024, 2, 30), false},
    {Time(2024, 4, 31), false},
    {Time(2024, 6, 31), false},
    {Time(2024, 1, 1, 24), false},
    {Time(2024, 1, 1, 0, 60), false},
    {Time(2024, 1, 1, 0, 0, 60), false},
    {Time(2024, 1, 1, 0, 0, 0, 1000), false},
    {Time(2024, 1, 1, 65535), false},
    {Time(65535, 12, 31, 23, 59, 59, 999), false},
    {Time(2023, 2, 29), true},
    {Time(1900, 2, 29), true},
    {Time(2100, 2, 29), true},
    {Time(30828, 1, 1), true},
    {Time(30828, 9, 14, 2, 48, 5, 477), true},
};

TEST(StandIns, SystemTimeToStampRefusesOutOfRangeFields) {
  for (const InvalidCase& c : kInvalidTimes) {
    // A value no conversion would leave by chance; a refused time must leave the caller's variable
    // alone.
    unsigned __int64 stamp = 0x1234;
    EXPECT_FALSE(standins::SystemTimeToStamp(c.time, stamp)) << Show(c.time);
    EXPECT_EQ(stamp, 0x1234u) << "output changed for " << Show(c.time);
  }
}

TEST(StandIns, StampToSystemTimeRangeAndRoundTrip) {
  SYSTEMTIME st;
  ASSERT_TRUE(standins::StampToSystemTime(kStampLimit - 1, st));
  EXPECT_TRUE(Same(st, Time(30828, 9, 14, 2, 48, 5, 477, 4))) << Show(st);
  // No field is zero, so a refused stamp that cleared or partly filled the structure would be
  // noticed.
  SYSTEMTIME untouched = Time(1, 2, 3, 4, 5, 6, 7, 1);
  st = untouched;
  EXPECT_FALSE(standins::StampToSystemTime(kStampLimit, st));
  EXPECT_FALSE(standins::StampToSystemTime(~0ull, st));
  EXPECT_TRUE(Same(st, untouched));
  // Ticks below the millisecond are dropped.
  ASSERT_TRUE(standins::StampToSystemTime(9999, st));
  EXPECT_EQ(st.wMilliseconds, 0);

  // Every stamp (cut to the millisecond) comes back through the fields,
  // and consecutive days step the day of the week.
  std::mt19937_64 random(20240229);
  for (int i = 0; i < 20000; ++i) {
    // The bound keeps every date below the year 30828, which SystemTimeToStamp refuses. It also
    // leaves room under kStampLimit for the day added further down.
    unsigned __int64 stamp = random() % 9223149888000000000ull;  // up to the end of 30827
    ASSERT_TRUE(standins::StampToSystemTime(stamp, st)) << stamp;
    unsigned __int64 back = 0;
    ASSERT_TRUE(standins::SystemTimeToStamp(st, back)) << Show(st);
    // A millisecond is 10000 ticks, and the fields hold nothing finer: 12345678 comes back as
    // 12340000.
    EXPECT_EQ(back, stamp - stamp % 10000) << Show(st);
    SYSTEMTIME next;
    ASSERT_TRUE(standins::StampToSystemTime(stamp + 864000000000ull, next));
    // The remainder takes Saturday, 6, back to Sunday, 0.
    EXPECT_EQ(next.wDayOfWeek, (st.wDayOfWeek + 1) % 7) << Show(st);
  }
}

// --- Key names ----------------------------------------------------------------------

TEST(StandIns, KeyNamesOfCommonKeys) {
  struct Case {
    unsigned int key;
    const char* name;
  } cases[] = {
      {'A', "A"},          {'Z', "Z"},    {'0', "0"},       {0x70, "F1"},     {0x7B, "F12"},
      {0x08, "BackSpace"}, {0x09, "Tab"}, {0x0D, "Return"}, {0x1B, "Escape"}, {0x20, "space"},
      {0x2E, "KP_Delete"}, {0x141, "A"},  // only bits 0-7 count
      {0x00, ""},          {0x07, ""},    {0xFF, ""},
  };
  for (const Case& c : cases) {
    // Left unset on purpose of the check: KeyName must write the terminator even for a key without
    // a name, where it returns 0.
    char buffer[256];
    int n = standins::KeyName(c.key, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.name) << c.key;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.name))) << c.key;
  }
  char small[4] = "xyz";
  // The size includes the terminator, so 4 leaves room for three letters, and the result is the
  // length written, not the nine of the full name. With size 1 only the terminator fits.
  EXPECT_EQ(standins::KeyName(0x08, small, 4), 3);
  EXPECT_STREQ(small, "Bac");
  EXPECT_EQ(standins::KeyName(0x08, small, 1), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(standins::KeyName(0x08, nullptr, 10), 0);
  // The call before left a terminator here. With a letter in its place, a write despite size 0
  // would show.
  small[0] = 'q';
  EXPECT_EQ(standins::KeyName(0x08, small, 0), 0);
  EXPECT_EQ(small[0], 'q');
}

// --- Window frames ------------------------------------------------------------------

// The two frames of the generated dialogs, with and without a menu bar.
struct FrameCase {
  DWORD style;
  bool menu;
};
// The combinations that are compared with the system's own frames below.
const FrameCase kFrames[] = {
    {0x00C80000, false}, {0x00C80000, true}, {0x00CF0000, false}, {0x00CF0000, true}};

TEST(StandIns, AdjustWindowRectAddsTheFrame) {
  struct Case {
    int dpi;
    DWORD style;
    bool menu;
    // At 96 DPI the first style adds 3 at the sides and bottom and 22 at the top: 10 - 3 = 7 and
    // 20 - 22 = -2. A menu takes 19 more from the top, giving -21. Twice the DPI does not double
    // everything: the same style then adds 40 at the top but still 3 at the sides.
    RECT expected;  // for the client rectangle (10, 20) - (347, 100)
  } cases[] = {
      {96, 0x00C80000, false, Rect(7, -2, 350, 103)},
      {96, 0x00C80000, true, Rect(7, -21, 350, 103)},
      {96, 0x00CF0000, false, Rect(6, -3, 351, 104)},
      {96, 0x00CF0000, true, Rect(6, -22, 351, 104)},
      {192, 0x00C80000, false, Rect(7, -20, 350, 103)},
      {192, 0x00CF0000, true, Rect(5, -59, 352, 105)},
  };
  for (const Case& c : cases) {
    RECT rect = Rect(10, 20, 347, 100);
    // Grows the rectangle in place. The DPI is an argument, so the rows for 192 need no screen
    // with that setting.
    standins::AdjustWindowRect(rect, c.style, c.menu, c.dpi);
    EXPECT_EQ(rect.left, c.expected.left) << c.dpi << " " << c.style << " " << c.menu;
    EXPECT_EQ(rect.top, c.expected.top) << c.dpi << " " << c.style << " " << c.menu;
    EXPECT_EQ(rect.right, c.expected.right) << c.dpi << " " << c.style << " " << c.menu;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.dpi << " " << c.style << " " << c.menu;
  }
}

#ifdef _WIN32

// --- Against the real API -------------------------------------------------------------

// At the system's DPI (the test programs run at 96 DPI, the dialog tests'
// child process at 192 DPI holds the same again).
TEST(StandInsAgainstWindows, AdjustWindowRectEqualsTheSystemsFrames) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  for (const FrameCase& f : kFrames) {
    // The second rectangle starts at a negative coordinate and has another size: the frame must
    // depend on neither.
    for (const RECT& client : {Rect(0, 0, 337, 80), Rect(-40, 13, 1000, 700)}) {
      RECT ours = client, theirs = client;
      standins::AdjustWindowRect(ours, f.style, f.menu, dpi);
      ASSERT_TRUE(::AdjustWindowRect(&theirs, f.style, f.menu ? TRUE : FALSE));
      EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << f.style << " " << f.menu;
    }
  }
}

TEST(StandInsAgainstWindows, Cp1252ToCp437EqualsCharToOemForEveryByte) {
  // CharToOemA converts between the system's current pages. With other pages its answers would say
  // nothing about this table, so the test stops here.
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(GetOEMCP(), 437u);
  // Byte 0 is left out because it ends the string that CharToOemA reads; the tests of known values
  // cover it.
  for (int b = 1; b < 256; ++b) {
    char in[2] = {static_cast<char>(b), 0};
    char out[2] = {0, 0};
    ASSERT_TRUE(CharToOemA(in, out));
    EXPECT_EQ(static_cast<unsigned char>(standins::Cp1252ToCp437(in[0])),
              static_cast<unsigned char>(out[0]))
        << "byte " << b;
  }
}

TEST(StandInsAgainstWindows, KeyNamesEqualTheKeyboardDriversForEveryCode) {
  // Every one of the 256 codes, whole and cut to a small buffer.
  int named = 0;
  for (unsigned int key = 0; key < 256; ++key) {
    for (int size : {256, 4, 1}) {
      char real[256], ours[256];
      // Zeroed so that a call which writes nothing for a key without a name still leaves an empty
      // string to compare.
      std::memset(real, 0, sizeof real);
      std::memset(ours, 0, sizeof ours);
      UINT scan = MapVirtualKeyA(key, 0);
      // The function expects the scan code from bit 16 up. Bit 24, the flag for extended keys,
      // stays clear, so 0x2E gets the name of the keypad's key.
      int realLength = GetKeyNameTextA(static_cast<LONG>(scan << 16), real, size);
      int ourLength = standins::KeyName(key, ours, size);
      EXPECT_EQ(ourLength, realLength) << "key " << key << " size " << size;
      EXPECT_STREQ(ours, real) << "key " << key << " size " << size;
      // Counted at the full size only, so that each key counts once.
      if (size == 256 && realLength > 0) ++named;
    }
  }
  // Without names on either side all comparisons above would hold and prove nothing.
  EXPECT_GT(named, 90);  // letters, digits, function keys and the rest
}

TEST(StandInsAgainstWindows, SystemTimeToStampEqualsSystemTimeToFileTime) {
  const SYSTEMTIME valid[] = {
      Time(1601, 1, 1),
      Time(1601, 12, 31, 23, 59, 59, 999),
      Time(1700, 2, 28),
      Time(1752, 9, 3),
      Time(1899, 12, 31),
      Time(1970, 1, 1),
      Time(2000, 2, 29, 12, 30, 45, 500),
      Time(2024, 2, 29),
      Time(2024, 12, 31, 23, 59, 59, 999),
      Time(2038, 1, 19, 3, 14, 8),
      Time(9999, 12, 31, 23, 59, 59, 999),
      Time(30827, 12, 31, 23, 59, 59, 999),
      Time(2024, 5, 6, 1, 2, 3, 4, 6),  // a wrong day of the week
  };
  for (const SYSTEMTIME& st : valid) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft)) << Show(st);
    unsigned __int64 stamp = 0;
    ASSERT_TRUE(standins::SystemTimeToStamp(st, stamp)) << Show(st);
    // A FILETIME is two 32-bit halves. The cast applies before the shift; shifting a DWORD by 32
    // bits would be undefined.
    EXPECT_EQ(stamp, (unsigned __int64)ft.dwHighDateTime << 32 | ft.dwLowDateTime) << Show(st);
  }
  for (const InvalidCase& c : kInvalidTimes) {
    FILETIME ft;
    unsigned __int64 stamp = 0;
    EXPECT_FALSE(standins::SystemTimeToStamp(c.time, stamp)) << Show(c.time);
    if (!c.wineQuirk) {
      EXPECT_FALSE(SystemTimeToFileTime(&c.time, &ft)) << Show(c.time);
    }
  }

  // A sweep of dates: every valid one gives the system's stamp.
  std::mt19937 random(1601);
  for (int i = 0; i < 20000; ++i) {
    // Years run from 1601 to 30827, the range both sides accept, and days stop at 28 so that every
    // month has them. The order in which the arguments draw their random numbers is up to the
    // compiler, so the same seed may give other dates elsewhere; the message shows the date
    // itself.
    SYSTEMTIME st =
        Time(1601 + int(random() % 29227), 1 + int(random() % 12), 1 + int(random() % 28),
             int(random() % 24), int(random() % 60), int(random() % 60), int(random() % 1000));
    FILETIME ft;
    unsigned __int64 stamp = 0;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft)) << Show(st);
    ASSERT_TRUE(standins::SystemTimeToStamp(st, stamp)) << Show(st);
    EXPECT_EQ(stamp, (unsigned __int64)ft.dwHighDateTime << 32 | ft.dwLowDateTime) << Show(st);
  }
}

TEST(StandInsAgainstWindows, StampToSystemTimeEqualsFileTimeToSystemTime) {
  std::mt19937_64 random(30827);
  // Both sides must agree on whether a stamp is accepted. The fields are compared only if the
  // system accepted it, as a refusal gives no date.
  auto compare = [](unsigned __int64 stamp) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(stamp);
    ft.dwHighDateTime = static_cast<DWORD>(stamp >> 32);
    SYSTEMTIME real = Time(1, 1, 1), ours = Time(1, 1, 1);
    BOOL realOk = FileTimeToSystemTime(&ft, &real);
    bool ourOk = standins::StampToSystemTime(stamp, ours);
    EXPECT_EQ(ourOk, realOk != FALSE) << stamp;
    if (realOk) {
      EXPECT_TRUE(Same(ours, real)) << stamp << ": " << Show(ours) << " / " << Show(real);
    }
  };
  // Mostly neighbours on both sides of a border: 9999 and 10000 for the first millisecond, the
  // last tick of the first day and the next one, the end of the year 9999, and the limit itself.
  const unsigned __int64 edges[] = {0,
                                    1,
                                    9999,
                                    10000,
                                    864000000000ull - 1,
                                    864000000000ull,
                                    116444736000000000ull,
                                    125962560000000000ull,
                                    2650467743999999999ull,
                                    2650467744000000000ull,
                                    kStampLimit - 1,
                                    kStampLimit,
                                    ~0ull};
  for (unsigned __int64 stamp : edges) compare(stamp);
  for (int i = 0; i < 20000; ++i) compare(random() % kStampLimit);
  // The sum reaches at most the largest 64-bit value, so it cannot wrap round into the accepted
  // half.
  for (int i = 0; i < 200; ++i) compare(kStampLimit + random() % kStampLimit);
  // Day after day across leap years and century boundaries.
  for (unsigned __int64 day = 109000; day < 111000; ++day) compare(day * 864000000000ull + 1234567);
  // The first sweep runs from 1899 into 1904, over 1900, which has no leap day; this one from the
  // end of 1997 into 2004, over 2000, which has one. The odd ticks put a time within the day:
  // 7654321 is 765 ms and a rest that must be dropped.
  for (unsigned __int64 day = 145000; day < 147500; ++day) compare(day * 864000000000ull + 7654321);
}

#endif  // _WIN32

}  // namespace
