// The text items: whole-text forms and notifications, the one-word form of
// the bare template, byte order, fonts, file names, dates and their
// conversions, copies, and the value access for any text item.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CCondition.h"
#include "Platform.h"
#include "TavexDataNumeric.h"
#include "TavexDataResult.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

struct NotifyCounter {
  int iCalls = 0;
  // Being static, it fits a plain callback pointer; the counter itself comes in through lpData.
  static bool Count(CNotifier*, void* lpData) {
    ++static_cast<NotifyCounter*>(lpData)->iCalls;
    return true;
  }
  // The notifier keeps the address of this counter, so the counter must neither move nor go away
  // while the watched item can still notify.
  void Watch(CNotifier& notifier) { notifier.OnNotify(&NotifyCounter::Count, this); }
};

// It always refuses, so an item that holds it fails Validate. CheckClone uses that to show whether
// a copy took the condition over.
struct FalseCondition : CCondition {
  bool Validate() override { return false; }
};

// --- Whole-text form and notifications ----------------------------------------

// Runs the common behaviour of the text classes on a fresh item whose value
// is "start", held by a storage whose notifications are counted too.
template <class Item>
void CheckWholeTextAndNotifications(Item* lpItem) {
  // Several classes run through this one function, so the item's code is added to each failure
  // message to tell which of them failed.
  SCOPED_TRACE(lpItem->GetCode());
  TavexDataStorage storage("root", "Root");
  // Callers pass a newly created item and keep no pointer to it. From here on the item has a
  // parent, which is needed to count the parent's notifications.
  storage.Add(lpItem, 0);
  NotifyCounter item, parent;
  item.Watch(*lpItem);
  parent.Watch(storage);

  // Leading, double and trailing blanks, a tab and a line break are all present, so trimming the
  // text, reading one word or reading one line would each alter it.
  const String sPadded = "  two  words \t\r\n and a second line  ";
  EXPECT_TRUE(lpItem->FromString(sPadded));
  EXPECT_EQ(lpItem->Get(), sPadded);
  EXPECT_EQ(lpItem->ToString(), sPadded);
  EXPECT_EQ(lpItem->ToUserString(), sPadded);
  EXPECT_TRUE(lpItem->FromString(""));
  EXPECT_EQ(lpItem->Get(), "");
  EXPECT_TRUE(lpItem->FromString(sPadded));
  // The value has changed three times, from "start" to the padded text, to empty and back, yet
  // nobody was notified. In these classes FromString is silent, unlike the bare template, which
  // notifies when the text read differs from the default.
  EXPECT_EQ(item.iCalls, 0);
  EXPECT_EQ(parent.iCalls, 0);

  // The counts that follow go up only on a real change: the same text leaves 0, "other" gives 1,
  // "Other" gives 2, and the Reset to "start" gives 3. The second Reset finds the default already
  // there and adds nothing.
  EXPECT_TRUE(lpItem->Set(sPadded));  // the same text
  EXPECT_EQ(item.iCalls, 0);
  EXPECT_TRUE(lpItem->Set("other"));
  EXPECT_EQ(item.iCalls, 1);
  EXPECT_EQ(parent.iCalls, 1);
  EXPECT_TRUE(lpItem->Set("Other"));  // letter case counts
  EXPECT_EQ(item.iCalls, 2);

  lpItem->Reset();
  EXPECT_EQ(lpItem->Get(), "start");
  EXPECT_EQ(item.iCalls, 3);
  EXPECT_EQ(parent.iCalls, 3);
  lpItem->Reset();
  EXPECT_EQ(item.iCalls, 3);

  EXPECT_TRUE(lpItem->Check());
  EXPECT_FALSE(lpItem->Calc());
}

TEST(TavexDataText, WholeTextFormAndNotifications) {
  CheckWholeTextAndNotifications(new TavexDataString("s", "S", "start"));
  CheckWholeTextAndNotifications(new TavexDataFolder("f", "F", "start"));
  CheckWholeTextAndNotifications(new TavexDataMultilineText("m", "M", "start"));
  CheckWholeTextAndNotifications(new TavexDataFileName("n", "N", "start", "*.*|*.*"));
  CheckWholeTextAndNotifications(new TavexDataDate("d", "D", "start"));
}

TEST(TavexDataText, TypesAndSubTypes) {
  std::unique_ptr<TavexData> items[] = {
      std::make_unique<TavexDataString>("a", "A", ""),
      std::make_unique<TavexDataFont>("a", "A", "", 0, 0, 0, 0),
      std::make_unique<TavexDataFileName>("a", "A", "", ""),
      std::make_unique<TavexDataFolder>("a", "A", ""),
      std::make_unique<TavexDataDate>("a", "A", ""),
      std::make_unique<TavexDataMultilineText>("a", "A", ""),
      std::make_unique<TavexDataResult>("a", "A", nullptr, nullptr),
  };
  // The check relies on order twice: the sub type constants must be consecutive from
  // TAVEXSUBTYPESTRING, and the items above must be listed in that same order. A new class in the
  // middle of either list has to be placed in the other too.
  int iSubType = TAVEXSUBTYPESTRING;
  for (const auto& lpItem : items) {
    EXPECT_EQ(lpItem->GetType(), TAVEXTYPESTRING);
    EXPECT_EQ(lpItem->GetSubType(), iSubType++);
  }
}

// --- The bare template: one word ----------------------------------------------

typedef TavexDataTemplate<String, TAVEXTYPESTRING, TAVEXSUBTYPESTRING> BareText;

TEST(TavexDataTemplateString, ReadsOneWordAndWritesTheValueUnchanged) {
  struct Case {
    const char* lpszText;
    bool bRead;
    const char* lpszValue;
  } cases[] = {
      {"word", true, "word"},
      {"  \t first second", true, "first"},
      {"\xE9t\xE9\n suite", true, "\xE9t\xE9"},
      {"", false, "default"},  // the default, not the value held before
      {" \t\r\n ", false, "default"},
  };
  // Reading skips leading white space and stops at the next, so "  \t first second" gives "first".
  // With no word to read, the item ends at "default" and not at "before", because the default is
  // put in ahead of the read.
  for (const Case& c : cases) {
    BareText item("n", "N", "default");
    item.Set("before");
    // Opened after Set, the capture shows that a text without a word is refused quietly. A console
    // line appears only when Set itself refuses, as the Stubborn test shows.
    ConsoleCapture capture;
    EXPECT_EQ(item.FromString(c.lpszText), c.bRead) << '"' << c.lpszText << '"';
    EXPECT_EQ(item.Get(), c.lpszValue) << '"' << c.lpszText << '"';
    EXPECT_TRUE(capture.entries().empty());
  }
  // Writing and reading are not symmetrical here: the value is written with its blanks, but
  // reading that text back would keep only "two".
  BareText item("n", "N", " two words ");
  EXPECT_EQ(item.ToString(), " two words ");

  // The default goes back silently: reading it notifies nobody.
  NotifyCounter counter;
  counter.Watch(item);
  item.Set("other");
  EXPECT_EQ(counter.iCalls, 1);
  // Trace: "other" is silently replaced by the default " two words ", then the word "two" differs
  // from it, so Set notifies once and the count goes from 1 to 2.
  EXPECT_TRUE(item.FromString(" two"));
  EXPECT_EQ(counter.iCalls, 2);
  // This puts the default text back as the value, and the count is cleared so that only the
  // failing read below is measured.
  item.Set(" two words ");
  counter.iCalls = 0;
  EXPECT_FALSE(item.FromString(""));
  EXPECT_EQ(counter.iCalls, 0);
}

TEST(TavexDataTemplateString, RefusedSetIsLoggedByTheTemplate) {
  // Overriding Set to refuse everything reaches the one failure that a readable word can meet, and
  // shows that FromString stores its result through the virtual Set.
  struct Stubborn : BareText {
    Stubborn() : BareText("s", "S", "a") {}
    bool Set(const String&) override { return false; }
  } item;
  ConsoleCapture capture;
  TavexData& base = item;
  EXPECT_FALSE(base.FromString("word"));
  ASSERT_EQ(capture.lines().size(), 1u);
  const std::string sLine = capture.lines()[0];
  // rfind with start position 0 can match only at the beginning, so this is a test for the prefix.
  // The numbers after the unit name are left unchecked.
  EXPECT_EQ(sLine.rfind("TavexDataTemplate ", 0), 0u) << sLine;
  EXPECT_NE(sLine.find(" : !(Set(temp))"), std::string::npos) << sLine;
  EXPECT_EQ(capture.entries()[0].attribute, 12);
}

TEST(TavexDataTemplateString, CloneIsABareItemWithTheValueAsDefault) {
  BareText item("n", "N", "default");
  item.Set("current");
  std::unique_ptr<TavexData> lpClone(item.Clone());
  BareText* lpCopy = dynamic_cast<BareText*>(lpClone.get());
  ASSERT_NE(lpCopy, nullptr);
  // Setting another value and resetting brings out the copy's default: "current", the source's
  // value at the time of the copy, and not "default".
  lpCopy->Set("x");
  lpCopy->Reset();
  EXPECT_EQ(lpCopy->Get(), "current");
}

// --- Comparison -----------------------------------------------------------------

TEST(TavexDataText, CompareOrdersUnsignedBytes) {
  // The sign is the reverse of strcmp: 1 means that this item sorts before the other. So "abc"
  // against "abd" gives 1, and "ab" against "abc" gives 1 because a prefix comes first.
  struct Case {
    const char* lpszThis;
    const char* lpszOther;
    int iResult;  // this->Compare(other)
  } cases[] = {
      {"abc", "abd", 1},    {"abd", "abc", -1},    {"abc", "abc", 0}, {"ab", "abc", 1},
      {"abc", "ab", -1},    {"", "a", 1},          {"a", "B", -1},    {"B", "a", 1},
      {"a", "A", -1},       {"z", "\xE9t\xE9", 1},  // bytes from 0x80 are above the ASCII ones
      {"\xE9", "\x7F", -1},
  };
  // The pair "z" and "\xE9t\xE9" depends on unsigned bytes: 0x7A is below 0xE9, which gives 1. As
  // signed chars, 0xE9 would be -23 and the result would turn to -1. The file name class is held
  // to the same order.
  for (const Case& c : cases) {
    TavexDataString a("a", "A", c.lpszThis), b("b", "B", c.lpszOther);
    EXPECT_EQ(a.Compare(&b), c.iResult) << c.lpszThis << " / " << c.lpszOther;
    TavexDataFileName fa("a", "A", c.lpszThis, ""), fb("b", "B", c.lpszOther, "");
    EXPECT_EQ(fa.Compare(&fb), c.iResult) << c.lpszThis << " / " << c.lpszOther;
  }
}

TEST(TavexDataText, CompareWithAnotherKindIsZero) {
  // The texts "a" and "z" differ on purpose: if the two classes were compared by text, the result
  // would be 1 and -1 instead of 0. Null is accepted as the other item and also gives 0.
  TavexDataString text("a", "A", "a");
  TavexDataFolder folder("b", "B", "z");
  TavexDataInt number("c", "C", 5);
  TavexData bare("d", "D", TAVEXTYPESTRING, TAVEXSUBTYPESTRING);  // right ids, wrong class
  EXPECT_EQ(text.Compare(&folder), 0);
  EXPECT_EQ(folder.Compare(&text), 0);
  EXPECT_EQ(text.Compare(&number), 0);
  EXPECT_EQ(text.Compare(&bare), 0);
  EXPECT_EQ(text.Compare(nullptr), 0);
}

// --- Fonts ----------------------------------------------------------------------

TEST(TavexDataFont, TextFormBothWays) {
  // The constructor takes the face first, but the text form puts it last, after height, bold,
  // italic and underline. A face name may contain blanks, so only the end of the text can hold it
  // without quotes.
  TavexDataFont font("f", "F", "Times New Roman", -13, 1, 0, 0);
  EXPECT_EQ(font.ToString(), "-13 1 0 0 Times New Roman");
  EXPECT_EQ(font.ToUserString(), "-13 1 0 0 Times New Roman");

  // Every field differs from the source font, so each one checked below must have come from the
  // text.
  TavexDataFont back("g", "G", "Arial", 8, 0, 1, 1);
  NotifyCounter counter;
  counter.Watch(back);
  EXPECT_TRUE(back.FromString(font.ToString()));
  EXPECT_EQ(back.GetFont(), "Times New Roman");
  EXPECT_EQ(back.Get(), "Times New Roman");
  EXPECT_EQ(back.GetHeight(), -13);
  EXPECT_TRUE(back.GetBold());
  EXPECT_FALSE(back.GetItalic());
  EXPECT_FALSE(back.GetUnderline());
  EXPECT_EQ(back.ToString(), "-13 1 0 0 Times New Roman");
  EXPECT_EQ(counter.iCalls, 0);

  // Flags are kept as given.
  back.SetBold(700);
  EXPECT_TRUE(back.GetBold());
  EXPECT_EQ(back.ToString(), "-13 700 0 0 Times New Roman");

  // A font without a face name prints the integers alone, and that text
  // reads back as itself.
  TavexDataFont noFace("h", "H", "Arial", 0, 0, 0, 0);
  // Four integers are a complete text. The missing face is stored as empty and does not leave
  // "Arial" in place.
  EXPECT_TRUE(noFace.FromString("1 2 3 4"));
  EXPECT_EQ(noFace.GetFont(), "");
  EXPECT_EQ(noFace.ToString(), "1 2 3 4");
  EXPECT_TRUE(noFace.FromString(noFace.ToString()));
  EXPECT_EQ(noFace.ToString(), "1 2 3 4");
}

TEST(TavexDataFont, FromStringStoresWhatItReads) {
  // Fields are stored one by one as they are read, so a failed read leaves a mixture. "12 1 0"
  // sets height, bold and italic, then fails; underline stays 1 and the face stays "Arial". A
  // height too large for an int stores nothing at all.
  struct Case {
    const char* lpszText;
    bool bRead;
    int iHeight, iBold, iItalic, iUnderline;
    const char* lpszFace;
  } cases[] = {
      // Start: height 8, bold 0, italic 1, underline 1, face Arial.
      {"12 1 0", false, 12, 1, 0, 1, "Arial"},
      {"12 1 0 x Courier", false, 12, 1, 0, 1, "Arial"},
      {"x 1 0 0 Courier", false, 8, 0, 1, 1, "Arial"},
      {"", false, 8, 0, 1, 1, "Arial"},
      {"99999999999 0 0 0 Courier", false, 8, 0, 1, 1, "Arial"},
      {"10 0 0 0", true, 10, 0, 0, 0, ""},
      {"10 0 0 0   ", true, 10, 0, 0, 0, ""},
      {" \t+10  -1 2\n3   Courier New  ", true, 10, -1, 2, 3, "Courier New  "},
      {"10 0 0 0 First line\nSecond line", true, 10, 0, 0, 0, "First line"},
      {"10 0 0 0Courier", true, 10, 0, 0, 0, "Courier"},
  };
  for (const Case& c : cases) {
    // Each case needs a new font, since a failed read keeps the earlier fields and would otherwise
    // show those of the case before.
    TavexDataFont font("f", "F", "Arial", 8, 0, 1, 1);
    NotifyCounter counter;
    counter.Watch(font);
    EXPECT_EQ(font.FromString(c.lpszText), c.bRead) << '"' << c.lpszText << '"';
    EXPECT_EQ(font.GetHeight(), c.iHeight) << '"' << c.lpszText << '"';
    // Without a face name, the integers alone.
    const std::string sFace = *c.lpszFace ? std::string(" ") + c.lpszFace : std::string();
    // The whole text is compared because it shows the flags as numbers. The getters would not tell
    // 2 from 3 or from any other non-zero value.
    EXPECT_EQ(font.ToString(), String().format("%d %d %d %d%s", c.iHeight, c.iBold, c.iItalic,
                                               c.iUnderline, sFace.c_str()))
        << '"' << c.lpszText << '"';
    EXPECT_EQ(counter.iCalls, 0);
  }
}

TEST(TavexDataFont, ResetRestoresTheFaceOnly) {
  TavexDataFont font("f", "F", "Arial", -13, 1, 0, 0);
  NotifyCounter counter;
  counter.Watch(font);
  // SetFont changes the face without notifying, whereas Set on the same item would. The later
  // Reset still notifies once, because it finds "Courier" in place of "Arial".
  font.SetFont("Courier");  // silent
  EXPECT_EQ(counter.iCalls, 0);
  EXPECT_EQ(font.Get(), "Courier");
  font.SetHeight(20);
  font.SetBold(0);
  font.SetItalic(1);
  font.SetUnderline(1);
  font.Reset();
  EXPECT_EQ(counter.iCalls, 1);
  // The four numbers keep the values set by hand. There is no default for them to return to, so
  // code that needs the initial height or flags must keep them itself.
  EXPECT_EQ(font.ToString(), "20 0 1 1 Arial");
}

TEST(TavexDataFont, CloneCarriesTheFields) {
  TavexDataFont font("Police", "Font", "Arial", -13, 1, 0, 0);
  font.Set("Verdana");
  font.SetItalic(1);
  // A value other than 0 and 1 shows that the clone copies the number and not just whether it is
  // set.
  font.SetUnderline(4);
  std::unique_ptr<TavexData> lpClone(font.Clone());
  TavexDataFont* lpCopy = dynamic_cast<TavexDataFont*>(lpClone.get());
  ASSERT_NE(lpCopy, nullptr);
  EXPECT_EQ(lpCopy->ToString(), "-13 1 1 4 Verdana");
  lpCopy->Set("x");
  lpCopy->Reset();
  EXPECT_EQ(lpCopy->Get(), "Verdana");
}

// --- Copies ---------------------------------------------------------------------

template <class Item>
void CheckClone(Item* lpSource) {
  SCOPED_TRACE(lpSource->GetCode());
  TavexDataStorage storage("root", "Root");
  storage.Add(lpSource, 0);
  FalseCondition condition;
  NotifyCounter counter;
  // Condition, flags and callback are given to the source so that the checks on the copy mean
  // something: a copy that took them over would fail Validate, have the flags 0x0B and raise the
  // counter.
  lpSource->SetCondition(&condition, false);
  lpSource->SetFlags(0x0B);
  counter.Watch(*lpSource);
  lpSource->Set("current");

  std::unique_ptr<TavexData> lpClone(lpSource->Clone());
  Item* lpCopy = dynamic_cast<Item*>(lpClone.get());
  // The cast fails if Clone was not overridden for the class and returned some other type;
  // stopping here avoids using a null pointer below.
  ASSERT_NE(lpCopy, nullptr);
  EXPECT_EQ(lpCopy->GetName(), lpSource->GetName());
  EXPECT_EQ(lpCopy->GetCode(), lpSource->GetCode());
  EXPECT_EQ(lpCopy->GetSubType(), lpSource->GetSubType());
  EXPECT_EQ(lpCopy->Get(), "current");
  EXPECT_EQ(lpCopy->GetParent(), nullptr);
  EXPECT_EQ(lpCopy->GetFlags(), 0u);
  EXPECT_TRUE(lpCopy->Validate());
  // Set("current") has already counted on the source, so the counter is cleared. After that it can
  // rise only if the copy carries the callback.
  counter.iCalls = 0;
  lpCopy->Set("changed");
  EXPECT_EQ(counter.iCalls, 0);
  lpCopy->Reset();
  EXPECT_EQ(lpCopy->Get(), "current");  // the source's value became the default
}

// The value "current" is also given to the date item: Set takes any text, and a date is
// interpreted only when it is converted or compared.
TEST(TavexDataText, CloneOfEachClass) {
  CheckClone(new TavexDataString("s", "S", "start"));
  CheckClone(new TavexDataFolder("f", "F", "start"));
  CheckClone(new TavexDataMultilineText("m", "M", "start"));
  CheckClone(new TavexDataDate("d", "D", "start"));
  CheckClone(new TavexDataFileName("n", "N", "start", "Logs (*.log)|*.log"));
  CheckClone(new TavexDataFont("t", "T", "start", 10, 0, 0, 0));
}

TEST(TavexDataFileName, ExtensionIsTheFilterAlsoOnACopy) {
  const char* lpszFilter = "Fichiers de log (*.log;*.txt)|*.log;*.txt|Tous les fichiers (*.*)|*.*";
  TavexDataFileName item("Log", "LogFile", "C:\\log.txt", lpszFilter);
  // GetExtension gives the whole filter text with its descriptions and bars, not a single
  // extension such as ".log".
  EXPECT_EQ(item.GetExtension(), lpszFilter);
  EXPECT_EQ(item.ToString(), "C:\\log.txt");
  std::unique_ptr<TavexData> lpClone(item.Clone());
  TavexDataFileName* lpCopy = dynamic_cast<TavexDataFileName*>(lpClone.get());
  ASSERT_NE(lpCopy, nullptr);
  EXPECT_EQ(lpCopy->GetExtension(), lpszFilter);
  EXPECT_EQ(lpCopy->Get(), "C:\\log.txt");
}

// --- Dates ----------------------------------------------------------------------

SYSTEMTIME Time(int iDay, int iMonth, int iYear, int iHour, int iMinute, int iSecond) {
  SYSTEMTIME st = {};
  st.wDay = static_cast<WORD>(iDay);
  st.wMonth = static_cast<WORD>(iMonth);
  st.wYear = static_cast<WORD>(iYear);
  st.wHour = static_cast<WORD>(iHour);
  st.wMinute = static_cast<WORD>(iMinute);
  st.wSecond = static_cast<WORD>(iSecond);
  return st;
}

std::string Show(const SYSTEMTIME& st) {
  return String().format("%u/%u/%u %u:%u:%u dow %u ms %u", st.wDay, st.wMonth, st.wYear, st.wHour,
                         st.wMinute, st.wSecond, st.wDayOfWeek, st.wMilliseconds);
}

// All eight fields count, so a conversion that worked out the day of the week would not match a
// value made by Time.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
         a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
         a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// The system's own conversions (the library keeps its platform layer to
// itself on Windows).
bool Stamp(const SYSTEMTIME& st, unsigned __int64& uStamp) {
#ifdef _WIN32
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  // The fields are converted as they stand, with no time zone applied.
  uStamp = (static_cast<unsigned __int64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return true;
#else
  return platform::SystemTimeToStamp(st, uStamp);
#endif
}

SYSTEMTIME Now() {
#ifdef _WIN32
  SYSTEMTIME st;
  GetLocalTime(&st);
  return st;
#else
  return platform::LocalTime();
#endif
}

// Units of 100 nanoseconds since 1 January 1601: 12,722,947,750 seconds times 10,000,000.
const unsigned __int64 kStamp20040305 = 127229477500000000ull;  // 05/03/2004 08:09:10

TEST(TavexDataDate, ConversionsBothWays) {
  TavexDataDate date("d", "D", "05/03/2004 08:09:10");
  const SYSTEMTIME st = date.ToSystemTime();
  EXPECT_TRUE(Same(st, Time(5, 3, 2004, 8, 9, 10))) << Show(st);
  EXPECT_EQ(date.ToTimeStamp(), kStamp20040305);

  TavexDataDate other("e", "E", "");
  NotifyCounter counter;
  counter.Watch(other);
  other.FromSystemTime(st);
  EXPECT_EQ(other.Get(), "05/03/2004 08:09:10");
  EXPECT_EQ(counter.iCalls, 1);
  // The same time gives the same text, so the value does not change and the count stays at 1.
  other.FromSystemTime(st);
  EXPECT_EQ(counter.iCalls, 1);

  // The day of the week and the milliseconds are dropped.
  SYSTEMTIME stMore = Time(1, 2, 987, 23, 59, 58);
  stMore.wDayOfWeek = 3;
  stMore.wMilliseconds = 999;
  other.FromSystemTime(stMore);
  EXPECT_EQ(other.Get(), "01/02/0987 23:59:58");

  TavexDataDate fromStamp("f", "F", "");
  // 9,999,999 units are one short of a full second, so rounding instead of dropping would show
  // 08:09:11.
  fromStamp.FromTimeStamp(kStamp20040305 + 9999999);  // the fraction of a second is dropped
  EXPECT_EQ(fromStamp.Get(), "05/03/2004 08:09:10");
  // 86,400 seconds times 10,000,000 is exactly one day after the start of the count, hence 2
  // January 1601.
  fromStamp.FromTimeStamp(864000000000ull);
  EXPECT_EQ(fromStamp.Get(), "02/01/1601 00:00:00");
}

TEST(TavexDataDate, StampTheSystemRefusesLeavesTheValue) {
  TavexDataDate date("d", "D", "05/03/2004 08:09:10");
  NotifyCounter counter;
  counter.Watch(date);
  // Both stamps have the top bit set, which the system's conversion does not accept. The item
  // keeps its text and notifies nobody, and as the call reports nothing, a caller sees the refusal
  // only by the unchanged value.
  date.FromTimeStamp(0x8000000000000000ull);
  date.FromTimeStamp(~0ull);
  EXPECT_EQ(date.Get(), "05/03/2004 08:09:10");
  EXPECT_EQ(counter.iCalls, 0);
}

struct DateReadCase {
  // stTime holds the fields as they are read, even when they form no real date: the text
  // "31/02/2005 00:00:00" gives day 31 and month 2. Whether they form a time is decided later, by
  // the stamp.
  const char* lpszText;
  SYSTEMTIME stTime;
  bool bStamp;  // whether the fields make a time the system accepts
};

// Two digits at most are read for a day. In "123/04/2004" that gives 12, the "3" is taken as the
// separator, and the month then meets "/" and fails, so month, year and time stay 0.
const DateReadCase kDateReads[] = {
    {"05/03/2004 08:09:10", Time(5, 3, 2004, 8, 9, 10), true},
    {"5-3-2004T8.9.10", Time(5, 3, 2004, 8, 9, 10), true},  // any separator
    {" 5/ 3/2004  8: 9:10", Time(5, 3, 2004, 8, 9, 10), true},
    {"05/03/2004 08:09:10 and more", Time(5, 3, 2004, 8, 9, 10), true},
    {"05/03/2004", Time(5, 3, 2004, 0, 0, 0), true},
    {"31/02/2005 00:00:00", Time(31, 2, 2005, 0, 0, 0), false},
    {"05/00/2004 08:09:10", Time(5, 0, 2004, 8, 9, 10), false},
    {"05/03", Time(5, 3, 0, 0, 0, 0), false},
    {"05/03/20045", Time(5, 3, 2004, 0, 0, 0), true},  // four digits, then "5" separates
    {"123/04/2004", Time(12, 0, 0, 0, 0, 0), false},   // "3" is the separator
    {"abc", Time(0, 0, 0, 0, 0, 0), false},
    {"25/12/2004 24:00:00", Time(25, 12, 2004, 24, 0, 0), false},
};

TEST(TavexDataDate, ReadingTheText) {
  for (const DateReadCase& c : kDateReads) {
    TavexDataDate date("d", "D", c.lpszText);
    const SYSTEMTIME st = date.ToSystemTime();
    EXPECT_TRUE(Same(st, c.stTime)) << c.lpszText << ": " << Show(st);
    unsigned __int64 uExpected = 0;
    // This checks the table itself against the system, so that a wrong bStamp is not mistaken for
    // an error of the date item.
    EXPECT_EQ(Stamp(c.stTime, uExpected), c.bStamp) << c.lpszText;
    // Fields that form no valid time give the stamp 0, with no other sign of failure.
    EXPECT_EQ(date.ToTimeStamp(), c.bStamp ? uExpected : 0u) << c.lpszText;
  }
}

// The reading is the C library's with the pattern of the settings files.
TEST(TavexDataDate, ReadsAsTheCLibraryDoes) {
  for (const DateReadCase& c : kDateReads) {
    // sscanf leaves the fields it does not reach untouched, so they must start at 0. This is what
    // makes "05/03/2004" midnight.
    int iFields[6] = {0, 0, 0, 0, 0, 0};
    char cSeparator = 0;
    // The width limits the digits, while %02d also skips blanks before a number, so " 5/ 3" reads
    // as 5 and 3. %c takes exactly one character of any kind, which is why each separator is free;
    // its value is not looked at.
    std::sscanf(c.lpszText, "%02d%c%02d%c%04d%c%02d%c%02d%c%02d", &iFields[0], &cSeparator,
                &iFields[1], &cSeparator, &iFields[2], &cSeparator, &iFields[3], &cSeparator,
                &iFields[4], &cSeparator, &iFields[5]);
    const SYSTEMTIME stLibrary =
        Time(iFields[0], iFields[1], iFields[2], iFields[3], iFields[4], iFields[5]);
    EXPECT_TRUE(Same(stLibrary, c.stTime)) << c.lpszText << ": " << Show(stLibrary);
  }
}

TEST(TavexDataDate, EmptyValueIsNow) {
  TavexDataDate date("d", "D", "");
  // The clock cannot be predicted, so the item's answers are enclosed between two readings of it.
  // The order of the calls is essential: before, stamp, fields, after. A local clock set back
  // during the test would break the chain.
  unsigned __int64 uBefore = 0, uAfter = 0;
  ASSERT_TRUE(Stamp(Now(), uBefore));
  const unsigned __int64 uStamp = date.ToTimeStamp();
  const SYSTEMTIME st = date.ToSystemTime();
  ASSERT_TRUE(Stamp(Now(), uAfter));
  EXPECT_LE(uBefore, uStamp);
  EXPECT_LE(uStamp, uAfter);
  unsigned __int64 uFields = 0;
  // The fields are turned into a stamp so that they can take part in the same comparison. They
  // were read after uStamp and before uAfter.
  ASSERT_TRUE(Stamp(st, uFields)) << Show(st);
  EXPECT_LE(uStamp, uFields);
  EXPECT_LE(uFields, uAfter);
  EXPECT_EQ(date.Get(), "");  // reading the clock changes nothing

  TavexDataDate past("p", "P", "01/01/2000 00:00:00");
  // An empty date stands for the present in comparisons too, so it is later than the year 2000 and
  // gives -1.
  EXPECT_EQ(date.Compare(&past), -1);
  EXPECT_EQ(past.Compare(&date), 1);
}

TEST(TavexDataDate, CompareByStamp) {
  TavexDataDate later("a", "A", "01/01/2005 00:00:00");
  TavexDataDate earlier("b", "B", "31/12/2004 23:59:59");
  // The sign follows the text items: 1 when this item comes first. The two times are one second
  // apart, across the change of year; compared as text, "31/12/2004" would wrongly sort after
  // "01/01/2005".
  EXPECT_EQ(earlier.Compare(&later), 1);
  EXPECT_EQ(later.Compare(&earlier), -1);
  TavexDataDate same("c", "C", "1/1/2005 0:0:0");  // another text, the same time
  EXPECT_EQ(later.Compare(&same), 0);
  // A text the system refuses stamps as 0, before every valid date.
  TavexDataDate invalid("d", "D", "00/00/0000 00:00:00");
  // The refused text counts as stamp 0, so it sorts first and raises no error. Two refused dates
  // would both be 0.
  EXPECT_EQ(invalid.Compare(&earlier), 1);
  EXPECT_EQ(earlier.Compare(&invalid), -1);
  // A text item is another kind, whatever its text.
  TavexDataString text("e", "E", "01/01/2005 00:00:00");
  EXPECT_EQ(later.Compare(&text), 0);
  EXPECT_EQ(text.Compare(&later), 0);
}

// --- Any text item --------------------------------------------------------------

bool Constant(TavexDataStorage*, String& sValue, void*) {
  sValue = "computed";
  return true;
}

TEST(TavexGetTextValue, GivesTheValueOfEveryTextClass) {
  // The raw pointer stays for the Calc call further down. The vector takes ownership of the item,
  // so the pointer is good only while the vector lives.
  TavexDataResult* lpResult = new TavexDataResult("r", "R", &Constant, nullptr);
  std::vector<std::unique_ptr<TavexData>> items;
  items.emplace_back(new TavexDataString("a", "A", "string"));
  items.emplace_back(new TavexDataFont("a", "A", "Arial", -13, 1, 0, 0));
  items.emplace_back(new TavexDataFileName("a", "A", "C:\\a.txt", "*.txt"));
  items.emplace_back(new TavexDataFolder("a", "A", "C:\\"));
  items.emplace_back(new TavexDataDate("a", "A", "05/03/2004 08:09:10"));
  items.emplace_back(new TavexDataMultilineText("a", "A", "line 1\r\nline 2"));
  items.emplace_back(new BareText("a", "A", "bare"));
  items.emplace_back(lpResult);
  // The values stand in the order in which the items were added. The font gives its face alone,
  // without the numbers of its text form, and the result gives an empty text because Calc has not
  // run yet.
  const char* lpszValues[] = {
      "string",           "Arial", "C:\\a.txt", "C:\\", "05/03/2004 08:09:10",
      "line 1\r\nline 2", "bare",  ""};
  for (size_t i = 0; i < items.size(); ++i) {
    // The starting text makes a missing write visible, which matters most for the last item, whose
    // expected value is empty.
    String sValue = "unchanged";
    EXPECT_TRUE(TavexGetTextValue(items[i].get(), sValue)) << i;
    EXPECT_EQ(sValue, lpszValues[i]) << i;
  }
  // The result's cached value, computed by its last Calc.
  lpResult->Calc();
  String sValue;
  EXPECT_TRUE(TavexGetTextValue(lpResult, sValue));
  EXPECT_EQ(sValue, "computed");
}

TEST(TavexGetTextValue, FalseForNullAndOtherKinds) {
  TavexDataInt number("n", "N", 5);
  TavexDataStorage storage("s", "S");
  TavexData bare("b", "B", TAVEXTYPESTRING, TAVEXSUBTYPESTRING);  // text ids, not a text class
  // The last item carries the type and sub type of a string but is a plain TavexData, so the
  // answer must come from its class and not from its ids. On false the output text is left as it
  // was.
  TavexData* lpItems[] = {nullptr, &number, &storage, &bare};
  for (TavexData* lpItem : lpItems) {
    String sValue = "unchanged";
    EXPECT_FALSE(TavexGetTextValue(lpItem, sValue));
    EXPECT_EQ(sValue, "unchanged");
  }
}

}  // namespace
