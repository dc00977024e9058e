// The profile-file engine: one parse, then lookups and changes in memory,
// then one atomic write.
//
// Its results are those of the system's profile functions, which parse the
// whole file at each call, change their parsed copy and write it back
// whole. What such a rewrite does to a file is therefore part of the
// results: blank lines and spacing go, every line ends with "\r\n", and a
// value that was written with trailing blanks keeps them in the file until
// the next change, because the next call parses them away. The engine keeps
// that state (the "pending" value and section name below) so that many
// changes followed by one Save give the bytes of one system call per
// change.
//
// Where the engine parts from the system on purpose:
// - A quoted value (or default) that fits the buffer exactly is copied
//   whole; the system drops its last character then. Any other value that
//   does not fit is cut to the buffer size minus 1, as the system does.
// - SetString refuses texts with a line break and keys that would read
//   back as another key or as a section header (see the header). The
//   system writes them as they are, which splits the line or adds a
//   section on the next read.
// - Save writes a new file beside the old one and moves it over it, so a
//   failure leaves the old file whole (the system rewrites the file in
//   place). The new file takes the old one's hidden and system attributes
//   or permission bits, but it is a new file: hard links to the old one
//   keep the old text.
// - A read-only file is not replaced (the system replaces one when it runs
//   with rights that ignore the attribute).
// - Names of any length are looked up; the system gives up on (and may
//   crash with) names or defaults of 32767 characters or more.
// - A NUL byte in the file ends the name or value it is in, and blanks
//   before it are removed too; a line that is empty up to a NUL is a blank
//   line. The system keeps the blanks and writes such a line back once as
//   an empty line.
// - A Unicode file's characters without an ANSI form read as "?"; the
//   system maps some of them to a similar letter. Malformed UTF-8 or UTF-16
//   reads as U+FFFD (kept as such when the file is written back).
// - The path is used as given. The system looks for a bare file name (no
//   folder in it) in the Windows folder.
// - A file in the code page whose first line starts with the bytes of a
//   byte-order mark (a damaged file) is written with a blank line in front:
//   the system writes those bytes first, and reads the file as Unicode next
//   time.
//
// And where it follows the system although one might expect otherwise:
// section and key names ignore the case of the letters A to Z only, so
// accented letters must match exactly; a duplicate section is not merged
// with the first one of its name, which alone is looked up.
#include "TavexProfile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ConsoleTrace.h"
#include "PlatformFiles.h"
#include "PlatformText.h"

namespace {

using std::string;
using std::string_view;

// The blanks of the profile format: ASCII white space and ^Z, the old end
// of file mark.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

string_view TrimLeft(string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

string_view TrimRight(string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

string_view Trim(string_view s) { return TrimRight(TrimLeft(s)); }

string_view CutAtNul(string_view s) {
  string_view::size_type nNul = s.find('\0');
  return nNul == string_view::npos ? s : s.substr(0, nNul);
}

inline char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// Names are equal when they differ only in the case of the letters A to Z.
bool SameName(string_view a, string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

std::size_t HashName(string_view s) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : s) {
    h ^= static_cast<unsigned char>(FoldChar(c));
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

bool HasLineBreak(const char* lpsz) { return lpsz && std::strpbrk(lpsz, "\r\n") != nullptr; }

bool IsOneLine(const char* lpszSection, const char* lpszKey, const char* lpszValue) {
  return !HasLineBreak(lpszSection) && !HasLineBreak(lpszKey) && !HasLineBreak(lpszValue);
}

// "a=b" would read back as the key "a", "[a]=1" as a section header.
bool KeyReadsBack(const char* lpszKey, const char* lpszValue) {
  const string_view key = Trim(lpszKey);
  const string_view value = TrimLeft(lpszValue);
  return key.find('=') == string_view::npos &&
         !(!key.empty() && key.front() == '[' &&
           (key.find(']') != string_view::npos || value.find(']') != string_view::npos));
}

// --- Character sets -------------------------------------------------------
// The ANSI side is code page 1252. Unicode files are held as UTF-8, so that
// nothing of them is lost when they are written back.

const std::uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at s[i] into cp, advancing i. A malformed
// sequence gives U+FFFD and false, and advances over its longest valid
// beginning (at least one byte), as the Unicode standard recommends.
bool NextUtf8(string_view s, std::size_t& i, std::uint32_t& cp) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  cp = kReplacement;
  if (b < 0x80) {
    ++i;
    cp = b;
    return true;
  }
  std::size_t nLength;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  std::uint32_t value;
  if (b >= 0xC2 && b <= 0xDF) {
    nLength = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    nLength = 3;
    value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    nLength = 4;
    value = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return false;
  }
  for (std::size_t k = 1; k < nLength; ++k) {
    const unsigned char c = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
      i += k;
      return false;
    }
    value = (value << 6) | (c & 0x3F);
  }
  i += nLength;
  cp = value;
  return true;
}

string SanitizeUtf8(string_view s) {
  string sOut;
  sOut.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t nStart = i;
    std::uint32_t cp;
    if (NextUtf8(s, i, cp))
      sOut.append(s.data() + nStart, i - nStart);
    else
      platform::AppendUtf8(sOut, kReplacement);
  }
  return sOut;
}

string Utf16ToUtf8(string_view s, bool bBigEndian) {
  string sOut;
  sOut.reserve(s.size());
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const unsigned char a = static_cast<unsigned char>(s[i]);
    const unsigned char b = static_cast<unsigned char>(s[i + 1]);
    return bBigEndian ? (std::uint32_t(a) << 8 | b) : (std::uint32_t(b) << 8 | a);
  };
  const std::size_t nUnits = s.size() / 2;
  for (std::size_t u = 0; u < nUnits; ++u) {
    std::uint32_t cp = unit(2 * u);
    if (cp >= 0xD800 && cp <= 0xDBFF && u + 1 < nUnits) {
      const std::uint32_t low = unit(2 * (u + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++u;
      } else {
        cp = kReplacement;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    platform::AppendUtf8(sOut, cp);
  }
  return sOut;
}

// From well-formed UTF-8 (the engine's own Unicode form).
string Utf8ToUtf16(string_view s, bool bBigEndian) {
  string sOut;
  sOut.reserve(s.size() * 2);
  auto put = [&](std::uint32_t unit) {
    const char hi = char(unit >> 8), lo = char(unit & 0xFF);
    sOut += bBigEndian ? hi : lo;
    sOut += bBigEndian ? lo : hi;
  };
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp;
    NextUtf8(s, i, cp);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return sOut;
}

string AnsiToUtf8(string_view s) {
  string sOut;
  sOut.reserve(s.size());
  for (char c : s) {
    const unsigned char b = static_cast<unsigned char>(c);
    platform::AppendUtf8(sOut, platform::Cp1252Char(b));
  }
  return sOut;
}

// A character outside the BMP is two UTF-16 units, and reads as two "?"
// as with the system's conversion.
string Utf8ToAnsi(string_view s) {
  string sOut;
  sOut.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp;
    NextUtf8(s, i, cp);
    const int iAnsi = platform::Cp1252Byte(cp);
    sOut += iAnsi < 0 ? '?' : char(iAnsi);
    if (cp >= 0x10000) sOut += '?';
  }
  return sOut;
}

TavexProfileFile::Encoding DetectEncoding(string_view bytes, std::size_t& nMark) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    nMark = 3;
    return TavexProfileFile::ENCODING_UTF8;
  }
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    nMark = 2;
    return TavexProfileFile::ENCODING_UTF16LE;
  }
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    nMark = 2;
    return TavexProfileFile::ENCODING_UTF16BE;
  }
  nMark = 0;
  return TavexProfileFile::ENCODING_ANSI;
}

// The file's text in the engine's form: its own bytes for an ANSI file,
// UTF-8 for a Unicode one.
string DecodeText(string_view bytes, TavexProfileFile::Encoding eEncoding, std::size_t nMark) {
  string_view body = bytes.substr(nMark);
  switch (eEncoding) {
    case TavexProfileFile::ENCODING_UTF8:
      return SanitizeUtf8(body);
    case TavexProfileFile::ENCODING_UTF16LE:
      return Utf16ToUtf8(body, false);
    case TavexProfileFile::ENCODING_UTF16BE:
      return Utf16ToUtf8(body, true);
    case TavexProfileFile::ENCODING_ANSI:
      break;
  }
  return string(body);
}

// --- Lines ----------------------------------------------------------------

struct ParsedLine {
  bool bHeader;
  string_view name;
  string_view value;
  bool bHasValue;
};

// Calls fn for each line that is a section header or a key line, in order,
// until fn returns false. Lines end at "\r" or "\n"; blank lines are
// skipped. A header is a line starting with "[" and holding a "]" later;
// its name is what lies between the "[" and the last "]". Any other line is
// a key line: the name before the first "=" and the value after it, or the
// whole line as a name without a value.
template <class Fn>
void ForEachLine(string_view text, Fn fn) {
  std::size_t nPos = 0;
  const std::size_t nSize = text.size();
  while (nPos < nSize) {
    std::size_t nEnd = nPos;
    while (nEnd < nSize && text[nEnd] != '\r' && text[nEnd] != '\n') ++nEnd;
    string_view line = Trim(text.substr(nPos, nEnd - nPos));
    nPos = nEnd + 1;
    if (line.empty()) continue;
    ParsedLine parsed{false, string_view(), string_view(), false};
    if (line.front() == '[') {
      string_view::size_type nClose = line.rfind(']');
      if (nClose != string_view::npos && nClose > 0) {
        parsed.bHeader = true;
        parsed.name = Trim(CutAtNul(line.substr(1, nClose - 1)));
        if (!fn(parsed)) return;
        continue;
      }
    }
    string_view::size_type nEqual = line.find('=');
    if (nEqual == string_view::npos) {
      parsed.name = Trim(CutAtNul(line));
      if (parsed.name.empty()) continue;  // nothing before a NUL
    } else {
      parsed.name = Trim(CutAtNul(line.substr(0, nEqual)));
      parsed.value = Trim(CutAtNul(line.substr(nEqual + 1)));
      parsed.bHasValue = true;
    }
    if (!fn(parsed)) return;
  }
}

String ToString(string_view text) { return String(text.data(), text.size()); }

// Enclosed in a pair of quotes that a lookup removes.
bool IsQuoted(string_view text) {
  return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
         text.back() == text.front();
}

string_view StripQuotes(string_view text) {
  return IsQuoted(text) ? text.substr(1, text.size() - 2) : text;
}

// Copies a text as the system's lookup does: one pair of enclosing quotes
// removed, cut to fit, zero-terminated. Returns the characters copied.
DWORD CopyOut(string_view text, char* lpBuffer, DWORD nSize) {
  if (nSize == 0) return 0;
  text = StripQuotes(text);
  std::size_t nCopy = text.size() < nSize - 1 ? text.size() : nSize - 1;
  if (nCopy) std::memcpy(lpBuffer, text.data(), nCopy);
  lpBuffer[nCopy] = '\0';
  return static_cast<DWORD>(nCopy);
}

// The default as the system uses it: trailing spaces (only spaces) removed,
// but never its first character.
string_view DefaultText(const char* lpszDefault) {
  string_view text = lpszDefault ? string_view(lpszDefault) : string_view();
  while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// --- The parsed file --------------------------------------------------------

// Positions of a list by name, the first of each name only: an open hash
// table of positions, the names staying in the list itself, so that it
// costs no allocation per name.
class NameIndex {
 public:
  static const std::size_t npos = static_cast<std::size_t>(-1);

  // NameOf(position) gives the name of a position of the list.
  template <class NameOf>
  std::size_t Find(string_view name, const NameOf& nameOf) const {
    if (m_vSlots.empty()) return npos;
    const std::size_t nMask = m_vSlots.size() - 1;
    for (std::size_t i = HashName(name) & nMask;; i = (i + 1) & nMask) {
      const std::uint32_t nSlot = m_vSlots[i];
      if (nSlot == 0) return npos;
      if (SameName(nameOf(nSlot - 1), name)) return nSlot - 1;
    }
  }

  // Adds a position under its name, unless an earlier one has that name.
  template <class NameOf>
  void Add(std::size_t nPosition, const NameOf& nameOf) {
    if ((m_nCount + 1) * 2 > m_vSlots.size()) Grow(nameOf);
    Place(nPosition, nameOf);
  }

  template <class NameOf>
  void Rebuild(std::size_t nCount, const NameOf& nameOf) {
    m_vSlots.clear();
    m_nCount = 0;
    for (std::size_t i = 0; i < nCount; ++i) Add(i, nameOf);
  }

 private:
  template <class NameOf>
  void Place(std::size_t nPosition, const NameOf& nameOf) {
    const string_view name = nameOf(nPosition);
    const std::size_t nMask = m_vSlots.size() - 1;
    for (std::size_t i = HashName(name) & nMask;; i = (i + 1) & nMask) {
      const std::uint32_t nSlot = m_vSlots[i];
      if (nSlot == 0) {
        m_vSlots[i] = static_cast<std::uint32_t>(nPosition + 1);
        ++m_nCount;
        return;
      }
      if (SameName(nameOf(nSlot - 1), name)) return;
    }
  }

  template <class NameOf>
  void Grow(const NameOf& nameOf) {
    std::vector<std::uint32_t> vOld;
    vOld.swap(m_vSlots);
    m_vSlots.assign(vOld.empty() ? 8 : vOld.size() * 2, 0);
    m_nCount = 0;
    for (std::uint32_t nSlot : vOld)
      if (nSlot) Place(nSlot - 1, nameOf);
  }

  std::vector<std::uint32_t> m_vSlots;  // position + 1, 0 when free
  std::size_t m_nCount = 0;
};

struct Entry {
  string sName;  // trimmed
  string sValue;
  bool bHasValue;
};

struct Section {
  string sName;   // as written in the header
  string sMatch;  // the name trimmed, as lookups compare it
  std::vector<Entry> vEntries;
  NameIndex index;

  string_view NameOf(std::size_t i) const { return vEntries[i].sName; }
  std::size_t IndexOf(string_view name) const {
    std::size_t n = index.Find(name, [this](std::size_t i) { return NameOf(i); });
    return n == NameIndex::npos ? vEntries.size() : n;
  }
  const Entry* Find(string_view name) const {
    std::size_t n = IndexOf(name);
    return n < vEntries.size() ? &vEntries[n] : nullptr;
  }
  void Add(Entry&& entry) {
    vEntries.push_back(std::move(entry));
    index.Add(vEntries.size() - 1, [this](std::size_t i) { return NameOf(i); });
  }
  void Reindex() {
    index.Rebuild(vEntries.size(), [this](std::size_t i) { return NameOf(i); });
  }
};

// The names a section index looks at.
struct SectionNameOf {
  const std::vector<std::unique_ptr<Section>>* pSections;
  string_view operator()(std::size_t i) const { return (*pSections)[i]->sMatch; }
};

}  // namespace

struct TavexProfileFile::Impl {
  String sPath;
  LoadStatus eStatus = LOAD_NONE;
  Encoding eEncoding = ENCODING_ANSI;
  // Section 0 is the text before the first header, always there, unnamed.
  std::vector<std::unique_ptr<Section>> vSections;
  NameIndex sectionIndex;
  bool bModified = false;
  // Unnamed sections after the first ("[]" headers): written without a
  // header, they join the section before them once the file is rewritten,
  // unless they keep their headers.
  bool bStrays = false;
  bool bKeepStrays = false;  // stays through Clear
  // What the last change wrote that the next parse would read otherwise: a
  // new section's name with trailing blanks, a value with trailing blanks.
  Section* pPendingName = nullptr;
  Section* pPendingValueSection = nullptr;
  std::size_t nPendingValue = 0;

  void Clear() {
    sPath.clear();
    eStatus = LOAD_NONE;
    eEncoding = ENCODING_ANSI;
    vSections.clear();
    sectionIndex.Rebuild(0, SectionNames());
    bModified = false;
    bStrays = false;
    pPendingName = nullptr;
    pPendingValueSection = nullptr;
    nPendingValue = 0;
    AddSection(string());
  }

  SectionNameOf SectionNames() const { return SectionNameOf{&vSections}; }

  Section* AddSection(string&& sName) {
    std::unique_ptr<Section> section(new Section());
    section->sMatch = string(Trim(sName));
    section->sName = std::move(sName);
    vSections.push_back(std::move(section));
    sectionIndex.Add(vSections.size() - 1, SectionNames());
    return vSections.back().get();
  }

  void ReindexSections() { sectionIndex.Rebuild(vSections.size(), SectionNames()); }

  void Parse(string_view text) {
    Section* pCurrent = vSections.front().get();
    ForEachLine(text, [&](const ParsedLine& line) {
      if (line.bHeader) {
        pCurrent = AddSection(string(line.name));
        if (pCurrent->sMatch.empty()) bStrays = true;
      } else {
        pCurrent->Add(Entry{string(line.name), string(line.value), line.bHasValue});
      }
      return true;
    });
  }

  void LoadBytes(string_view bytes) {
    std::size_t nMark = 0;
    eEncoding = DetectEncoding(bytes, nMark);
    if (eEncoding == ENCODING_ANSI)
      Parse(bytes);
    else
      Parse(DecodeText(bytes, eEncoding, nMark));
  }

  bool IsUnicode() const { return eEncoding != ENCODING_ANSI; }
  string ToInternal(string_view ansi) const {
    return IsUnicode() ? AnsiToUtf8(ansi) : string(ansi);
  }
  string ToAnsi(string_view text) const { return IsUnicode() ? Utf8ToAnsi(text) : string(text); }

  // The position of the first section of that (trimmed) name.
  std::size_t SectionIndexOf(string_view name) const {
    std::size_t n = sectionIndex.Find(name, SectionNames());
    return n == NameIndex::npos ? vSections.size() : n;
  }
  Section* FindSection(string_view name) const {
    std::size_t n = SectionIndexOf(name);
    return n < vSections.size() ? vSections[n].get() : nullptr;
  }

  // The entry a lookup finds: names trimmed, letter case ignored.
  const Entry* FindEntry(const char* lpszSection, const char* lpszKey) const {
    if (!IsUnicode()) {
      const Section* pSection = FindSection(Trim(lpszSection));
      return pSection ? pSection->Find(Trim(lpszKey)) : nullptr;
    }
    const Section* pSection = FindSection(Trim(AnsiToUtf8(lpszSection)));
    return pSection ? pSection->Find(Trim(AnsiToUtf8(lpszKey))) : nullptr;
  }

  // Before a change: the system would parse the file written by the
  // previous change, which settles what that change left pending.
  void BeginChange() {
    if (pPendingValueSection) {
      string& sValue = pPendingValueSection->vEntries[nPendingValue].sValue;
      sValue.resize(TrimRight(sValue).size());
      pPendingValueSection = nullptr;
    }
    if (pPendingName) {
      pPendingName->sName.resize(TrimRight(pPendingName->sName).size());
      pPendingName = nullptr;
    }
  }

  // After a change: the file is now one the system wrote, so stray
  // unnamed sections are part of the section before them (unless they
  // keep their headers).
  void EndChange() {
    bModified = true;
    if (!bStrays || bKeepStrays) return;
    for (std::size_t i = 1; i < vSections.size();) {
      if (!vSections[i]->sMatch.empty()) {
        ++i;
        continue;
      }
      Section& previous = *vSections[i - 1];
      for (Entry& entry : vSections[i]->vEntries) previous.Add(std::move(entry));
      vSections.erase(vSections.begin() + static_cast<std::ptrdiff_t>(i));
    }
    bStrays = false;
    ReindexSections();
  }

  void NoteValue(Section* pSection, std::size_t nEntry) {
    const string& sValue = pSection->vEntries[nEntry].sValue;
    if (!sValue.empty() && IsBlank(sValue.back())) {
      pPendingValueSection = pSection;
      nPendingValue = nEntry;
    }
  }

  bool Set(const char* lpszSection, string_view key, string_view value) {
    string sName = ToInternal(key);
    string sValue = ToInternal(value);
    string sSectionName = ToInternal(TrimLeft(lpszSection));
    Section* pSection = FindSection(Trim(sSectionName));
    if (!pSection) {
      BeginChange();
      pSection = AddSection(std::move(sSectionName));
      if (pSection->sName.size() != TrimRight(pSection->sName).size()) pPendingName = pSection;
      pSection->Add(Entry{std::move(sName), std::move(sValue), true});
      NoteValue(pSection, pSection->vEntries.size() - 1);
      EndChange();
      return true;
    }
    const std::size_t nEntry = pSection->IndexOf(sName);
    if (nEntry < pSection->vEntries.size()) {
      Entry& entry = pSection->vEntries[nEntry];
      // The value as the next parse would give it.
      if (entry.bHasValue && TrimRight(entry.sValue) == string_view(sValue)) return true;
      BeginChange();
      entry.sValue = std::move(sValue);
      entry.bHasValue = true;
      NoteValue(pSection, nEntry);
    } else {
      BeginChange();
      pSection->Add(Entry{std::move(sName), std::move(sValue), true});
      NoteValue(pSection, pSection->vEntries.size() - 1);
    }
    EndChange();
    return true;
  }

  // Removals compare the names as given, without trimming them.
  bool DeleteSection(const char* lpszSection) {
    const std::size_t nSection = SectionIndexOf(ToInternal(lpszSection));
    if (nSection == vSections.size()) return true;
    BeginChange();
    if (nSection == 0) {
      // The text before the first header is parsed into a section again.
      vSections[0]->vEntries.clear();
      vSections[0]->Reindex();
    } else {
      vSections.erase(vSections.begin() + static_cast<std::ptrdiff_t>(nSection));
      ReindexSections();
    }
    EndChange();
    return true;
  }

  bool DeleteKey(const char* lpszSection, const char* lpszKey) {
    const string sSection = ToInternal(lpszSection);
    const string sName = ToInternal(lpszKey);
    // Every section of that name, the first holding the key loses it.
    for (std::unique_ptr<Section>& section : vSections) {
      if (!SameName(section->sMatch, sSection)) continue;
      const std::size_t nEntry = section->IndexOf(sName);
      if (nEntry == section->vEntries.size()) continue;
      BeginChange();
      section->vEntries.erase(section->vEntries.begin() + static_cast<std::ptrdiff_t>(nEntry));
      section->Reindex();
      EndChange();
      return true;
    }
    return true;
  }

  string Serialize() const {
    string sText;
    for (const std::unique_ptr<Section>& section : vSections) {
      if (!section->sName.empty() || (bKeepStrays && section != vSections.front())) {
        sText += '[';
        sText += section->sName;
        sText += "]\r\n";
      }
      for (const Entry& entry : section->vEntries) {
        sText += entry.sName;
        if (entry.bHasValue) {
          sText += '=';
          sText += entry.sValue;
        }
        sText += "\r\n";
      }
    }
    switch (eEncoding) {
      case ENCODING_UTF8:
        return "\xEF\xBB\xBF" + sText;
      case ENCODING_UTF16LE:
        return string("\xFF\xFE", 2) + Utf8ToUtf16(sText, false);
      case ENCODING_UTF16BE:
        return string("\xFE\xFF", 2) + Utf8ToUtf16(sText, true);
      case ENCODING_ANSI:
        break;
    }
    // A damaged first line must not pass for a byte-order mark next time.
    std::size_t nMark = 0;
    if (DetectEncoding(sText, nMark) != TavexProfileFile::ENCODING_ANSI) sText.insert(0, "\r\n");
    return sText;
  }
};

TavexProfileFile::TavexProfileFile() : m_pImpl(new Impl()) { m_pImpl->Clear(); }

TavexProfileFile::~TavexProfileFile() = default;

bool TavexProfileFile::Load(const char* lpszPath) {
  m_pImpl->Clear();
  CHECK_RETURN(lpszPath, false);
  m_pImpl->sPath = platform::Utf8FromCaller(lpszPath);
  std::string bytes;
  switch (platform::ReadWholeFile(m_pImpl->sPath.c_str(), bytes)) {
    case platform::FileReadStatus::Ok:
      m_pImpl->eStatus = LOAD_READ;
      m_pImpl->LoadBytes(bytes);
      return true;
    case platform::FileReadStatus::Missing:
      m_pImpl->eStatus = LOAD_MISSING;
      return true;
    case platform::FileReadStatus::IsDirectory:
      m_pImpl->eStatus = LOAD_DIRECTORY;
      return false;
    case platform::FileReadStatus::Unreadable:
      break;
  }
  m_pImpl->eStatus = LOAD_UNREADABLE;
  return false;
}

void TavexProfileFile::LoadText(const char* lpData, std::size_t nSize) {
  m_pImpl->Clear();
  m_pImpl->eStatus = LOAD_READ;
  if (lpData) m_pImpl->LoadBytes(string_view(lpData, nSize));
}

TavexProfileFile::LoadStatus TavexProfileFile::GetLoadStatus() const { return m_pImpl->eStatus; }

TavexProfileFile::Encoding TavexProfileFile::GetEncoding() const { return m_pImpl->eEncoding; }

DWORD TavexProfileFile::GetString(const char* lpszSection, const char* lpszKey,
                                  const char* lpszDefault, char* lpBuffer, DWORD nSize) const {
  if (nSize == 0) return 0;
  CHECK_RETURN(lpBuffer, 0);
  CHECK_RETURN(lpszSection && lpszKey, CopyOut(DefaultText(lpszDefault), lpBuffer, nSize));
  const Entry* pEntry = m_pImpl->FindEntry(lpszSection, lpszKey);
  if (!pEntry || !pEntry->bHasValue) return CopyOut(DefaultText(lpszDefault), lpBuffer, nSize);
  return CopyOut(m_pImpl->ToAnsi(TrimRight(pEntry->sValue)), lpBuffer, nSize);
}

String TavexProfileFile::GetString(const char* lpszSection, const char* lpszKey,
                                   const char* lpszDefault) const {
  CHECK_RETURN(lpszSection && lpszKey, ToString(StripQuotes(DefaultText(lpszDefault))));
  const Entry* pEntry = m_pImpl->FindEntry(lpszSection, lpszKey);
  if (!pEntry || !pEntry->bHasValue) return ToString(StripQuotes(DefaultText(lpszDefault)));
  return ToString(StripQuotes(m_pImpl->ToAnsi(TrimRight(pEntry->sValue))));
}

bool TavexProfileFile::HasValue(const char* lpszSection, const char* lpszKey) const {
  CHECK_RETURN(lpszSection && lpszKey, false);
  const Entry* pEntry = m_pImpl->FindEntry(lpszSection, lpszKey);
  return pEntry && pEntry->bHasValue;
}

bool TavexProfileFile::SetString(const char* lpszSection, const char* lpszKey,
                                 const char* lpszValue) {
  CHECK_RETURN(lpszSection, false);
  // Names with a line break are in no file: removing them changes nothing.
  if (!lpszKey) return m_pImpl->DeleteSection(lpszSection);
  if (!lpszValue) return m_pImpl->DeleteKey(lpszSection, lpszKey);
  const bool bOneLine = IsOneLine(lpszSection, lpszKey, lpszValue);
  CHECK_RETURN(bOneLine, false);
  const bool bKeyReadsBack = KeyReadsBack(lpszKey, lpszValue);
  CHECK_RETURN(bKeyReadsBack, false);
  return m_pImpl->Set(lpszSection, Trim(lpszKey), TrimLeft(lpszValue));
}

bool TavexProfileFile::CanSetString(const char* lpszSection, const char* lpszKey,
                                    const char* lpszValue) {
  return lpszSection && lpszKey && lpszValue && IsOneLine(lpszSection, lpszKey, lpszValue) &&
         KeyReadsBack(lpszKey, lpszValue);
}

String TavexProfileFile::ProtectValue(const char* lpszValue) {
  const string_view value = lpszValue ? string_view(lpszValue) : string_view();
  if (value.empty() || !(IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value)))
    return ToString(value);
  return ToString("\"" + string(value) + "\"");
}

void TavexProfileFile::KeepUnnamedSections() { m_pImpl->bKeepStrays = true; }

bool TavexProfileFile::IsModified() const { return m_pImpl->bModified; }

String TavexProfileFile::GetText() const { return String(m_pImpl->Serialize()); }

bool TavexProfileFile::Save() {
  CHECK_RETURN(m_pImpl->eStatus == LOAD_READ || m_pImpl->eStatus == LOAD_MISSING, false);
  CHECK_RETURN(!m_pImpl->sPath.empty(), false);
  if (!m_pImpl->bModified) return true;
  const string sText = m_pImpl->Serialize();
  if (!platform::WriteFileAtomically(m_pImpl->sPath.c_str(), sText.data(), sText.size()))
    return false;
  m_pImpl->bModified = false;
  return true;
}

bool TavexProfileFile::SaveAs(const char* lpszPath) {
  CHECK_RETURN(lpszPath && *lpszPath, false);
  const string sText = m_pImpl->Serialize();
  return platform::WriteFileAtomically(platform::Utf8FromCaller(lpszPath).c_str(), sText.data(),
                                       sText.size());
}

DWORD TavexProfileFile::ReadString(const char* lpszPath, const char* lpszSection,
                                   const char* lpszKey, const char* lpszDefault, char* lpBuffer,
                                   DWORD nSize) {
  if (nSize == 0) return 0;
  CHECK_RETURN(lpBuffer, 0);
  CHECK_RETURN(lpszSection && lpszKey, CopyOut(DefaultText(lpszDefault), lpBuffer, nSize));
  std::string bytes;
  if (!lpszPath || platform::ReadWholeFile(platform::Utf8FromCaller(lpszPath).c_str(), bytes) !=
                       platform::FileReadStatus::Ok)
    return CopyOut(DefaultText(lpszDefault), lpBuffer, nSize);

  std::size_t nMark = 0;
  const Encoding eEncoding = DetectEncoding(bytes, nMark);
  const bool bUnicode = eEncoding != ENCODING_ANSI;
  string sDecoded;
  string_view text(bytes);
  if (bUnicode) {
    sDecoded = DecodeText(bytes, eEncoding, nMark);
    text = sDecoded;
  }
  const string sSectionText = bUnicode ? AnsiToUtf8(lpszSection) : string(lpszSection);
  const string sKeyText = bUnicode ? AnsiToUtf8(lpszKey) : string(lpszKey);
  const string_view section = Trim(sSectionText), key = Trim(sKeyText);

  // The first section of that name decides; section "" is the one before
  // the first header.
  bool bInSection = section.empty();
  bool bFound = false;
  ParsedLine found{false, string_view(), string_view(), false};
  ForEachLine(text, [&](const ParsedLine& line) {
    if (line.bHeader) {
      if (bInSection) return false;
      bInSection = SameName(line.name, section);
      return true;
    }
    if (!bInSection || !SameName(line.name, key)) return true;
    bFound = true;
    found = line;
    return false;
  });
  if (!bFound || !found.bHasValue) return CopyOut(DefaultText(lpszDefault), lpBuffer, nSize);
  if (!bUnicode) return CopyOut(found.value, lpBuffer, nSize);
  return CopyOut(Utf8ToAnsi(found.value), lpBuffer, nSize);
}

bool TavexProfileFile::WriteString(const char* lpszPath, const char* lpszSection,
                                   const char* lpszKey, const char* lpszValue) {
  CHECK_RETURN(lpszPath && *lpszPath, false);
  TavexProfileFile profile;
  if (!profile.Load(lpszPath)) return false;
  if (!profile.SetString(lpszSection, lpszKey, lpszValue)) return false;
  return profile.Save();
}

bool TavexProfileFile::SaveTextAtomically(const char* lpszPath, const char* lpData,
                                          std::size_t nSize) {
  CHECK_RETURN(lpszPath && *lpszPath, false);
  CHECK_RETURN(lpData || nSize == 0, false);
  return platform::WriteFileAtomically(platform::Utf8FromCaller(lpszPath).c_str(), lpData, nSize);
}
