// The table of profile files and operations that the engine is held to:
// natively against the expected results written here, under Wine also
// against the system's own GetPrivateProfileStringA and
// WritePrivateProfileStringA, which gave these results.
#pragma once

#include <string>
#include <vector>

namespace profilecases {

// A literal with its NUL bytes.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the NUL the compiler puts after the literal, so N - 1 is the length as written.
  // Passing that length keeps inner NULs: building the string from the pointer alone would stop at
  // the first one, and Bytes("\0[A]") would come out empty.
  return std::string(text, N - 1);
}

// A UTF-16 file: byte-order mark, then the text.
inline std::string Utf16(const std::u16string& text, bool bBigEndian = false) {
  // Even an empty text gets its mark, which the "UTF-16 mark only" row relies on.
  std::string bytes = bBigEndian ? Bytes("\xFE\xFF") : Bytes("\xFF\xFE");
  // The loop goes over code units, not characters, so a character outside the BMP is written as
  // two surrogates. U+1F600 is D83D DE00 and becomes the bytes 3D D8 00 DE in little-endian order.
  for (char16_t unit : text) {
    // The unit is split by value and not copied from memory, so the result doesn't depend on the
    // byte order of the machine. U+20AC gives hi 0x20 and lo 0xAC, written as AC 20 by default.
    const char hi = char(unit >> 8), lo = char(unit & 0xFF);
    bytes += bBigEndian ? hi : lo;
    bytes += bBigEndian ? lo : hi;
  }
  return bytes;
}

// Only BYTES rows use the file text; the MISSING and DIRECTORY rows leave it empty and expect the
// default.
enum FileKind { BYTES, MISSING, DIRECTORY };

// The rows below fill this struct by position, so a field added or moved here means changing every
// row.
struct LookupCase {
  const char* name;
  FileKind kind;
  std::string file;
  // An empty name asks for the lines before the first header.
  const char* section;
  // The row doesn't own this text, so it must point to something that outlives the table: a
  // literal, or the static string in LookupCases.
  const char* key;
  // May be null, which gives an empty result, just as an empty default does.
  const char* def;
  std::string expected;  // the whole value (or default) as looked up
  // The value or default was enclosed in quotes. The system then drops the
  // last character when the buffer is exactly one longer than the value;
  // the engine copies it whole.
  bool quoted;
};

inline std::string Big(std::size_t n, char c) { return std::string(n, c); }

inline std::vector<LookupCase> LookupCases() {
  // In q7 the blanks lie outside the quotes, so the value must be trimmed before its quotes are
  // taken off. In q8 only the outer pair goes, leaving a"b.
  const std::string basic =
      "[Sec]\r\nKey=Value\r\n  spaced  =   val ue  \r\nq1=\"quoted\"\r\nq2='single'\r\n"
      "q3=\"mixed'\r\nq4=\"\r\nq5=''\r\nq6=\" inner \"\r\nq7=  \"x\"  \r\nq8=\"a\"b\"\r\n"
      "noeq\r\ne1=\r\ne2=a=b=c\r\n";
  // [S] and [s] are the same name, and a lookup stops at the first section that matches, so "new"
  // isn't found there. "[S4" has no closing bracket and is therefore no header: the v=1 after it
  // still belongs to S3.
  const std::string layout =
      "pre=before\r\n;c=1\r\n#h=2\r\n[S]\r\n;x=comment\r\n#y=hash\r\nk=first\r\nk=second\r\n"
      "[T]\r\na=1\r\n[s]\r\nk=third\r\nnew=fromdup\r\n[ S2 ]\r\nz=1\r\n[S3] trailing\r\nw=1\r\n"
      "[S4\r\nv=1\r\n  [S5]\r\n u=1\r\n";
  // Vertical tab and ^Z are trimmed like spaces, while the no-break space 0xA0 is part of the name
  // or value. "=nokey" and "  =blank" both have an empty key after trimming, so the first one
  // answers for "" and for " ".
  const std::string blanks =
      "[A]\r\n\tt\t=\ttab\t\r\n=nokey\r\n  =blank\r\nin ner = x y \r\n\x0Bvt=\x0Bv\x0B\r\n"
      "nb\xA0=\xA0nb\xA0\r\n\x1Az\x1A=\x1Av\x1A\r\n";
  // A header takes up its whole line, so the x=1 after [A] is lost. The name runs to the last ] of
  // the line: "[B]]" is named "B]" and "[C]d]" is named "C]d".
  const std::string headers = "[A]x=1\r\ny=2\r\n[B]]\r\nz=3\r\n[C]d]\r\nw=4\r\n[A=B]\r\nk=1\r\n";
  // Mixes CR, LF, CR LF, LF CR and CR CR LF in one file, and ends without any line end. Extra CRs
  // or LFs can at most add empty lines, which hold no key.
  const std::string lineEnds = "[A]\ra=1\rb=2\r[B]\nc=3\nd=4\n[C]\r\ne=5\n\rf=6\r\r\ng=7";
  // Needs Bytes, since a plain literal would end at "a=x". A NUL cuts the name or value it stands
  // in but not the line: in "k\0x=1" the key is k, and the = behind the NUL is still found, giving
  // 1.
  const std::string nul = Bytes("[A]\r\na=x\0y\r\nb=2\r\n[B\0C]\r\nc=3\r\nk\0x=1\r\n");
  // The value of c is a three-byte sequence broken off after two bytes. Both bytes together become
  // a single ?, and the x behind them must survive.
  const std::string utf8 =
      "\xEF\xBB\xBF[A]\r\na=\xC3\xA9t\xC3\xA9\r\n\xC3\xA9=key\r\nb=\xE2\x82\xAC\r\n"
      "c=\xE2\x82x\r\n";
  const std::string utf16 =
      Utf16(u"[A]\r\na=\u2019\u20AC\uFFFD\u00E9\r\nb=\U0001F600x\r\nc=\u2642\r\n\u00E9=key\r\n");
  // Only A-Z and a-z are treated as equal; 0xC9 and 0xE9 stay different. The literal is split
  // after \xDF because the compiler would otherwise read the e that follows as another hex digit.
  const std::string accents =
      "[\xC9t\xE9]\r\nk=1\r\n\xC9T\xC9=2\r\n[Stra\xDF"
      "e]\r\nk=3\r\n";
  // The value is 102,400 bytes, more than a 16-bit length can hold. The line after it shows that
  // reading goes on at the right place.
  const std::string bigValue = "[A]\r\nbig=" + Big(100 * 1024, 'v') + "\r\nafter=1\r\n";
  // The file has capital K while the row asks with small k, so the long name also has to pass the
  // comparison without case.
  const std::string bigKey = "[A]\r\n" + Big(30000, 'K') + "=long key\r\n";
  std::string binary;
  // A fixed formula gives the same bytes on every run. The multiplier is odd, so each stretch of
  // 256 bytes holds every byte value once, NULs, line ends and brackets included. The first two
  // bytes are 13 and 252.
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919 + 13) & 0xFF);
  // Static because the row keeps only the c_str() pointer. A local string would be gone when the
  // table is returned, leaving the key dangling.
  static const std::string s_bigKeyName = Big(30000, 'k');

  // Results outside ASCII are in code page 1252, where the euro is 0x80, so the system agrees only
  // with a matching ANSI code page. Defaults follow rules of their own: trailing spaces go first,
  // but never the first character, so "   " becomes " "; then an enclosing pair of quotes goes, so
  // "'x' " becomes x. Tabs and leading blanks stay.
  return {
      {"plain value", BYTES, basic, "Sec", "Key", "d", "Value", false},
      {"case of names ignored", BYTES, basic, "sEC", "KEY", "d", "Value", false},
      {"blanks around the asked names", BYTES, basic, " Sec\t", "  Key ", "d", "Value", false},
      {"blanks around key and value", BYTES, basic, "Sec", "spaced", "d", "val ue", false},
      {"double quotes", BYTES, basic, "Sec", "q1", "d", "quoted", true},
      {"single quotes", BYTES, basic, "Sec", "q2", "d", "single", true},
      {"mixed quotes kept", BYTES, basic, "Sec", "q3", "d", "\"mixed'", false},
      {"lone quote kept", BYTES, basic, "Sec", "q4", "d", "\"", false},
      {"empty quotes", BYTES, basic, "Sec", "q5", "d", "", true},
      {"blanks inside quotes kept", BYTES, basic, "Sec", "q6", "d", " inner ", true},
      {"quotes after trimming", BYTES, basic, "Sec", "q7", "d", "x", true},
      {"one pair of quotes only", BYTES, basic, "Sec", "q8", "d", "a\"b", true},
      {"line without = gives the default", BYTES, basic, "Sec", "noeq", "d", "d", false},
      {"empty value", BYTES, basic, "Sec", "e1", "d", "", false},
      {"value after the first =", BYTES, basic, "Sec", "e2", "d", "a=b=c", false},
      {"missing key", BYTES, basic, "Sec", "missing", "dflt", "dflt", false},
      {"missing section", BYTES, basic, "Nosec", "Key", "dflt", "dflt", false},

      {"text before the first section", BYTES, layout, "", "pre", "d", "before", false},
      {"not in a named section", BYTES, layout, "S", "pre", "d", "d", false},
      {"; line is a key", BYTES, layout, "", ";c", "d", "1", false},
      {"# line is a key", BYTES, layout, "", "#h", "d", "2", false},
      {"; key in a section", BYTES, layout, "S", ";x", "d", "comment", false},
      {"first of duplicate keys", BYTES, layout, "S", "k", "d", "first", false},
      {"duplicate section not merged", BYTES, layout, "S", "new", "d", "d", false},
      {"blanks in header", BYTES, layout, "S2", "z", "d", "1", false},
      {"text after ] ignored", BYTES, layout, "S3", "w", "d", "1", false},
      {"header without ] is a key", BYTES, layout, "S4", "v", "d", "d", false},
      {"keys after a broken header", BYTES, layout, "S3", "v", "d", "1", false},
      {"indented header", BYTES, layout, "S5", "u", "d", "1", false},

      {"tabs around key and value", BYTES, blanks, "A", "t", "d", "tab", false},
      {"empty key", BYTES, blanks, "A", "", "d", "nokey", false},
      {"blank key is empty", BYTES, blanks, "A", " ", "d", "nokey", false},
      {"blanks inside key", BYTES, blanks, "A", "in ner", "d", "x y", false},
      {"inner blanks count", BYTES, blanks, "A", "inner", "d", "d", false},
      {"vertical tab is blank", BYTES, blanks, "A", "vt", "d", "v", false},
      {"no-break space is not blank", BYTES, blanks, "A", "nb", "d", "d", false},
      {"no-break space kept", BYTES, blanks, "A", "nb\xA0", "d", "\xA0nb\xA0", false},
      {"^Z is blank", BYTES, blanks, "A", "z", "d", "v", false},

      {"junk after header hides line", BYTES, headers, "A", "x", "d", "d", false},
      {"header line then key", BYTES, headers, "A", "y", "d", "2", false},
      {"name up to the last ]", BYTES, headers, "B]", "z", "d", "3", false},
      {"not up to the first ]", BYTES, headers, "B", "z", "d", "d", false},
      {"] inside the name", BYTES, headers, "C]d", "w", "d", "4", false},
      {"= inside the name", BYTES, headers, "A=B", "k", "d", "1", false},

      {"CR line ends", BYTES, lineEnds, "A", "b", "d", "2", false},
      {"LF line ends", BYTES, lineEnds, "B", "d", "d", "4", false},
      {"LF CR line end", BYTES, lineEnds, "C", "f", "d", "6", false},
      {"no final line end", BYTES, lineEnds, "C", "g", "d", "7", false},

      {"NUL ends a value", BYTES, nul, "A", "a", "d", "x", false},
      {"lines after a NUL", BYTES, nul, "A", "b", "d", "2", false},
      {"NUL ends a section name", BYTES, nul, "B", "c", "d", "3", false},
      {"NUL ends a key", BYTES, nul, "B", "k", "d", "1", false},
      {"NUL before a header", BYTES, Bytes("\0[A]\r\nk=1\r\n"), "A", "k", "d", "d", false},

      {"UTF-8 mark: value in ANSI", BYTES, utf8, "A", "a", "d", "\xE9t\xE9", false},
      {"UTF-8 mark: ANSI key", BYTES, utf8, "A", "\xE9", "d", "key", false},
      {"UTF-8 mark: euro", BYTES, utf8, "A", "b", "d", "\x80", false},
      {"UTF-8 mark: broken sequence", BYTES, utf8, "A", "c", "d", "?x", false},
      {"UTF-8 without mark is ANSI", BYTES, "[A]\r\nk=\xC3\xA9\r\n", "A", "k", "d", "\xC3\xA9",
       false},
      {"UTF-16: 1252 letters", BYTES, utf16, "A", "a", "d", "\x92\x80?\xE9", false},
      {"UTF-16: outside the BMP", BYTES, utf16, "A", "b", "d", "??x", false},
      {"UTF-16: no ANSI form", BYTES, utf16, "A", "c", "d", "?", false},
      {"UTF-16: ANSI key", BYTES, utf16, "A", "\xE9", "d", "key", false},
      {"UTF-16 big-endian", BYTES, Utf16(u"[A]\r\nk=x\r\n", true), "A", "k", "d", "x", false},
      {"UTF-16 without mark", BYTES, Bytes("[\0A\0]\0\r\0\n\0a\0=\0x\0\r\0\n\0"), "A", "a", "d",
       "d", false},

      {"accented section names keep case", BYTES, accents, "\xE9T\xC9", "k", "d", "d", false},
      {"accented keys keep case", BYTES, accents, "\xC9t\xE9", "\xE9t\xE9", "d", "d", false},
      {"accented key exact", BYTES, accents, "\xC9t\xE9", "\xC9T\xC9", "d", "2", false},
      {"sharp s with A-Z folding", BYTES, accents,
       "STRA\xDF"
       "E",
       "k", "d", "3", false},

      {"[] header is not the first section", BYTES, "[]\r\nk=1\r\n", "", "k", "d", "d", false},
      {"key before []", BYTES, "x=0\r\n[]\r\nk=1\r\n", "", "x", "d", "0", false},
      {"[] inside the file", BYTES, "[A]\r\na=1\r\n[]\r\nb=2\r\n", "A", "b", "d", "d", false},

      {"100 KB value", BYTES, bigValue, "A", "big", "d", Big(100 * 1024, 'v'), false},
      {"after a 100 KB line", BYTES, bigValue, "A", "after", "d", "1", false},
      {"30000-character key", BYTES, bigKey, "A", s_bigKeyName.c_str(), "d", "long key", false},

      {"empty file", BYTES, "", "A", "a", "dflt", "dflt", false},
      {"blank lines only", BYTES, "  \r\n\r\n\t\n", "A", "a", "dflt", "dflt", false},
      {"binary file", BYTES, binary, "A", "k", "dflt", "dflt", false},
      {"missing file", MISSING, "", "A", "k", "dflt", "dflt", false},
      {"folder as file", DIRECTORY, "", "A", "k", "dflt", "dflt", false},

      {"default: trailing spaces go", BYTES, basic, "Sec", "x", "  def  ", "  def", false},
      {"default: only spaces stops at one", BYTES, basic, "Sec", "x", "   ", " ", false},
      {"default: tabs stay", BYTES, basic, "Sec", "x", "\tx\t", "\tx\t", false},
      {"default: quotes go", BYTES, basic, "Sec", "x", "\"def\"", "def", true},
      {"default: quotes after spaces go", BYTES, basic, "Sec", "x", "'x' ", "x", true},
      {"default: leading blank keeps quotes", BYTES, basic, "Sec", "x", " \"x\"", " \"x\"", false},
      {"default: lone quote", BYTES, basic, "Sec", "x", "'", "'", false},
      {"default: null", BYTES, basic, "Sec", "x", nullptr, "", false},
      {"default: empty", BYTES, basic, "Sec", "x", "", "", false},
  };
}

// The buffer sizes each lookup is made with.
inline std::vector<unsigned> BufferSizes(std::size_t nLength) {
  // The smallest sizes are tried for every value: no buffer at all, room for the NUL only, then
  // one and two characters.
  std::vector<unsigned> sizes = {0, 1, 2, 3};
  // These sizes lie around the exact fit: one character cut, just enough with the NUL, and one to
  // spare. The middle one is where the system shortens a quoted value. Sizes up to 3 are skipped
  // as already listed: length 5 gives 0, 1, 2, 3, 5, 6, 7, 105, and length 2 gives 0, 1, 2, 3, 4,
  // 102.
  for (std::size_t extra : {0, 1, 2})
    if (nLength + extra > 3) sizes.push_back(static_cast<unsigned>(nLength + extra));
  sizes.push_back(static_cast<unsigned>(nLength + 100));
  return sizes;
}

// What a lookup into a buffer of nSize gives: the value cut to nSize - 1.
inline std::string CutToBuffer(const std::string& value, unsigned nSize) {
  // Must come first: nSize is unsigned, so nSize - 1 would wrap to the largest value and the whole
  // text would be returned.
  if (nSize == 0) return std::string();
  // One place is kept for the NUL: "Value" gives "Val" for size 4 and is whole from size 6 on.
  // This doesn't model the system's lost character for quoted values, so a comparison with the
  // system has to look at LookupCase::quoted.
  return value.substr(0, value.size() < nSize - 1 ? value.size() : nSize - 1);
}

// Null pointers select the operation: a null key removes the section, a null value with a key
// removes that key, and otherwise the value is written.
struct WriteOp {
  // An empty name means the lines before the first header.
  const char* section;
  const char* key;
  // Has no effect when key is null: the row that passes "x" with a null key still removes the
  // section. An empty string is not null; it writes "key=".
  const char* value;
};

struct WriteCase {
  const char* name;
  // Tells a missing file from an empty one, since start is "" for both.
  bool startMissing;
  std::string start;
  // Applied in order to the same file. Some rows need this, because a later change rewrites what
  // an earlier one left.
  std::vector<WriteOp> ops;
  bool endMissing;  // no file is written at all
  // The exact bytes after the last operation, including any byte-order mark.
  std::string expected;
};

// A real change rewrites the whole file: empty lines and blanks around keys go, line ends become
// CR LF, and the encoding stays. A change that alters nothing leaves every byte alone, so " k = 1
// " keeps its blanks. Removing section "" is the exception and rewrites even if there is nothing
// to remove.
inline std::vector<WriteCase> WriteCases() {
  // Used in both the start and the expected text, so the long line has to pass through a rewrite
  // unharmed.
  const std::string big(100 * 1024, 'v');
  // New text loses its leading blanks at once, but its trailing ones only at the next rewrite.
  // Writing "trail  " leaves them in the file, and the next operation turns the line into b=trail.
  // Likewise the new section " S " first appears as [S ] and becomes [S] after one more change.
  // Removals don't trim the names they are given: " A " finds nothing, while "b" finds [B].
  return {
      {"new file", true, "", {{"Sec", "Key", "Value"}}, false, "[Sec]\r\nKey=Value\r\n"},
      {"new file, two sections",
       true,
       "",
       {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "j", "3"}},
       false,
       "[A]\r\nk=1\r\nj=3\r\n[B]\r\nk=2\r\n"},
      {"replace in place",
       false,
       "[A]\r\nk=1\r\nj=2\r\n",
       {{"A", "k", "X"}},
       false,
       "[A]\r\nk=X\r\nj=2\r\n"},
      {"same value leaves the file alone",
       false,
       "[A]\r\nk = 1\r\n\r\n;c\r\n",
       {{"A", "k", "1"}},
       false,
       "[A]\r\nk = 1\r\n\r\n;c\r\n"},
      {"a change rewrites the whole file",
       false,
       ";top\r\n\r\n[A]\r\n; comment\r\n k = 1 \r\n\r\nnoeq\r\n  j=2\r\n\r\n\r\n[B]\r\nz=1\r\n",
       {{"A", "k", "X"}},
       false,
       ";top\r\n[A]\r\n; comment\r\nk=X\r\nnoeq\r\nj=2\r\n[B]\r\nz=1\r\n"},
      {"new key before the blank lines",
       false,
       "[A]\r\nk=1\r\n\r\n\r\n[B]\r\nz=1\r\n",
       {{"A", "n", "new"}},
       false,
       "[A]\r\nk=1\r\nn=new\r\n[B]\r\nz=1\r\n"},
      {"new section after a last line without end",
       false,
       "[A]\r\nk=1",
       {{"B", "n", "new"}},
       false,
       "[A]\r\nk=1\r\n[B]\r\nn=new\r\n"},
      {"names keep their case",
       false,
       "[Sec]\r\nKey=1\r\n",
       {{"SEC", "KEY", "2"}, {"sec", "NEW", "3"}},
       false,
       "[Sec]\r\nKey=2\r\nNEW=3\r\n"},
      {"LF line ends", false, "[A]\nk=1\nj=2\n", {{"A", "k", "X"}}, false, "[A]\r\nk=X\r\nj=2\r\n"},
      {"CR line ends", false, "[A]\rk=1\rj=2\r", {{"A", "k", "X"}}, false, "[A]\r\nk=X\r\nj=2\r\n"},
      {"CR CR LF line ends",
       false,
       "[A]\r\r\nk=1\r\r\n\r\rj=2",
       {{"A", "k", "3"}},
       false,
       "[A]\r\nk=3\r\nj=2\r\n"},
      {"blanks and quotes of written texts",
       false,
       "[A]\r\n",
       {{"A", "a", "  lead"},
        {"A", "b", "trail  "},
        {"A", "c", "\"q\""},
        {"A", "d", ""},
        {"A", " sp ", "x"},
        {" S ", "k", "v"}},
       false,
       "[A]\r\na=lead\r\nb=trail\r\nc=\"q\"\r\nd=\r\nsp=x\r\n[S ]\r\nk=v\r\n"},
      {"trailing blanks stay until the next change",
       false,
       "[A]\r\n",
       {{"A", "b", "t  "}, {"A", "b", "t"}},
       false,
       "[A]\r\nb=t  \r\n"},
      {"trailing blanks written again",
       false,
       "[A]\r\n",
       {{"A", "b", "t  "}, {"A", "b", "t  "}},
       false,
       "[A]\r\nb=t  \r\n"},
      {"last value keeps its blanks",
       false,
       "[A]\r\n",
       {{"A", "f", " \"q \" "}},
       false,
       "[A]\r\nf=\"q \" \r\n"},
      {"tab value", false, "[A]\r\n", {{"A", "k", "\tv\t"}}, false, "[A]\r\nk=v\t\r\n"},
      {"new section named with blanks, twice",
       true,
       "",
       {{" S ", "k", "v"}, {" S ", "j", "w"}},
       false,
       "[S]\r\nk=v\r\nj=w\r\n"},
      {"^Z and form feed are blanks",
       false,
       "[A]\r\n\x1Ak\x1A=\x0C"
       "1\x0C\r\n",
       {{"A", "j", "3"}},
       false,
       "[A]\r\nk=1\r\nj=3\r\n"},
      {"remove a key",
       false,
       "[A]\r\nk=1\r\nj=2\r\n[B]\r\nz=1\r\n",
       {{"A", "k", nullptr}},
       false,
       "[A]\r\nj=2\r\n[B]\r\nz=1\r\n"},
      {"remove a missing key",
       false,
       "[A]\r\n k = 1 \r\n",
       {{"A", "zz", nullptr}},
       false,
       "[A]\r\n k = 1 \r\n"},
      {"remove a section",
       false,
       "[A]\r\nk=1\r\n[B]\r\nz=1\r\n[C]\r\nc=1\r\n",
       {{"B", nullptr, nullptr}},
       false,
       "[A]\r\nk=1\r\n[C]\r\nc=1\r\n"},
      {"remove a missing section",
       false,
       "[A]\r\n k = 1 \r\n",
       {{"Q", nullptr, nullptr}},
       false,
       "[A]\r\n k = 1 \r\n"},
      {"removals of names with line breaks find nothing",
       false,
       "[A]\r\n k = 1 \r\n",
       {{"A\r\nk", nullptr, nullptr}, {"A", "k\n", nullptr}},
       false,
       "[A]\r\n k = 1 \r\n"},
      {"removals match names as given",
       false,
       "[A]\r\nk=1\r\nj=2\r\n[B]\r\nz=1\r\n",
       {{" A ", "k", nullptr},
        {"A", " j ", nullptr},
        {" B ", nullptr, nullptr},
        {"b", nullptr, nullptr}},
       false,
       "[A]\r\nk=1\r\nj=2\r\n"},
      {"removing all keys keeps the headers",
       false,
       "[A]\r\nk=1\r\n[B]\r\nz=1\r\n",
       {{"B", "z", nullptr}, {"A", "K", nullptr}},
       false,
       "[A]\r\n[B]\r\n"},
      {"null key with a value removes the section",
       false,
       "[A]\r\nk=1\r\n[B]\r\n",
       {{"A", nullptr, "x"}},
       false,
       "[B]\r\n"},
      {"first duplicate section and key",
       false,
       "[A]\r\nk=1\r\nk=2\r\n[B]\r\n[a]\r\nk=3\r\n",
       {{"A", "k", "X"}, {"A", "new", "N"}},
       false,
       "[A]\r\nk=X\r\nk=2\r\nnew=N\r\n[B]\r\n[a]\r\nk=3\r\n"},
      {"key only in the second duplicate",
       false,
       "[A]\r\na=1\r\n[B]\r\n[a]\r\nb=2\r\n",
       {{"A", "b", "3"}},
       false,
       "[A]\r\na=1\r\nb=3\r\n[B]\r\n[a]\r\nb=2\r\n"},
      {"removal finds the key in a duplicate",
       false,
       "[A]\r\na=1\r\n[a]\r\nb=2\r\n",
       {{"A", "b", nullptr}},
       false,
       "[A]\r\na=1\r\n[a]\r\n"},
      {"removal of duplicate keys, one at a time",
       false,
       "[A]\r\n[A]\r\nk=1\r\n[A]\r\nk=2\r\n",
       {{"A", "k", nullptr}},
       false,
       "[A]\r\n[A]\r\n[A]\r\nk=2\r\n"},
      {"text before the first section",
       false,
       "pre=1\r\n[A]\r\nk=1\r\n",
       {{"", "pre", "X"}, {"", "p2", "Y"}},
       false,
       "pre=X\r\np2=Y\r\n[A]\r\nk=1\r\n"},
      {"section \"\" is at the top",
       false,
       "[A]\r\nk=1\r\n[B]\r\n",
       {{"", "p", "1"}},
       false,
       "p=1\r\n[A]\r\nk=1\r\n[B]\r\n"},
      {"section \"\" comes back at the top",
       false,
       "p=1\r\n[A]\r\nk=1\r\n",
       {{"", nullptr, nullptr}, {"", "q", "2"}},
       false,
       "q=2\r\n[A]\r\nk=1\r\n"},
      {"removing section \"\" always rewrites",
       false,
       "[A]\r\n\r\nk = 1\r\n",
       {{"", nullptr, nullptr}},
       false,
       "[A]\r\nk=1\r\n"},
      {"[] at the top joins section \"\"",
       false,
       "[]\r\nk=1\r\n",
       {{"", "j", "2"}},
       false,
       "j=2\r\nk=1\r\n"},
      {"[] joins the section before it",
       false,
       "[A]\r\nk=1\r\n[]\r\nb=2\r\n",
       {{"A", "c", "3"}, {"A", "b", "9"}},
       false,
       "[A]\r\nk=1\r\nc=3\r\nb=9\r\n"},
      {"empty file", false, "", {{"A", "k", "v"}}, false, "[A]\r\nk=v\r\n"},
      {"empty key", false, "[A]\r\n", {{"A", "", "v"}}, false, "[A]\r\n=v\r\n"},
      {"junk after a header goes",
       false,
       "[A] junk\r\n[B\r\nk=1\r\n",
       {{"A", "k", "X"}},
       false,
       "[A]\r\n[B\r\nk=X\r\n"},
      {"key without = gets one",
       false,
       "[A]\r\nnoeq\r\n",
       {{"A", "noeq", "v"}},
       false,
       "[A]\r\nnoeq=v\r\n"},
      {"key without = gets an empty value",
       false,
       "[A]\r\nnoeq\r\n",
       {{"A", "noeq", ""}},
       false,
       "[A]\r\nnoeq=\r\n"},
      {"same empty value", false, "[A]\r\nk =\r\n", {{"A", "k", ""}}, false, "[A]\r\nk =\r\n"},
      {"values compare with case",
       false,
       "[A]\r\nk = Abc\r\n",
       {{"A", "k", "abc"}},
       false,
       "[A]\r\nk=abc\r\n"},
      {"accented section names keep case",
       false,
       "[\xC9t\xE9]\r\nk=1\r\n",
       {{"\xE9T\xC9", "k", "2"}},
       false,
       "[\xC9t\xE9]\r\nk=1\r\n[\xE9T\xC9]\r\nk=2\r\n"},
      {"] in a section name",
       true,
       "",
       {{"a]b", "k", "1"}, {"a]b", "j", "2"}},
       false,
       "[a]b]\r\nk=1\r\nj=2\r\n"},
      {"section \"\" in a new file",
       true,
       "",
       {{"", "p", "1"}, {"A", "k", "2"}},
       false,
       "p=1\r\n[A]\r\nk=2\r\n"},
      {"removals create no file",
       true,
       "",
       {{"A", nullptr, nullptr}, {"A", "k", nullptr}},
       true,
       ""},
      {"NUL in a value",
       false,
       Bytes("[A]\r\nk=x\0y\r\nj=2\r\n"),
       {{"A", "j", "3"}},
       false,
       "[A]\r\nk=x\r\nj=3\r\n"},
      {"100 KB line",
       false,
       "[A]\r\nbig=" + big + "\r\n",
       {{"A", "k", "1"}},
       false,
       "[A]\r\nbig=" + big + "\r\nk=1\r\n"},
      {"UTF-8 file stays UTF-8",
       false,
       "\xEF\xBB\xBF[A]\r\nk=\xC3\xA9\r\n",
       {{"A", "j", "\xE9"}},
       false,
       "\xEF\xBB\xBF[A]\r\nk=\xC3\xA9\r\nj=\xC3\xA9\r\n"},
      {"UTF-8 mark only",
       false,
       "\xEF\xBB\xBF",
       {{"A", "j", "\xE9"}},
       false,
       "\xEF\xBB\xBF[A]\r\nj=\xC3\xA9\r\n"},
      {"UTF-8 characters outside ANSI kept",
       false,
       "\xEF\xBB\xBF[A]\r\na=\xF0\x9F\x98\x80\r\n",
       {{"A", "c", "1"}},
       false,
       "\xEF\xBB\xBF[A]\r\na=\xF0\x9F\x98\x80\r\nc=1\r\n"},
      {"UTF-16 file stays UTF-16",
       false,
       Utf16(u"[A]\r\na=\u0100\u2642\r\n"),
       {{"A", "b", "\x80"}},
       false,
       Utf16(u"[A]\r\na=\u0100\u2642\r\nb=\u20AC\r\n")},
      {"UTF-16 mark only",
       false,
       Utf16(u""),
       {{"A", "j", "\xE9"}},
       false,
       Utf16(u"[A]\r\nj=\u00E9\r\n")},
      {"UTF-16 big-endian stays so",
       false,
       Utf16(u"[A]\r\nk=x\r\n", true),
       {{"A", "j", "y"}},
       false,
       Utf16(u"[A]\r\nk=x\r\nj=y\r\n", true)},
  };
}

// Changes the engine refuses, with what the system writes instead.
struct RefusedCase {
  const char* name;
  // A single change, made to a file that holds only the header [A].
  WriteOp op;
  std::string systemResult;  // starting from "[A]\r\n"
};

// Each of these would read back as something other than what was asked. "a=b" with value v is
// split at the first = and comes back as key a with value b=v; a line break in a value can even
// add a whole section.
inline std::vector<RefusedCase> RefusedCases() {
  // The key "[x" does harm only together with its value: the line [x=y] ends in a bracket and so
  // becomes a header. Removals with line breaks are not refused; the table above expects them to
  // find nothing.
  return {
      {"= in a key reads back as another key", {"A", "a=b", "v"}, "[A]\r\na=b=v\r\n"},
      {"[...] key reads back as a section", {"A", "[x]", "1"}, "[A]\r\n[x]=1\r\n"},
      {"[ key with ] in the value", {"A", "[x", "y]"}, "[A]\r\n[x=y]\r\n"},
      {"line break in a value",
       {"A", "a", "x\r\n[B]\r\nb=evil"},
       "[A]\r\na=x\r\n[B]\r\nb=evil\r\n"},
      {"line break in a key", {"A", "a\nb", "v"}, "[A]\r\na\nb=v\r\n"},
      {"line break in a section", {"A\r\nk=2", "k", "v"}, "[A]\r\n[A\r\nk=2]\r\nk=v\r\n"},
  };
}

// A long run of mixed changes: values with and without blanks and quotes,
// new and removed keys and sections, names with blanks around them.
struct RunOp {
  // Unlike WriteOp, this owns its texts, because the names are put together at run time.
  std::string section;
  std::string key;
  std::string value;
  // When false, key still holds a generated name, but Key() hides it and the operation removes the
  // section.
  bool hasKey;
  bool hasValue;
  // The pointer belongs to this object's string, so it is good only as long as the operation lives
  // and isn't moved or changed, for instance by the vector growing.
  const char* Key() const { return hasKey ? key.c_str() : nullptr; }
  const char* Value() const { return hasValue ? value.c_str() : nullptr; }
};

inline const char* LongRunStart() {
  // Starts in a form that no rewrite would leave: an empty line, blanks around k0 and a [] header.
  // The first real change drops the [] line, after which loose=1 belongs to S0, as in the "[]
  // joins the section before it" row.
  return ";head\r\n\r\n[S0]\r\n k0 = a \r\n[]\r\nloose=1\r\n[S1]\r\nk1=\"q\"\r\n";
}

// The list depends on count alone, so two engines can be given the same run, and a shorter run is
// the beginning of a longer one. A count of zero or less gives an empty list.
inline std::vector<RunOp> LongRunOps(int count) {
  std::vector<RunOp> ops;
  // Fixed, so that a failure can be repeated. Unsigned, so that the multiplication below wraps
  // modulo 2^32 as the language defines.
  unsigned seed = 12345;
  // Returns 0 to n - 1, so n must not be zero. The seed is captured by reference because each call
  // has to continue from the one before.
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the upper half is used. The
    // first call makes the seed 3554416254, whose upper half is 54236; with n = 5 that gives 1.
    return (seed >> 16) % n;
  };
  // Close variants on purpose: "v" and "V" differ only in case, "v" and "v  " only in trailing
  // blanks, which decide whether a write counts as a change.
  const char* values[] = {"v", "v  ", "  v", "'x' ", "", "w\t", "V"};
  // Each pass draws five numbers in a fixed order, even when the value goes unused. Adding,
  // dropping or reordering a draw changes all operations after it. The first pass draws 1, 0, 3, 5
  // and 15: it writes "w\t" to k3 in S0.
  for (int i = 0; i < count; ++i) {
    RunOp op;
    const bool blanks = next(5) == 0;
    // About one name in five has a blank on both sides. Writes find the section anyway, while
    // removals, which match names as given, do not.
    op.section = (blanks ? " S" : "S") + std::to_string(next(4)) + (blanks ? " " : "");
    op.key = "k" + std::to_string(next(6));
    op.value = values[next(7)];
    // One draw picks the operation: 0 removes the section, 1 removes the key, and 2 to 19 write
    // the value, so about nine in ten operations are writes.
    const unsigned what = next(20);
    op.hasKey = what != 0;
    // Also false for 0, so a null key here comes with a null value.
    op.hasValue = what > 1;
    ops.push_back(op);
  }
  return ops;
}

}  // namespace profilecases
