#include "RenameAndReplace.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleTrace.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "UtilkitReplace.h"

namespace {

// Text files above this size are refused where they must be held whole
// (read whole, or rewritten where they stand): nothing kept in a text file
// is that large, and such a text is held twice while a growing replacement
// is made. Piece by piece, any size is replaced.
const std::size_t kMaxTextFileSize = std::size_t(1) << 30;

// The attributes SetFileAttributes accepts (the others are the system's).
const unsigned long kSettableAttributes = 0x3127ul;

// Logged when a folder cannot be listed.
const char kCantList[] = "!(hFindFile != ((HANDLE)(LONG_PTR)-1))";

// How the bytes of a text read: names are UTF-8, a text file's contents
// are UTF-8 or in the code page.
enum class TextBytes { CodePage, Utf8 };

// The keep-case occurrences: at each position the search text as typed,
// else its small form, else its capital form, each with its own form of
// the replacement. The three forms have one length: a change of case
// keeps the length (in UTF-8 too, on whole characters).
class KeepCaseFinder {
 public:
  KeepCaseFinder(const String& sFind, const String& sReplace, TextBytes bytes)
      : m_edges(sFind.size()) {
    m_find[0] = sFind;
    m_with[0] = sReplace;
    if (bytes == TextBytes::Utf8) {
      m_find[1] = m_find[2] = sFind;
      m_with[1] = m_with[2] = sReplace;
      casefold::Utf8Lower(m_find[1]);
      casefold::Utf8Lower(m_with[1]);
      casefold::Utf8Upper(m_find[2]);
      casefold::Utf8Upper(m_with[2]);
    } else {
      m_find[1] = String(sFind).lower();
      m_with[1] = String(sReplace).lower();
      m_find[2] = String(sFind).upper();
      m_with[2] = String(sReplace).upper();
    }
    for (const std::string& sForm : m_find) {
      m_edges.AddFirst(sForm.front());
      m_edges.AddLast(sForm.back());
    }
  }
  std::size_t Next(const char* data, std::size_t size, std::size_t from, const char*& with) {
    const std::size_t n = m_find[0].size();
    for (std::size_t at = m_edges.Next(data, size, from); at != utilkit::kNoMatch;
         at = m_edges.Next(data, size, at + 1)) {
      for (int i = 0; i < 3; ++i) {
        if (utilkit::SameBytes(data + at, m_find[i].data(), n)) {
          with = m_with[i].data();
          return at;
        }
      }
    }
    return utilkit::kNoMatch;
  }

 private:
  std::string m_find[3];
  std::string m_with[3];
  utilkit::EdgeBytes m_edges;
};

bool IsFolder(const String& sPath) {
  const unsigned long dwAttributes = platform::FileAttributes(sPath.c_str());
  return dwAttributes != platform::kInvalidFileAttributes &&
         (dwAttributes & platform::kFileAttributeDirectory);
}

// Whether the search text can be found at all in that mode.
bool MayMatch(const String& sFind, int eMode) {
  return !sFind.empty() && (eMode == REPLACEMODE_KEEPCASE || eMode == REPLACEMODE_IGNORECASE ||
                            eMode == REPLACEMODE_EXACTCASE);
}

// Case ignored on whole UTF-8 characters: needed only when the search text
// has some outside ASCII. An ASCII search text matches only ASCII letters
// either way, byte by byte.
bool FoldsUtf8(const String& sFind, TextBytes bytes) {
  return bytes == TextBytes::Utf8 && !platform::IsAscii(sFind);
}

// ReplaceInString on text of those bytes, giving the number of
// replacements (-1 when memory cannot hold the result).
long long ReplaceCounted(String& sText, const String& sFind, const String& sReplace, int eMode,
                         TextBytes bytes, bool bTrace = true) {
  if (!MayMatch(sFind, eMode) || sText.empty()) return 0;
  if (eMode == REPLACEMODE_IGNORECASE && FoldsUtf8(sFind, bytes)) {
    utilkit::Utf8FoldFinder finder(sFind, sReplace);
    return utilkit::ReplaceMatches(sText, sFind.size(), sReplace.size(), finder);
  }
  if (eMode == REPLACEMODE_IGNORECASE) return sText.ireplaceall(sFind, sReplace);
  if (eMode == REPLACEMODE_EXACTCASE) return sText.replaceall(sFind, sReplace);
  KeepCaseFinder finder(sFind, sReplace, bytes);
  if (bTrace) ConsoleWrite("Remplacement en conservant la casse\r\n#");
  return utilkit::ReplaceMatches(sText, sFind.size(), sReplace.size(), finder);
}

}  // namespace

bool ReplaceInString(String& sText, const String& sFind, const String& sReplace, int eMode) {
  return ReplaceCounted(sText, sFind, sReplace, eMode, TextBytes::Utf8) >= 0;
}

String ReplacedName(const String& sName, const String& sFind, const String& sReplace, int eMode) {
  String sNewName = sName;
  if (ReplaceCounted(sNewName, sFind, sReplace, eMode, TextBytes::Utf8, false) < 0) return sName;
  return sNewName;
}

namespace {

// Logs why a text file could not be read.
void LogReadFailure(platform::FileReadStatus status) {
  if (status == platform::FileReadStatus::Unreadable) {
    switch (platform::FileErrorKindOf(platform::LastError())) {
      case platform::FileErrorKind::Memory:
        CONSOLETRACE_FAILED("!(lpByte)");
        return;
      case platform::FileErrorKind::Transfer:
        CONSOLETRACE_FAILED("!(file.GetBuffer((unsigned char*)&lpByte[0], dwSize))");
        return;
      case platform::FileErrorKind::Open:
        break;
    }
  }
  CONSOLETRACE_FAILED("!(hFile!=0)");
}

// Logs why a text file could not be written, from the system's error.
void LogWriteFailure() {
  if (platform::FileErrorKindOf(platform::LastError()) == platform::FileErrorKind::Open)
    CONSOLETRACE_FAILED("!(hFile!=0)");
  else
    CONSOLETRACE_FAILED(
        "!(file.WriteBuffer((unsigned char*)sFileContent.c_str(), sFileContent.length()))");
}

// A read-only file is made writable for the time of its rewrite; it gets
// its attribute back unless the rewrite is done.
class WritableWhileRewritten {
 public:
  explicit WritableWhileRewritten(const char* lpszPath) : m_lpszPath(lpszPath) {
    m_dwAttributes = platform::FileAttributes(lpszPath);
    if (m_dwAttributes == platform::kInvalidFileAttributes ||
        (m_dwAttributes & platform::kFileAttributeDirectory) ||
        !(m_dwAttributes & platform::kFileAttributeReadOnly))
      return;
    unsigned long dwWritable =
        m_dwAttributes & kSettableAttributes & ~platform::kFileAttributeReadOnly;
    if (!dwWritable) dwWritable = platform::kFileAttributeNormal;
    m_bUnlocked = platform::ChangeFileAttributes(lpszPath, dwWritable);
  }
  ~WritableWhileRewritten() {
    if (!m_bUnlocked || m_bDone) return;
    const unsigned long dwError = platform::LastError();
    platform::ChangeFileAttributes(m_lpszPath, m_dwAttributes & kSettableAttributes);
    platform::SetLastError(dwError);
  }
  WritableWhileRewritten(const WritableWhileRewritten&) = delete;
  WritableWhileRewritten& operator=(const WritableWhileRewritten&) = delete;
  void Done() { m_bDone = true; }

 private:
  const char* m_lpszPath;
  unsigned long m_dwAttributes = platform::kInvalidFileAttributes;
  bool m_bUnlocked = false;
  bool m_bDone = false;
};

// A finder that notes whether it found anything.
template <typename Finder>
struct NotingFinder {
  Finder& finder;
  bool& bFound;
  std::size_t Next(const char* data, std::size_t size, std::size_t from, const char*& with) {
    const std::size_t at = finder.Next(data, size, from, with);
    if (at != utilkit::kNoMatch) bFound = true;
    return at;
  }
};

// Pieces of a text file and of its rewrite.
const std::size_t kPieceSize = std::size_t(1) << 20;

// The replacement of the mode (one that may match) over the reader's text,
// written piece by piece: ReplaceStreamed's result. bFound is set as soon
// as the first occurrence is met.
template <typename Reader, typename Writer>
long long ReplaceInRead(Reader read, const String& sFind, const String& sReplace, int eMode,
                        TextBytes bytes, Writer write, bool& bFound,
                        std::size_t nPiece = kPieceSize) {
  if (eMode == REPLACEMODE_KEEPCASE) {
    KeepCaseFinder finder(sFind, sReplace, bytes);
    NotingFinder<KeepCaseFinder> noting{finder, bFound};
    return utilkit::ReplaceStreamed(sFind.size(), sReplace.size(), noting, read, write, nPiece);
  }
  if (eMode == REPLACEMODE_IGNORECASE && FoldsUtf8(sFind, bytes)) {
    utilkit::Utf8FoldFinder finder(sFind, sReplace);
    NotingFinder<utilkit::Utf8FoldFinder> noting{finder, bFound};
    return utilkit::ReplaceStreamed(sFind.size(), sReplace.size(), noting, read, write, nPiece);
  }
  utilkit::PlainFinder finder(sFind, sReplace, eMode == REPLACEMODE_IGNORECASE);
  NotingFinder<utilkit::PlainFinder> noting{finder, bFound};
  return utilkit::ReplaceStreamed(sFind.size(), sReplace.size(), noting, read, write, nPiece);
}

template <typename Writer>
long long ReplaceInPieces(platform::FileReader& reader, const String& sFind, const String& sReplace,
                          int eMode, TextBytes bytes, Writer write, bool& bFound) {
  auto read = [&reader](char* lpBuffer, std::size_t capacity) {
    return reader.Read(lpBuffer, capacity);
  };
  return ReplaceInRead(read, sFind, sReplace, eMode, bytes, write, bFound);
}

// Logs a failed streamed read; false when the result is none.
bool StreamedReadFailed(long long nResult) {
  if (nResult == utilkit::kReadFailed) {
    // The file was open: whatever the system says, the transfer failed.
    CONSOLETRACE_FAILED("!(file.GetBuffer((unsigned char*)&lpByte[0], dwSize))");
    return true;
  }
  if (nResult == utilkit::kNoMemory) {
    CONSOLETRACE_FAILED("!(lpByte)");
    return true;
  }
  return false;
}

enum class Occurrence { None, Some, Unreadable };

// Whether the search text occurs in the file, read piece by piece up to
// its first occurrence (a little further): a file without it is never
// opened for writing.
Occurrence FindOccurrence(const String& sFileName, const String& sFind, const String& sReplace,
                          int eMode, TextBytes bytes) {
  platform::FileReader reader;
  const platform::FileReadStatus status = reader.Open(sFileName.c_str());
  if (status != platform::FileReadStatus::Ok) {
    LogReadFailure(status);
    return Occurrence::Unreadable;
  }
  if (eMode == REPLACEMODE_KEEPCASE && reader.Size() > 0)
    ConsoleWrite("Remplacement en conservant la casse\r\n#");
  bool bFound = false;
  // Nothing is kept; the first write after an occurrence ends the search.
  auto write = [&bFound](const char*, std::size_t) { return !bFound; };
  const long long nResult = ReplaceInPieces(reader, sFind, sReplace, eMode, bytes, write, bFound);
  if (bFound) return Occurrence::Some;
  return StreamedReadFailed(nResult) ? Occurrence::Unreadable : Occurrence::None;
}

enum class Rewrite { Done, ReadFailed, WriteFailed, InPlaceOnly };

// The text file rewritten piece by piece into a new file that then takes
// its place.
Rewrite RewritePiecewise(const String& sFileName, const String& sFind, const String& sReplace,
                         int eMode, TextBytes bytes) {
  WritableWhileRewritten writable(sFileName.c_str());
  platform::FileReplacement replacement;
  if (!replacement.Begin(sFileName.c_str()))
    return replacement.MayRewriteInPlace() ? Rewrite::InPlaceOnly : Rewrite::WriteFailed;
  platform::FileReader reader;
  const platform::FileReadStatus status = reader.Open(sFileName.c_str());
  if (status != platform::FileReadStatus::Ok) {
    LogReadFailure(status);
    return Rewrite::ReadFailed;
  }
  auto write = [&replacement](const char* lpData, std::size_t size) {
    return replacement.Write(lpData, size);
  };
  bool bFound = false;
  const long long nResult = ReplaceInPieces(reader, sFind, sReplace, eMode, bytes, write, bFound);
  if (StreamedReadFailed(nResult)) return Rewrite::ReadFailed;
  if (nResult == utilkit::kWriteFailed) return Rewrite::WriteFailed;
  reader.Close();
  if (replacement.Commit()) {
    writable.Done();
    return Rewrite::Done;
  }
  return replacement.MayRewriteInPlace() ? Rewrite::InPlaceOnly : Rewrite::WriteFailed;
}

// How a text file's contents are encoded: the byte order mark, then, when
// bScan, whether the bytes are valid UTF-8 holding a multi-byte character
// (read until the first byte that is not). Without bScan (search and
// replacement all ASCII, which read the same in UTF-8 and in the code
// page) a file without a UTF-16 mark counts as code page. A UTF-16 file is
// checked when it is decoded. False when the file cannot be read.
//
// On the open reader: its first piece is left in sHead, and bPast says
// whether more than that was read (else the reader stands right behind
// it).
bool ScanEncoding(platform::FileReader& reader, bool bScan, platform::TextEncoding& encoding,
                  std::string& sHead, bool& bPast, bool bQuiet = false) {
  encoding = platform::TextEncoding::CodePage;
  bPast = false;
  platform::TextEncodingScan scan;
  std::string sPiece(static_cast<std::size_t>(std::min<unsigned long long>(
                         std::size_t(1) << 16, std::max<unsigned long long>(reader.Size(), 1))),
                     '\0');
  unsigned long long nDone = 0;
  for (bool bFirst = true;; bFirst = false) {
    // The whole file read (its size when opened): no call to learn that.
    const long long nRead =
        bFirst || nDone < reader.Size() ? reader.Read(&sPiece[0], sPiece.size()) : 0;
    if (nRead < 0) {
      if (!bQuiet) CONSOLETRACE_FAILED("!(file.GetBuffer((unsigned char*)&lpByte[0], dwSize))");
      return false;
    }
    if (nRead == 0) break;
    nDone += static_cast<unsigned long long>(nRead);
    if (bFirst)
      sHead.assign(sPiece.data(), static_cast<std::size_t>(nRead));
    else
      bPast = true;
    scan.Feed(sPiece.data(), static_cast<std::size_t>(nRead));
    const platform::TextEncoding announced = scan.Announced();
    if (announced == platform::TextEncoding::Utf16Le ||
        announced == platform::TextEncoding::Utf16Be) {
      encoding = announced;
      return true;
    }
    if ((bFirst && !bScan) || scan.Done()) break;
  }
  if (bScan) encoding = scan.Result();
  return true;
}

bool ContentsEncoding(const String& sFileName, bool bScan, platform::TextEncoding& encoding) {
  encoding = platform::TextEncoding::CodePage;
  platform::FileReader reader;
  const platform::FileReadStatus status = reader.Open(sFileName.c_str());
  if (status != platform::FileReadStatus::Ok) {
    LogReadFailure(status);
    return false;
  }
  std::string sHead;
  bool bPast = false;
  return ScanEncoding(reader, bScan, encoding, sHead, bPast);
}

enum class Wide { Done, Unchanged, NotUtf16, ReadFailed, WriteFailed, NoMemory };

// A UTF-16 file's bytes as UTF-8, after the byte order mark of that order;
// false when they are no valid UTF-16.
bool DecodeUtf16(const String& sBytes, bool bBigEndian, std::string& sText) {
  const char kMark[2] = {bBigEndian ? '\xFE' : '\xFF', bBigEndian ? '\xFF' : '\xFE'};
  return sBytes.size() >= 2 && sBytes[0] == kMark[0] && sBytes[1] == kMark[1] &&
         platform::Utf16ToUtf8(sBytes.data() + 2, sBytes.size() - 2, bBigEndian, sText);
}

// The replacement in a UTF-16 file, decoded whole (its units round-trip
// through UTF-8 unchanged), replaced as UTF-8 and encoded again after its
// byte order mark. NotUtf16 when its bytes are no valid UTF-16.
Wide ReplaceInUtf16Held(const String& sFileName, const String& sFind, const String& sReplace,
                        int eMode, bool bBigEndian) {
  String sBytes;
  if (!ReadStringFile(sFileName, sBytes)) return Wide::ReadFailed;
  std::string sText;
  if (!DecodeUtf16(sBytes, bBigEndian, sText)) return Wide::NotUtf16;
  String sReplaced(std::move(sText));
  const long long nReplaced = ReplaceCounted(sReplaced, sFind, sReplace, eMode, TextBytes::Utf8);
  if (nReplaced < 0) return Wide::NoMemory;
  if (nReplaced == 0) return Wide::Unchanged;
  std::string sWide;
  if (!platform::Utf8ToUtf16(sReplaced, bBigEndian, sWide)) return Wide::NotUtf16;
  sBytes.resize(2);
  sBytes += sWide;
  return WriteStringFile(sFileName, sBytes) ? Wide::Done : Wide::WriteFailed;
}

// The file, its UTF-8 form and the result are held at once (up to four
// times the file): memory running out skips that file, not the walk.
Wide ReplaceInUtf16(const String& sFileName, const String& sFind, const String& sReplace, int eMode,
                    bool bBigEndian) {
  try {
    return ReplaceInUtf16Held(sFileName, sFind, sReplace, eMode, bBigEndian);
  } catch (const std::bad_alloc&) {
    return Wide::NoMemory;
  }
}

// A text that could not be read: logged and shown, as a failed write is.
bool ReadFailed(const String& sFileName) {
  CONSOLETRACE_FAILED("!(ReadStringFile(sFileName, sFileContent))");
  ShowErrorFormat(nullptr, kTextCantReadFile, sFileName.c_str());
  return false;
}

bool ReplaceInBytes(const String& sFileName, const String& sFind, const String& sReplace, int eMode,
                    TextBytes bytes, bool bOccurs);

// A text that could not be written: logged and shown.
bool WriteFailed(const String& sFileName) {
  CONSOLETRACE_FAILED("WriteStringFile(sFileName, sFileContent)");
  ShowErrorFormat(nullptr, kTextCantSaveFile, sFileName.c_str());
  return false;
}

}  // namespace

bool ReadStringFile(const String& sFileName, String& sFileContent) {
  sFileContent.clear();
  std::string bytes;
  const platform::FileReadStatus status =
      platform::ReadWholeFile(sFileName.c_str(), bytes, kMaxTextFileSize);
  if (status == platform::FileReadStatus::Ok) {
    sFileContent = String(std::move(bytes));
    return true;
  }
  LogReadFailure(status);
  return false;
}

bool WriteStringFile(const String& sFileName, const String& sFileContent) {
  WritableWhileRewritten writable(sFileName.c_str());
  if (platform::WriteFileAtomically(sFileName.c_str(), sFileContent.data(), sFileContent.size())) {
    writable.Done();
    return true;
  }
  LogWriteFailure();
  return false;
}

namespace {

// ReplaceInFile in the file's encoding; bOccurs: the search text is known
// to occur there, not looked for again.
bool ReplaceEncoded(const String& sFileName, const String& sFind, const String& sReplace, int eMode,
                    platform::TextEncoding encoding, bool bOccurs) {
  if (encoding == platform::TextEncoding::Utf16Le || encoding == platform::TextEncoding::Utf16Be) {
    switch (ReplaceInUtf16(sFileName, sFind, sReplace, eMode,
                           encoding == platform::TextEncoding::Utf16Be)) {
      case Wide::Done:
      case Wide::Unchanged:
        return true;
      case Wide::ReadFailed:
        return ReadFailed(sFileName);
      case Wide::WriteFailed:
        return WriteFailed(sFileName);
      case Wide::NoMemory:
        CONSOLETRACE_FAILED("!(nReplaced >= 0)");
        return false;
      case Wide::NotUtf16:
        // Bytes that only look like UTF-16: code page, as any other.
        encoding = platform::TextEncoding::CodePage;
        break;
    }
  }
  if (encoding != platform::TextEncoding::CodePage)
    return ReplaceInBytes(sFileName, sFind, sReplace, eMode, TextBytes::Utf8, bOccurs);
  String sPageFind, sPageReplace;
  // A search text the code page cannot hold cannot occur in such a file.
  if (!platform::Utf8ToCodePage(sFind, sPageFind)) return true;
  if (!platform::Utf8ToCodePage(sReplace, sPageReplace)) {
    // Written there it would be lost: the file stays as it is.
    ConsoleTrace(
        "FICHIER [%s] : le texte de remplacement n'a pas de forme dans sa page de code, "
        "fichier laiss\xE9 tel quel&",
        sFileName.c_str());
    return true;
  }
  return ReplaceInBytes(sFileName, sPageFind, sPageReplace, eMode, TextBytes::CodePage, bOccurs);
}

}  // namespace

bool ReplaceInFile(const String& sFileName, const String& sFind, const String& sReplace,
                   int eMode) {
  if (GetFileType(sFileName.c_str()) != LUMIVOTYPE_TEXT) return true;
  // A file in which the text does not occur is left as it is: its bytes,
  // its date, what links to it.
  if (!MayMatch(sFind, eMode)) return true;
  // The texts (UTF-8) are searched in the file's own encoding.
  platform::TextEncoding encoding = platform::TextEncoding::CodePage;
  if (!ContentsEncoding(sFileName, !platform::IsAscii(sFind) || !platform::IsAscii(sReplace),
                        encoding))
    return ReadFailed(sFileName);
  return ReplaceEncoded(sFileName, sFind, sReplace, eMode, encoding, false);
}

bool ReplaceInCountedFile(const String& sFileName, const String& sFind, const String& sReplace,
                          int eMode, platform::TextEncoding encoding) {
  if (GetFileType(sFileName.c_str()) != LUMIVOTYPE_TEXT) return true;
  if (!MayMatch(sFind, eMode)) return true;
  return ReplaceEncoded(sFileName, sFind, sReplace, eMode, encoding, true);
}

namespace {

// What a quiet count gives where CountInFile would trace.
const long long kCountTraces = -1000;

// The occurrences in a file's bytes, read piece by piece, nothing kept:
// on the reader its encoding was scanned on (ScanEncoding), its head
// given again rather than read again.
long long CountInBytes(platform::FileReader& reader, const std::string& sHead, bool bPast,
                       const String& sFind, const String& sReplace, int eMode, TextBytes bytes,
                       bool bQuiet) {
  bool bFound = false;
  auto write = [](const char*, std::size_t) { return true; };
  long long nResult = 0;
  if (bPast) {
    if (!reader.Rewind())
      nResult = utilkit::kReadFailed;
    else
      nResult = ReplaceInPieces(reader, sFind, sReplace, eMode, bytes, write, bFound);
  } else {
    std::size_t nServed = 0;
    unsigned long long nDone = 0;
    auto read = [&](char* lpBuffer, std::size_t capacity) -> long long {
      if (nServed < sHead.size()) {
        const std::size_t n = std::min(capacity, sHead.size() - nServed);
        std::memcpy(lpBuffer, sHead.data() + nServed, n);
        nServed += n;
        nDone += n;
        return static_cast<long long>(n);
      }
      // The whole file read (its size when opened): no call to learn that.
      if (nDone >= reader.Size()) return 0;
      const long long nRead = reader.Read(lpBuffer, capacity);
      if (nRead > 0) nDone += static_cast<unsigned long long>(nRead);
      return nRead;
    };
    // A small file's pieces are no larger than it.
    const std::size_t nPiece = static_cast<std::size_t>(
        std::min<unsigned long long>(kPieceSize, std::max<unsigned long long>(reader.Size(), 1)));
    nResult = ReplaceInRead(read, sFind, sReplace, eMode, bytes, write, bFound, nPiece);
  }
  if (bQuiet && (nResult == utilkit::kReadFailed || nResult == utilkit::kNoMemory))
    return kCountTraces;
  return StreamedReadFailed(nResult) ? -1 : nResult;
}

// The occurrences in a UTF-16 file, decoded whole as its rewrite decodes
// it; NotUtf16 bytes are counted in the code page by the caller.
long long CountInUtf16Held(const String& sFileName, const String& sFind, const String& sReplace,
                           int eMode, bool bBigEndian, bool& bNotUtf16) {
  bNotUtf16 = false;
  String sBytes;
  if (!ReadStringFile(sFileName, sBytes)) return -1;
  std::string sText;
  if (!DecodeUtf16(sBytes, bBigEndian, sText)) {
    bNotUtf16 = true;
    return 0;
  }
  String sReplaced(std::move(sText));
  return ReplaceCounted(sReplaced, sFind, sReplace, eMode, TextBytes::Utf8);
}

}  // namespace

namespace {

// CountInFile; bQuiet: kCountTraces, nothing traced, where it would trace
// a line (a file that cannot be read, a UTF-16 text).
long long CountTraced(const String& sFileName, const String& sTypedAs, const String& sFind,
                      const String& sReplace, int eMode, platform::FileStamp* lpStamp,
                      platform::TextEncoding* lpEncoding, bool bQuiet) {
  if (GetFileTypeOfName(sTypedAs.c_str()) != LUMIVOTYPE_TEXT) return 0;
  if (!MayMatch(sFind, eMode)) return 0;
  // One open for the encoding and the count, which learns the stamp too.
  platform::FileReader reader;
  const platform::FileReadStatus status = reader.Open(sFileName.c_str());
  if (status != platform::FileReadStatus::Ok) {
    if (bQuiet) return kCountTraces;
    LogReadFailure(status);
    return -1;
  }
  if (lpStamp) *lpStamp = reader.Stamp();
  platform::TextEncoding encoding = platform::TextEncoding::CodePage;
  std::string sHead;
  bool bPast = false;
  if (!ScanEncoding(reader, !platform::IsAscii(sFind) || !platform::IsAscii(sReplace), encoding,
                    sHead, bPast, bQuiet))
    return bQuiet ? kCountTraces : -1;
  if (encoding == platform::TextEncoding::Utf16Le || encoding == platform::TextEncoding::Utf16Be) {
    // Its keep-case replacement traces its mode.
    if (bQuiet) return kCountTraces;
    bool bNotUtf16 = false;
    long long nCount = -1;
    try {
      nCount = CountInUtf16Held(sFileName, sFind, sReplace, eMode,
                                encoding == platform::TextEncoding::Utf16Be, bNotUtf16);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    if (!bNotUtf16) {
      if (lpEncoding) *lpEncoding = encoding;
      return nCount;
    }
    // The reader still stands behind the head.
    encoding = platform::TextEncoding::CodePage;
  }
  if (lpEncoding) *lpEncoding = encoding;
  if (encoding != platform::TextEncoding::CodePage)
    return CountInBytes(reader, sHead, bPast, sFind, sReplace, eMode, TextBytes::Utf8, bQuiet);
  String sPageFind, sPageReplace;
  if (!platform::Utf8ToCodePage(sFind, sPageFind)) return 0;
  if (!platform::Utf8ToCodePage(sReplace, sPageReplace)) return 0;
  return CountInBytes(reader, sHead, bPast, sPageFind, sPageReplace, eMode, TextBytes::CodePage,
                      bQuiet);
}

}  // namespace

long long CountInFile(const String& sFileName, const String& sTypedAs, const String& sFind,
                      const String& sReplace, int eMode, platform::FileStamp* lpStamp,
                      platform::TextEncoding* lpEncoding) {
  return CountTraced(sFileName, sTypedAs, sFind, sReplace, eMode, lpStamp, lpEncoding, false);
}

bool CountInFileQuietly(const String& sFileName, const String& sTypedAs, const String& sFind,
                        const String& sReplace, int eMode, long long& nCount,
                        platform::FileStamp* lpStamp, platform::TextEncoding* lpEncoding) {
  const long long nResult =
      CountTraced(sFileName, sTypedAs, sFind, sReplace, eMode, lpStamp, lpEncoding, true);
  if (nResult == kCountTraces) return false;
  nCount = nResult;
  return true;
}

namespace {

// ReplaceInFile on texts in the file's bytes.
bool ReplaceInBytes(const String& sFileName, const String& sFind, const String& sReplace, int eMode,
                    TextBytes bytes, bool bOccurs) {
  switch (bOccurs ? Occurrence::Some : FindOccurrence(sFileName, sFind, sReplace, eMode, bytes)) {
    case Occurrence::None:
      return true;
    case Occurrence::Unreadable:
      return ReadFailed(sFileName);
    case Occurrence::Some:
      break;
  }
  // Traced as the search for it traces it.
  if (bOccurs && eMode == REPLACEMODE_KEEPCASE)
    ConsoleWrite("Remplacement en conservant la casse\r\n#");
  // Piece by piece, so that a text of any size takes little memory; a
  // file that can only be rewritten where it stands is read whole.
  switch (RewritePiecewise(sFileName, sFind, sReplace, eMode, bytes)) {
    case Rewrite::Done:
      return true;
    case Rewrite::ReadFailed:
      return ReadFailed(sFileName);
    case Rewrite::WriteFailed:
      LogWriteFailure();
      return WriteFailed(sFileName);
    case Rewrite::InPlaceOnly:
      break;
  }
  String sFileContent;
  if (!ReadStringFile(sFileName, sFileContent)) return ReadFailed(sFileName);
  const long long nReplaced = ReplaceCounted(sFileContent, sFind, sReplace, eMode, bytes);
  CHECK_RETURN(nReplaced >= 0, false);
  if (nReplaced == 0) return true;
  if (!WriteStringFile(sFileName, sFileContent)) return WriteFailed(sFileName);
  return true;
}

}  // namespace

namespace {

thread_local RenameWalk* t_lpWalk = nullptr;

// Whether the file's contents changed: its stamps before and after, taken
// only for a walk that counts.
platform::FileStamp StampForWalk(const String& sPath) {
  return RenameWalkScope::Current() ? platform::StampOfFile(sPath.c_str()) : platform::FileStamp();
}

}  // namespace

RenameWalkScope::RenameWalkScope(RenameWalk& walk) : m_lpPrevious(t_lpWalk) { t_lpWalk = &walk; }
RenameWalkScope::~RenameWalkScope() { t_lpWalk = m_lpPrevious; }
RenameWalk* RenameWalkScope::Current() { return t_lpWalk; }
void RenameWalkScope::CountEntry() {
  if (t_lpWalk) ++t_lpWalk->m_nEntries;
}
void RenameWalkScope::CountName() {
  if (t_lpWalk) ++t_lpWalk->m_nNames;
}
void RenameWalkScope::CountFile() {
  if (t_lpWalk) ++t_lpWalk->m_nFiles;
}

bool RenameEntry(const String& sRoot, const String& sSubSource, const String& sFind,
                 const String& sReplace, int eMode) {
  RenameWalkScope::CountEntry();
  String sNewFileName = sSubSource;
  ReplaceInString(sNewFileName, sFind, sReplace, eMode);
  ConsoleTrace("renommage de [%s] en [%s]", sSubSource.c_str(), sNewFileName.c_str());
  const String sRootSubSource = sRoot + sSubSource;
  const String sTarget = sRoot + sNewFileName;
  // Asked before the rename: where the system's move of a link acts on
  // what it points to (Wine), the new name holds that entry afterwards.
  const bool bLink = platform::IsLinkOrJunction(sRootSubSource.c_str());
  // A name that would be a path (a separator, "..") is no new name.
  if (!platform::IsEntryName(sNewFileName) ||
      !platform::MoveEntry(sRootSubSource.c_str(), sTarget.c_str())) {
    CONSOLETRACE_FAILED("MoveFile(sRootSubSource, String(sRoot+sNewFileName))");
    ShowErrorFormat(nullptr, kTextCantRename, sRootSubSource.c_str(), sNewFileName.c_str());
    return false;
  }
  if (sNewFileName != sSubSource) RenameWalkScope::CountName();

  if (bLink) {
    // Only the link's own name changes: what it points to may be outside
    // the selection, or hold the link itself.
    ConsoleTrace("LIEN [%s]+[%s] non suivi&", sRoot.c_str(), sNewFileName.c_str());
    return true;
  }

  if (IsFolder(sTarget)) {
    ConsoleTrace("DOSSIER [%s]+[%s]+[*]&", sRoot.c_str(), sNewFileName.c_str());
    // Read whole first: renamed entries are then never met again.
    std::vector<std::string> vNames;
    if (!platform::ListFolder(sTarget.c_str(), vNames)) {
      CONSOLETRACE_FAILED(kCantList);
      return false;
    }
    const String sFolder = sTarget + platform::kPathSeparator;
    int iCount = 0;
    bool bResult = true;
    for (const std::string& sName : vNames) {
      // A stopped walk ends before its next entry, as a failure does.
      if (RenameWalkScope::Stops()) {
        bResult = false;
        break;
      }
      ++iCount;
      bResult = RenameEntry(sFolder, sName, sFind, sReplace, eMode);
      if (!bResult) break;
    }
    ConsoleTrace("%d fichiers&", iCount);
    return bResult;
  }

  ConsoleTrace("FICHIER [%s]+[%s]&", sRoot.c_str(), sNewFileName.c_str());
  const platform::FileStamp before = StampForWalk(sTarget);
  if (!ReplaceInFile(sTarget, sFind, sReplace, eMode)) {
    CONSOLETRACE_FAILED("!(ReplaceInFile(sRoot+sNewFileName, sFind, sReplace, eMode))");
    return false;
  }
  if (StampForWalk(sTarget) != before) RenameWalkScope::CountFile();
  return true;
}

bool CloneEntry(const String& sRoot, const String& sSubSource, const String& sRootDest,
                const String& sFind, const String& sReplace, int eMode) {
  RenameWalkScope::CountEntry();
  String sNewFileName = sSubSource;
  ReplaceInString(sNewFileName, sFind, sReplace, eMode);
  ConsoleTrace("Copie de [%s] en [%s]", sSubSource.c_str(), sNewFileName.c_str());
  const String sSource = sRoot + sSubSource;
  const String sTarget = sRootDest + sNewFileName;
  const bool bValidName = platform::IsEntryName(sNewFileName);

  if (platform::IsLinkOrJunction(sSource.c_str())) {
    // Neither copied nor followed: what it points to may be outside the
    // selection, or hold the link itself.
    ConsoleTrace("LIEN src:'%s' '%s' non suivi, pas de copie&", sRoot.c_str(), sSubSource.c_str());
    return true;
  }

  if (IsFolder(sSource)) {
    ConsoleTrace("DOSSIER src:'%s' '%s' dst:'%s' '%s'&", sRoot.c_str(), sSubSource.c_str(),
                 sRootDest.c_str(), sNewFileName.c_str());
    if (!bValidName || !platform::CreateFolder(sTarget.c_str())) {
      CONSOLETRACE_FAILED("CreateDirectory(String(sRootDest+sNewFileName), NULL)");
      ShowErrorFormat(nullptr, kTextCantCreateFolder, sTarget.c_str());
      return false;
    }
    std::vector<std::string> vNames;
    if (!platform::ListFolder(sSource.c_str(), vNames)) {
      CONSOLETRACE_FAILED(kCantList);
      return false;
    }
    const String sSourceFolder = sSource + platform::kPathSeparator;
    const String sTargetFolder = sTarget + platform::kPathSeparator;
    int iCount = 0;
    bool bResult = true;
    if (sNewFileName != sSubSource) RenameWalkScope::CountName();
    for (const std::string& sName : vNames) {
      if (RenameWalkScope::Stops()) {
        bResult = false;
        break;
      }
      ++iCount;
      bResult = CloneEntry(sSourceFolder, sName, sTargetFolder, sFind, sReplace, eMode);
      if (!bResult) break;
    }
    ConsoleTrace("%d fichiers&", iCount);
    return bResult;
  }

  ConsoleTrace("FICHIER src:'%s' '%s' dst:'%s' '%s'&", sRoot.c_str(), sSubSource.c_str(),
               sRootDest.c_str(), sNewFileName.c_str());
  if (!bValidName || !platform::CopyFileNew(sSource.c_str(), sTarget.c_str())) {
    CONSOLETRACE_FAILED("CopyFile(String(sRoot+sSubSource), String(sRootDest+sNewFileName), TRUE)");
    ShowErrorFormat(nullptr, kTextCantCopy, sSource.c_str(), sNewFileName.c_str());
    return false;
  }
  if (sNewFileName != sSubSource) RenameWalkScope::CountName();
  const platform::FileStamp before = StampForWalk(sTarget);
  if (!ReplaceInFile(sTarget, sFind, sReplace, eMode)) {
    CONSOLETRACE_FAILED("!(ReplaceInFile(sRootDest+sNewFileName, sFind, sReplace, eMode))");
    // A copy still holding the search text (or only part of a rewrite) is
    // no clone: it goes, as a copy that failed half-way does. It is ours,
    // made just now; read-only when its source is.
    platform::ChangeFileAttributes(sTarget.c_str(), platform::kFileAttributeNormal);
    platform::RemoveFile(sTarget.c_str());
    return false;
  }
  if (StampForWalk(sTarget) != before) RenameWalkScope::CountFile();
  return true;
}

bool SplitSelectedPath(const String& sPath, String& sRoot, String& sSubSource) {
  sRoot.clear();
  sSubSource.clear();
  String sNative = sPath;
#ifdef _WIN32
  sNative.replaceall("/", "\\");
#endif
  // "C:\Photos\" names the folder Photos.
  while (!sNative.empty() && sNative.back() == platform::kPathSeparator) sNative.pop_back();
  const String::size_type nSeparator = sNative.rfind(platform::kPathSeparator);
  if (nSeparator == String::npos || nSeparator + 1 == sNative.size()) return false;
  sRoot = sNative.substr(0, nSeparator + 1);
  sSubSource = sNative.substr(nSeparator + 1);
  return true;
}

bool ReplaceInSelectedPath(const String& sPath, const String& sFind, const String& sReplace,
                           int eMode, bool bCopy) {
  String sRoot, sSubSource;
  CHECK_RETURN(SplitSelectedPath(sPath, sRoot, sSubSource), false);
  if (bCopy) return CloneEntry(sRoot, sSubSource, sRoot, sFind, sReplace, eMode);
  return RenameEntry(sRoot, sSubSource, sFind, sReplace, eMode);
}
