// The numeric items: reading and printing, comparison, bounds, the colour
// and hot-key displays, and copies of every class.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Platform.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexLang.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;
using testsupport::TempDir;

namespace {

// --- Reading ---------------------------------------------------------------

struct IntReadCase {
  // Text handed to FromString.
  const char* lpszText;
  // Expected return value: whether a number was found at the start of the text.
  bool bRead;
  // Expected value afterwards; for a failed read this is the item's default.
  int iValue;
};

TEST(TavexDataInt, FromStringReadsALeadingDecimalNumber) {
  // Leading white space and one sign are accepted and reading stops at the first character that is
  // not a digit. "0x10" therefore gives 0 and "010" gives 10, not 8. A number outside the int
  // range fails instead of being cut to the nearest limit.
  const IntReadCase cases[] = {
      {" 42", true, 42},
      {"\t\r\n 12", true, 12},
      {"7x", true, 7},
      {"12abc", true, 12},
      {"+5", true, 5},
      {"-17", true, -17},
      {"0x10", true, 0},
      {"010", true, 10},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int>::min()},
      // No number: the item holds its default (10), not its previous value.
      {"", false, 10},
      {"abc", false, 10},
      {"-", false, 10},
      {"+-5", false, 10},
      {"- 5", false, 10},
      {"2147483648", false, 10},
      {"-2147483649", false, 10},
      {"99999999999999999999999", false, 10},
      {"true", false, 10},
  };
  for (const IntReadCase& c : cases) {
    TavexDataInt item("n", "N", 10);
    // Current value and default differ, so a failed read that kept the 42 would be told from one
    // that went back to 10.
    item.Set(42);
    ConsoleCapture capture;
    EXPECT_EQ(item.FromString(c.lpszText), c.bRead) << '"' << c.lpszText << '"';
    EXPECT_EQ(item.Get(), c.iValue) << '"' << c.lpszText << '"';
    // Unreadable text is an ordinary result reported by the return value, not an error for the
    // log.
    EXPECT_TRUE(capture.entries().empty()) << '"' << c.lpszText << '"';
  }
}

TEST(TavexDataBool, ReadsAndPrintsNumbersOnly) {
  TavexDataBool item("b", "B", 1);
  EXPECT_EQ(item.ToString(), "1");
  // Words are not numbers, so the read fails. Value and default are both 1 here, which is why the
  // next try starts from 0.
  EXPECT_FALSE(item.FromString("false"));
  EXPECT_EQ(item.Get(), 1);
  item.Set(0);
  EXPECT_FALSE(item.FromString("true"));
  EXPECT_EQ(item.Get(), 1);  // the default, not the 0 it held
  EXPECT_TRUE(item.Set(5));  // not normalised
  // The stored number is printed as it is, so code that tests a boolean item should not expect
  // just 0 or 1.
  EXPECT_EQ(item.ToString(), "5");
  EXPECT_TRUE(item.FromString("0"));
  EXPECT_EQ(item.Get(), 0);
}

struct DoubleReadCase {
  // Text to read; characters after the number are ignored.
  const char* lpszText;
  bool bRead;
  // Expected value; 1.5 marks the cases where the item fell back to its default.
  double dValue;
};

TEST(TavexDataDouble, FromStringReadsDigitsFractionAndExponent) {
  // At least one digit is needed before or after the point, and an exponent counts only if it has
  // digits. The words for infinity and not-a-number are refused, and 1e400 fails because it is
  // beyond the range of a double, while the tiny 4.9e-324 is still read.
  const DoubleReadCase cases[] = {
      {"2.5e7", true, 2.5e7}, {"2.5E+07", true, 2.5e7},
      {" -2.5x", true, -2.5}, {".5", true, 0.5},
      {"5.", true, 5.0},      {"+.5e-1", true, 0.05},
      {"1e", true, 1.0},  // an "e" without digits is the ignored rest
      {"1e+", true, 1.0},     {"3e2x", true, 300.0},
      {"1,5", true, 1.0},  // a comma is never a decimal point
      {"0x10", true, 0.0},    {"4.9e-324", true, 4.9e-324},
      {"", false, 1.5},       {".", false, 1.5},
      {"-", false, 1.5},      {"e5", false, 1.5},
      {"inf", false, 1.5},    {"-inf", false, 1.5},
      {"nan", false, 1.5},    {"1e400", false, 1.5},
  };
  for (const DoubleReadCase& c : cases) {
    TavexDataDouble item("d", "D", 1.5);
    // A value other than the default, so that falling back to 1.5 can be seen.
    item.Set(7.0);
    EXPECT_EQ(item.FromString(c.lpszText), c.bRead) << '"' << c.lpszText << '"';
    EXPECT_EQ(item.Get(), c.dValue) << '"' << c.lpszText << '"';
  }
}

TEST(TavexDataTemplate, RefusedSetIsLoggedByTheTemplate) {
  // An item whose Set always refuses. The text "5" itself is readable, so the failure can come
  // only from the call to this override.
  struct Stubborn : TavexDataInt {
    Stubborn() : TavexDataInt("s", "S", 1) {}
    bool Set(const int&) override { return false; }
  } item;
  ConsoleCapture capture;
  TavexData& base = item;
  EXPECT_FALSE(base.FromString("5"));
  ASSERT_EQ(capture.lines().size(), 1u);
  const std::string sLine = capture.lines()[0];
  // The line starts with the template's name, not with the name of the class that refused. The
  // trailing space keeps a longer class name from matching.
  EXPECT_EQ(sLine.rfind("TavexDataTemplate ", 0), 0u) << sLine;
  EXPECT_NE(sLine.find(" : !(Set(temp))"), std::string::npos) << sLine;
  EXPECT_EQ(capture.entries()[0].attribute, 12);
}

// --- Printing -------------------------------------------------------------

TEST(TavexDataInt, ToStringIsPlainDecimal) {
  // The lowest int is written as a subtraction because 2147483648 doesn't fit an int before the
  // minus sign is applied.
  const std::pair<int, const char*> cases[] = {
      {0, "0"}, {60, "60"}, {-1, "-1"}, {16763080, "16763080"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) {
    TavexDataInt item("n", "N", c.first);
    EXPECT_EQ(item.ToString(), c.second);
    EXPECT_EQ(item.ToUserString(), c.second);
  }
}

struct DoubleTextCase {
  double dValue;
  // Each pair is the fixed-notation switch and the precision. The calls run in order because a
  // later one may leave part of an earlier setting in force.
  std::vector<std::pair<bool, int>> calls;  // SetPrecision arguments, in order
  const char* lpszText;
};

TEST(TavexDataDouble, ToStringFollowsTheFormatterSettings) {
  // Without settings a value gets six significant digits, and very large or small ones an
  // exponent. A positive precision counts decimals in fixed notation and significant digits
  // otherwise: 3.14159 with {false, 3} gives "3.14". With {true, 0} fixed notation is turned on
  // but the precision stays at six, giving "2.500000".
  const DoubleTextCase cases[] = {
      {2.5, {}, "2.5"},
      {1.0 / 3.0, {}, "0.333333"},
      {2.5e7, {}, "2.5e+07"},
      {3.14159265, {}, "3.14159"},
      {1e-5, {}, "1e-05"},
      {100.0, {}, "100"},
      {-0.5, {}, "-0.5"},
      {2.5, {{true, 2}}, "2.50"},
      {3.14159, {{false, 3}}, "3.14"},
      {2.5, {{true, 0}}, "2.500000"},
      // Fixed notation is never switched off, a precision <= 0 keeps it.
      {2.5, {{true, 2}, {false, 0}}, "2.50"},
      {2.5, {{true, 2}, {false, -4}}, "2.50"},
      {1234567.0, {{false, -1}}, "1.23457e+06"},
      {1234567.0, {{false, 10}}, "1234567"},
      {2.5e7, {{true, 1}}, "25000000.0"},
  };
  for (const DoubleTextCase& c : cases) {
    TavexDataDouble item("d", "D", c.dValue);
    // SetPrecision returns true for zero and negative precisions too, even though they leave the
    // precision as it was.
    for (const auto& call : c.calls) EXPECT_TRUE(item.SetPrecision(call.first, call.second));
    EXPECT_EQ(item.ToString(), c.lpszText) << c.dValue;
  }
}

TEST(TavexDataDouble, TextFormReadsBack) {
  // Value written and value read back. The text has only six significant digits, so 3.14159265
  // returns as 3.14159; saving and loading such an item is not exact.
  const std::pair<double, double> cases[] = {
      {2.5e7, 2.5e7}, {2.5, 2.5}, {-1e-300, -1e-300}, {3.14159265, 3.14159}, {1.0 / 3.0, 0.333333}};
  for (const auto& c : cases) {
    TavexDataDouble source("d", "D", c.first);
    TavexDataDouble target("d", "D", 0.0);
    EXPECT_TRUE(target.FromString(source.ToString())) << source.ToString();
    EXPECT_EQ(target.Get(), c.second) << source.ToString();
  }
}

// A process locale with a decimal comma must not reach the text forms.
TEST(TavexDataDouble, TextFormIgnoresTheProcessLocale) {
  // Locale names differ between systems, so several spellings are tried until one can be set.
  const char* const candidates[] = {"French_France.1252", "fr_FR.UTF-8", "fr_FR.utf8",
                                    "de_DE.UTF-8", "de_DE.utf8"};
  const char* lpszLocale = nullptr;
  for (const char* lpszCandidate : candidates) {
    // A locale that can be set is not enough: the test means something only if its decimal point
    // really is a comma.
    if (std::setlocale(LC_ALL, lpszCandidate) && *std::localeconv()->decimal_point == ',') {
      lpszLocale = lpszCandidate;
      break;
    }
  }
  if (!lpszLocale) {
    // A candidate may have been set and then rejected for its decimal point, so the "C" locale is
    // put back before skipping.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma on this system";
  }
  TavexDataDouble item("d", "D", 2.5);
  // The results are kept in variables and compared only after the "C" locale is back, so that
  // neither a failure message nor a later test runs under the comma locale.
  const String sText = item.ToString();
  item.SetPrecision(true, 2);
  const String sFixed = item.ToString();
  // A reader that followed the locale would stop at the point and give 1 instead of 1.25.
  const bool bRead = item.FromString("1.25");
  const double dRead = item.Get();
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(sText, "2.5") << lpszLocale;
  EXPECT_EQ(sFixed, "2.50") << lpszLocale;
  EXPECT_TRUE(bRead);
  EXPECT_EQ(dRead, 1.25);
}

// --- Comparison -------------------------------------------------------------

TEST(TavexDataTemplate, CompareTellsWhereTheArgumentStands) {
  // The sign tells where the argument stands, not the item itself: 5 compared with 7 gives 1
  // because the argument is larger. This is the reverse of strcmp, and of CompareItems on a list,
  // which gives -1 for rows holding 5 and 7.
  TavexDataInt a("a", "A", 5);
  TavexDataInt b("b", "B", 7);
  TavexDataInt same("c", "C", 5);
  TavexDataInt negative("d", "D", -1);
  TavexDataBool flag("f", "F", 7);
  TavexDataBool five("g", "G", 5);
  TavexDataBool one("h", "H", 1);
  TavexDataDouble small("x", "X", 1.5);
  TavexDataDouble large("y", "Y", 2.5);
  TavexDataRangedInt ranged("r", "R", 9, 0, 10);
  EXPECT_EQ(a.Compare(&b), 1);
  EXPECT_EQ(b.Compare(&a), -1);
  EXPECT_EQ(a.Compare(&same), 0);
  // Read as unsigned, -1 would be the largest number and the sign would turn round.
  EXPECT_EQ(a.Compare(&negative), -1);  // signed
  EXPECT_EQ(negative.Compare(&a), 1);
  // Items of different sub types give 0 even though 5 and 7 differ. A 0 means equal only when both
  // items are of the same kind.
  EXPECT_EQ(a.Compare(&flag), 0);  // other sub type
  EXPECT_EQ(a.Compare(&ranged), 0);
  EXPECT_EQ(five.Compare(&one), -1);  // booleans compare their stored numbers
  EXPECT_EQ(small.Compare(&large), 1);
  EXPECT_EQ(large.Compare(&small), -1);
  EXPECT_EQ(small.Compare(&a), 0);  // other type
  // A null argument is answered with 0 like any other item that can't be compared.
  EXPECT_EQ(a.Compare(nullptr), 0);
}

// --- Bounds -----------------------------------------------------------------

using MakeBounded = std::function<TavexData*(int iValue, int iMin, int iMax)>;

// One entry for each class with bounds, so the tests for checking, copying and reading bounds run
// over the same set. A new bounded class belongs here.
const std::pair<const char*, MakeBounded> kBoundedClasses[] = {
    {"BornedInt",
     [](int v, int lo, int hi) { return new TavexDataBornedInt("b", "B", v, lo, hi); }},
    {"Progress", [](int v, int lo, int hi) { return new TavexDataProgress("p", "P", v, lo, hi); }},
    {"RangedInt",
     [](int v, int lo, int hi) { return new TavexDataRangedInt("r", "R", v, lo, hi); }},
};

TEST(TavexDataBounded, CheckAcceptsMinToMaxAndSetNeverRefuses) {
  // Texts on, next to and outside the limits 0 and 100. Both limits belong to the accepted range.
  const std::pair<const char*, bool> values[] = {{"-1", false}, {"0", true},    {"60", true},
                                                 {"100", true}, {"101", false}, {"150", false}};
  for (const auto& bounded : kBoundedClasses) {
    std::unique_ptr<TavexData> lpItem(bounded.second(60, 0, 100));
    EXPECT_TRUE(lpItem->Check()) << bounded.first;
    for (const auto& v : values) {
      // FromString stores values outside the bounds as well and still returns true. Only Check
      // tells, so code that needs a valid value has to ask for it.
      EXPECT_TRUE(lpItem->FromString(v.first)) << bounded.first << " " << v.first;
      EXPECT_EQ(lpItem->ToString(), v.first) << bounded.first;
      EXPECT_EQ(lpItem->Check(), v.second) << bounded.first << " " << v.first;
    }
    // Signed bounds.
    std::unique_ptr<TavexData> lpNegative(bounded.second(-5, -10, -1));
    // -5 lies between -10 and -1, which holds only when the limits are compared as signed numbers.
    EXPECT_TRUE(lpNegative->Check()) << bounded.first;
  }
  TavexDataRangedInt quality("Qualit\xE9", "JPEGQuality", 60, 0, 100);
  // Set goes past the maximum just as FromString does: 150 is kept as it is and not cut to 100.
  EXPECT_TRUE(quality.Set(150));
  EXPECT_EQ(quality.Get(), 150);
  EXPECT_FALSE(quality.Check());
  EXPECT_EQ(quality.GetMin(), 0);
  EXPECT_EQ(quality.GetMax(), 100);
}

TEST(TavexDataBounded, CheckIsTrueForTheOtherClasses) {
  // Extreme values are used on purpose: a class without limits has nothing to check them against.
  TavexDataInt number("n", "N", -2147483647 - 1);
  TavexDataColor colour("c", "C", -1);
  TavexDataDouble real("d", "D", -1e300);
  EXPECT_TRUE(number.Check());
  EXPECT_TRUE(colour.Check());
  EXPECT_TRUE(real.Check());
  EXPECT_FALSE(number.Calc());
  EXPECT_FALSE(real.Calc());
}

// --- Displays ---------------------------------------------------------------

TEST(TavexDataColor, ShowsRedGreenBlueInHex) {
  struct Case {
    int iValue;
    const char* lpszText;
    const char* lpszShown;
  };
  // Red is the lowest byte and blue the third, so the display reverses the usual hex reading:
  // 16763080 is 0xFFC8C8 and is shown as #C8C8FF. The text form remains the plain decimal number.
  const Case cases[] = {{16763080, "16763080", "#C8C8FF"},
                        {255, "255", "#FF0000"},
                        {0, "0", "#000000"},
                        {0x00123456, "1193046", "#563412"},
                        {0x7F0000FF, "2130706687", "#FF0000"}};  // bits 24-31 are not a colour
  for (const Case& c : cases) {
    TavexDataColor item("c", "C", c.iValue);
    EXPECT_EQ(item.ToString(), c.lpszText);
    EXPECT_EQ(item.ToUserString(), c.lpszShown);
  }
}

// The keyboard's name of a key without the extended bit: Wine's own
// functions on Windows, the platform layer elsewhere.
std::string KeyNameOf(unsigned int uVirtualKey) {
  // Starts out empty, and an empty result is how callers learn that the key has no name.
  char szName[256] = "";
#ifdef _WIN32
  const UINT uScan = MapVirtualKeyA(uVirtualKey, 0);
  // The function expects the scan code from bit 16 upwards. The extended-key bit above it is left
  // at 0, so the name is that of the plain key.
  if (GetKeyNameTextA(static_cast<LONG>(uScan << 16), szName, sizeof szName) == 0) return "";
#else
  if (platform::KeyName(uVirtualKey, szName, sizeof szName) == 0) return "";
#endif
  return szName;
}

TEST(TavexDataHotKey, ShowsModifiersThenTheKeyName) {
  const std::string sA = KeyNameOf(0x41);
  // If the keyboard layer can't name even this key, the comparisons below would say nothing, so
  // the test stops here.
  ASSERT_EQ(sA, "A");
  struct Case {
    int iValue;
    std::string sShown;
  };
  // The low byte is the virtual key and the next byte holds the modifiers: 0x01 MAJ, 0x02 CTRL,
  // 0x04 ALT, 0x08 EXT. The display has its own order with CTRL first, so 0x0741 becomes
  // CTRL+MAJ+ALT+ and the key. The value 0 means no key at all.
  const Case cases[] = {
      {0, "Aucun"},
      {0x0041, sA},
      {0x0241, "CTRL+" + sA},
      {0x0141, "MAJ+" + sA},
      {0x0441, "ALT+" + sA},
      {0x0841, "EXT+" + sA},
      {0x0741, "CTRL+MAJ+ALT+" + sA},
      {0x0F41, "CTRL+MAJ+ALT+EXT+" + sA},
      {0x0970, "MAJ+EXT+" + KeyNameOf(0x70)},
      {0x082E, "EXT+" + KeyNameOf(0x2E)},  // the name of the key without its extended bit
  };
  for (const Case& c : cases) {
    TavexDataHotKey item("h", "H", c.iValue);
    EXPECT_EQ(item.ToUserString(), c.sShown) << std::hex << c.iValue;
  }
}

TEST(TavexDataHotKey, KeyWithoutANameIsInvalid) {
  // A virtual key that the keyboard does not name.
  unsigned int uUnnamed = 0;
  // Which keys lack a name depends on the system, so several candidates are tried and the first
  // unnamed one is used.
  for (unsigned int uCandidate : {0x07u, 0xFFu, 0x0Au, 0x5Eu}) {
    if (KeyNameOf(uCandidate).empty()) {
      uUnnamed = uCandidate;
      break;
    }
  }
  // Without an unnamed key the test fails here instead of passing with nothing checked.
  ASSERT_NE(uUnnamed, 0u);
  TavexDataHotKey bare("h", "H", static_cast<int>(uUnnamed));
  // 0x0300 adds CTRL and MAJ. The message for an unnamed key replaces the whole display, so these
  // modifiers must not show in front of it.
  TavexDataHotKey withModifiers("h", "H", static_cast<int>(0x0300 | uUnnamed));
  EXPECT_EQ(bare.ToUserString(), "Touche Invalide");
  EXPECT_EQ(withModifiers.ToUserString(), "Touche Invalide");
  // Only the display changes; the text form still holds the full number with its modifier bits.
  EXPECT_EQ(withModifiers.ToString(), std::to_string(0x0300 | uUnnamed));
}

TEST(TavexDataHotKey, TextsPassThroughTheLanguageFile) {
  TempDir dir;
  const std::string sFile = dir.file("lang.ini");
  // The keys are the French display texts themselves, with the plus sign as part of "CTRL+", so
  // each modifier is looked up as a separate piece.
  ASSERT_TRUE(testsupport::WriteBytes(
      sFile, "[LanguageFile]\r\nAucun=Keine\r\nCTRL+=STRG+\r\nTouche Invalide=Ung\xFCltig\r\n"));
  SetUserLanguageFile(sFile);
  TavexDataHotKey none("h", "H", 0);
  TavexDataHotKey control("h", "H", 0x0341);
  // Both texts are built while the language file is set, before the next call to
  // SetUserLanguageFile changes it again.
  const String sNone = none.ToUserString();
  const String sControl = control.ToUserString();
  SetUserLanguageFile("");
  EXPECT_EQ(sNone, "Keine");
  // A piece without a line in the file is shown unchanged, so a partly translated file gives a
  // mixed text such as STRG+MAJ+A.
  EXPECT_EQ(sControl, "STRG+MAJ+" + KeyNameOf(0x41));  // MAJ+ has no line
}

// --- Copies -----------------------------------------------------------------

struct CloneCase {
  const char* lpszClass;
  // Returns a new item with a default of 0; the test hands it to a parent storage.
  std::function<TavexData*()> make;  // name "Nom", code "Code"
  const char* lpszChanged;           // a text of another value than the default
  // A reference is fine here, since the objects that typeid refers to live until the program ends.
  const std::type_info& type;
};

// Each changed text differs from 0 and also from "1", which the test later uses to move the copy
// away from its value. The hot key's 577 is 0x0241, the CTRL+ combination with the key A.
const CloneCase kCloneCases[] = {
    {"Int", [] { return new TavexDataInt("Nom", "Code", 0); }, "9", typeid(TavexDataInt)},
    {"Bool", [] { return new TavexDataBool("Nom", "Code", 0); }, "5", typeid(TavexDataBool)},
    {"BornedInt", [] { return new TavexDataBornedInt("Nom", "Code", 0, 0, 10); }, "5",
     typeid(TavexDataBornedInt)},
    {"Progress", [] { return new TavexDataProgress("Nom", "Code", 0, 0, 10); }, "5",
     typeid(TavexDataProgress)},
    {"RangedInt", [] { return new TavexDataRangedInt("Nom", "Code", 0, 0, 10); }, "5",
     typeid(TavexDataRangedInt)},
    {"Color", [] { return new TavexDataColor("Nom", "Code", 0); }, "16763080",
     typeid(TavexDataColor)},
    {"HotKey", [] { return new TavexDataHotKey("Nom", "Code", 0); }, "577",
     typeid(TavexDataHotKey)},
    {"Double", [] { return new TavexDataDouble("Nom", "Code", 0.0); }, "2.5",
     typeid(TavexDataDouble)},
};

bool CountCall(CNotifier*, void* lpData) {
  // Returns false so that a handler carried into a copy would show twice: in the counter, and in
  // the result of Notify.
  ++*static_cast<int*>(lpData);
  return false;
}

TEST(Clone, EveryClassCopiesValueAsDefaultAndNothingOfItsPlace) {
  for (const CloneCase& c : kCloneCases) {
    SCOPED_TRACE(c.lpszClass);
    TavexDataStorage parent("p", "P");
    // The source gets a parent, and below also a condition, flags and a handler, so that there is
    // something of each kind that the copy must not take along.
    TavexData* lpSource = parent.Add(c.make(), 0);
    ASSERT_TRUE(lpSource->FromString(c.lpszChanged));
    const String sValue = lpSource->ToString();
    const String sShown = lpSource->ToUserString();
    CCondition always;
    lpSource->SetCondition(&always, true);  // the source now validates false
    lpSource->SetFlags(0x0B);
    int iCalls = 0;
    lpSource->OnNotify(CountCall, &iCalls);

    std::unique_ptr<TavexData> lpCopy(lpSource->Clone());
    ASSERT_TRUE(lpCopy);
    // Dereferencing gives the dynamic type, so a derived class that only inherited Clone from its
    // base would be caught here.
    EXPECT_EQ(typeid(*lpCopy), c.type);
    EXPECT_EQ(lpCopy->GetName(), "Nom");
    EXPECT_EQ(lpCopy->GetCode(), "Code");
    EXPECT_EQ(lpCopy->GetType(), lpSource->GetType());
    EXPECT_EQ(lpCopy->GetSubType(), lpSource->GetSubType());
    EXPECT_EQ(lpCopy->ToString(), sValue);
    EXPECT_EQ(lpCopy->ToUserString(), sShown);
    // Compare also gives 0 for items of different kinds. It proves equal values only because type
    // and sub type were checked first.
    EXPECT_EQ(lpCopy->Compare(lpSource), 0);
    EXPECT_TRUE(lpCopy->Check());
    EXPECT_FALSE(lpCopy->Calc());
    EXPECT_EQ(lpCopy->GetParent(), nullptr);
    EXPECT_EQ(lpCopy->GetFlags(), 0u);
    // The source's condition makes it validate false, so true shows that the copy has no
    // condition.
    EXPECT_TRUE(lpCopy->Validate());
    EXPECT_TRUE(lpCopy->Notify());
    EXPECT_EQ(iCalls, 0);
    // The copied value is the copy's default.
    ASSERT_TRUE(lpCopy->FromString("1"));
    lpCopy->Reset();
    EXPECT_EQ(lpCopy->ToString(), sValue);
    EXPECT_EQ(iCalls, 0);
    // The source keeps its own default.
    lpSource->Reset();
    // Cloning must not change the source: its default is still 0, so after Reset it no longer
    // equals the copied value.
    EXPECT_NE(lpSource->ToString(), sValue);
  }
}

TEST(Clone, IntegerCopyResetsToTheCopiedValue) {
  TavexDataInt item("n", "N", 0);
  // The value moves to 9 while the default stays 0, so the copy's Reset shows which of the two it
  // took as its default.
  item.Set(9);
  std::unique_ptr<TavexData> lpCopy(item.Clone());
  TavexDataInt* lpInt = static_cast<TavexDataInt*>(lpCopy.get());
  EXPECT_EQ(lpInt->Get(), 9);
  lpInt->Reset();
  EXPECT_EQ(lpInt->Get(), 9);
}

TEST(Clone, BoundsAreCarried) {
  for (const auto& bounded : kBoundedClasses) {
    std::unique_ptr<TavexData> lpSource(bounded.second(0, 0, 10));
    // Value 5 with default 0, both inside the bounds, so the Reset at the end shows that the
    // copy's default is 5.
    lpSource->FromString("5");
    std::unique_ptr<TavexData> lpCopy(lpSource->Clone());
    ASSERT_TRUE(lpCopy) << bounded.first;
    EXPECT_EQ(lpCopy->ToString(), "5");
    EXPECT_TRUE(lpCopy->Check());
    // The upper limit itself, one above it and one below the minimum. A copy without its bounds
    // would accept the last two.
    const std::pair<const char*, bool> values[] = {{"10", true}, {"11", false}, {"-1", false}};
    for (const auto& v : values) {
      lpCopy->FromString(v.first);
      EXPECT_EQ(lpCopy->Check(), v.second) << bounded.first << " " << v.first;
    }
    lpCopy->Reset();
    EXPECT_EQ(lpCopy->ToString(), "5") << bounded.first;
  }
  // The loop sees the limits only through Check; here they are read directly from the copy's own
  // class.
  TavexDataBornedInt width("w", "W", 0, 0, 10);
  width.Set(5);
  std::unique_ptr<TavexData> lpCopy(width.Clone());
  const TavexDataBornedInt* lpWidth = static_cast<const TavexDataBornedInt*>(lpCopy.get());
  EXPECT_EQ(lpWidth->GetMin(), 0);
  EXPECT_EQ(lpWidth->GetMax(), 10);
}

TEST(Clone, DoublePrintsAsItsSource) {
  struct Case {
    std::vector<std::pair<bool, int>> calls;
    const char* lpszCopy;
  };
  // Settings that leave part of an earlier one in force are the hard ones for a copy. With {false,
  // 4} and then {true, -1} the precision 4 stays and fixed notation is added, so 3.14159265 prints
  // as 3.1416.
  const Case cases[] = {
      {{}, "3.14159"},
      {{{true, 2}}, "3.14"},
      {{{false, 3}}, "3.14"},
      {{{true, 0}}, "3.141593"},
      // Fixed notation stays on and the precision stays: the copy too.
      {{{true, 2}, {false, 0}}, "3.14"},
      {{{false, 4}, {true, -1}}, "3.1416"},
  };
  for (const Case& c : cases) {
    TavexDataDouble item("d", "D", 0.0);
    item.Set(3.14159265);
    for (const auto& call : c.calls) item.SetPrecision(call.first, call.second);
    std::unique_ptr<TavexData> lpCopy(item.Clone());
    // The source is checked as well, so that a wrong expectation in the table is not mistaken for
    // a faulty copy.
    EXPECT_EQ(item.ToString(), c.lpszCopy);
    EXPECT_EQ(lpCopy->ToString(), c.lpszCopy);
  }
}

}  // namespace

TEST(TavexIntValue, ReachesEveryIntegerClassAndRefusesOtherKinds) {
  TavexDataInt number("Largeur", "Width", 1);
  TavexDataBool flag("Actif", "On", 0);
  TavexDataRangedInt quality("Qualit\xE9", "Quality", 60, 0, 100);
  TavexDataHotKey key("Touche", "Key", 0);
  int notified = 0;
  // Only the boolean item has a handler, so the count at the end stands for its one set.
  flag.OnNotify(
      [](CNotifier*, void* data) {
        ++*static_cast<int*>(data);
        return true;
      },
      &notified);
  for (TavexData* item : std::initializer_list<TavexData*>{&number, &flag, &quality, &key}) {
    SCOPED_TRACE(item->GetCode());
    EXPECT_TRUE(TavexSetIntValue(item, 7));
    // Starts at a value that differs from the 7 expected, so a call that returned true without
    // storing anything would be noticed.
    int value = -1;
    EXPECT_TRUE(TavexGetIntValue(item, value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(item->ToString(), "7");
  }
  // Setting the value through the helper notifies the item once; reading it back and printing it
  // do not.
  EXPECT_EQ(notified, 1);

  TavexDataDouble zoom("Zoom", "Zoom", 1.5);
  TavexDataStorage storage("Racine", "Root");
  // A plain item that claims an integer type is not an integer item.
  TavexData plain("Brut", "Raw", TAVEXTYPEINT, TAVEXSUBTYPEINT);
  for (TavexData* item : std::initializer_list<TavexData*>{&zoom, &storage, &plain, nullptr}) {
    // A refused read must leave the caller's variable alone, so a default placed there beforehand
    // survives.
    int value = 42;
    EXPECT_FALSE(TavexGetIntValue(item, value));
    EXPECT_FALSE(TavexSetIntValue(item, 3));
    EXPECT_EQ(value, 42);
  }
  // The refused set did not reach the double: it still holds its 1.5 and not 3.
  EXPECT_EQ(zoom.ToString(), "1.5");
}

TEST(TavexIntBounds, ReadTheLimitsOfEveryBoundedClassOnly) {
  for (const auto& bounded : kBoundedClasses) {
    SCOPED_TRACE(bounded.first);
    // The widest possible limits, which a helper that narrowed or adjusted them could not return
    // intact.
    std::unique_ptr<TavexData> lpItem(bounded.second(5, -2147483647 - 1, 2147483647));
    // The copy goes through the same checks, as its limits have to be readable in the same way.
    std::unique_ptr<TavexData> lpCopy(lpItem->Clone());
    for (TavexData* lpTavexData : {lpItem.get(), lpCopy.get()}) {
      // Neither start value equals a limit, so both variables must really have been written.
      int iMin = 1, iMax = -1;
      EXPECT_TRUE(TavexGetIntBounds(lpTavexData, iMin, iMax));
      EXPECT_EQ(iMin, -2147483647 - 1);
      EXPECT_EQ(iMax, 2147483647);
    }
  }
  TavexDataInt number("Largeur", "Width", 1);
  TavexDataBool flag("Actif", "On", 0);
  TavexDataColor colour("Couleur", "Colour", 0);
  TavexDataDouble zoom("Zoom", "Zoom", 1.5);
  TavexDataStorage storage("Racine", "Root");
  // A plain item that claims a bounded sub type has no bounds.
  TavexData plain("Brut", "Raw", TAVEXTYPEINT, TAVEXSUBTYPEBORNEDINT);
  for (TavexData* lpTavexData : std::initializer_list<TavexData*>{&number, &flag, &colour, &zoom,
                                                                  &storage, &plain, nullptr}) {
    // Two different values, so that a refused call which wrote to either variable or swapped them
    // would show.
    int iMin = 42, iMax = 43;
    EXPECT_FALSE(TavexGetIntBounds(lpTavexData, iMin, iMax));
    EXPECT_EQ(iMin, 42);
    EXPECT_EQ(iMax, 43);
  }
}
