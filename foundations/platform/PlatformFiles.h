// Whole-file reads and all-or-nothing file replacement, for the settings
// and language files and for the image layer's pictures.
//
// Paths are UTF-8 strings. On Windows they reach the system's wide
// functions as UTF-16, a long one (from MAX_PATH characters on) in its
// full form behind the "\\?\" prefix; on POSIX they go as they are.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace platform {

class BackgroundFlush;

// The number of UTF-16 units from which a full path reaches the system
// behind the extended-length prefix: MAX_PATH, less the room a folder
// must leave for its entries' names (CreateDirectory's own limit).
const std::size_t kExtendedPathFrom = 260 - 12;

// The extended-length form of a full path ("C:\x" gives "\\?\C:\x",
// "\\server\share\x" gives "\\?\UNC\server\share\x"); a path already in
// that form, a device path ("\\.\"), a path shorter than
// kExtendedPathFrom units or one that is not full (relative, or relative
// to a drive's current folder) comes back as it is. On narrow or wide
// text alike.
template <class Text>
Text ExtendedLengthPath(const Text& sFull) {
  typedef typename Text::value_type Char;
  const Char cSep = static_cast<Char>('\\');
  auto isSep = [cSep](Char c) { return c == cSep || c == static_cast<Char>('/'); };
  if (sFull.size() < kExtendedPathFrom) return sFull;
  if (sFull.size() >= 4 && isSep(sFull[0]) && isSep(sFull[1]) &&
      (sFull[2] == static_cast<Char>('?') || sFull[2] == static_cast<Char>('.')) && isSep(sFull[3]))
    return sFull;
  Text sPrefix;
  for (const char* p = "\\\\?\\"; *p; ++p) sPrefix += static_cast<Char>(*p);
  if (isSep(sFull[0]) && isSep(sFull[1])) {
    // A share: "\\?\UNC\" takes the place of the two separators.
    for (const char* p = "UNC"; *p; ++p) sPrefix += static_cast<Char>(*p);
    Text sResult = sPrefix + sFull.substr(1);
    for (Char& c : sResult)
      if (c == static_cast<Char>('/')) c = cSep;
    return sResult;
  }
  const Char cDrive = sFull[0];
  const bool bLetter = (cDrive >= static_cast<Char>('A') && cDrive <= static_cast<Char>('Z')) ||
                       (cDrive >= static_cast<Char>('a') && cDrive <= static_cast<Char>('z'));
  if (!bLetter || sFull[1] != static_cast<Char>(':') || !isSep(sFull[2])) return sFull;
  Text sResult = sPrefix + sFull;
  for (Char& c : sResult)
    if (c == static_cast<Char>('/')) c = cSep;
  return sResult;
}

// Whether the bytes are UTF-8 by the letter: no overlong form, no encoded
// surrogate, nothing beyond U+10FFFF, no sequence cut short.
inline bool IsStrictUtf8(const char* lpszText, std::size_t nLength) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(lpszText);
  const unsigned char* const pEnd = p + nLength;
  while (p < pEnd) {
    const unsigned char c = *p++;
    if (c < 0x80) continue;
    // The sequence's length and the range of its second byte.
    int iMore = 0;
    unsigned char cLow = 0x80, cHigh = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      iMore = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      iMore = 2;
      if (c == 0xE0) cLow = 0xA0;
      if (c == 0xED) cHigh = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      iMore = 3;
      if (c == 0xF0) cLow = 0x90;
      if (c == 0xF4) cHigh = 0x8F;
    } else {
      return false;
    }
    if (pEnd - p < iMore || *p < cLow || *p > cHigh) return false;
    for (int i = 1; i < iMore; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += iMore;
  }
  return true;
}

// UTF-8 to UTF-16 and back, strictly: false, with the system error code
// ERROR_NO_UNICODE_TRANSLATION (1113; EILSEQ on POSIX), for bytes that are
// not UTF-8 or UTF-16 holding a lone surrogate: such a text is refused,
// never turned into another name.
bool WidenUtf8(const char* lpszText, std::size_t nLength, std::u16string& sWide);
bool NarrowToUtf8(const char16_t* lpszText, std::size_t nLength, std::string& sText);
// The code page's texts: PlatformText.h.

enum class FileReadStatus {
  Ok,           // the whole file is in the buffer
  Missing,      // no such file (or a folder of the path is missing)
  IsDirectory,  // the path names a folder
  Unreadable,   // it exists but cannot be opened or read, is not a plain
                // file (a device, a pipe) or is too large
};

// Files above this size are not read (Unreadable) unless the caller says
// otherwise: nothing kept in such a file is meant to be held in memory
// whole.
const std::size_t kMaxReadFileSize = 256u * 1024u * 1024u;

// Reads the whole file, at most maxSize bytes, into `bytes` (cleared
// first); a larger file, or one that memory cannot hold, is Unreadable. The
// system error code is left for the caller when the status is not Ok.
FileReadStatus ReadWholeFile(const char* lpszPath, std::string& bytes,
                             std::size_t maxSize = kMaxReadFileSize);

// Replaces the file with `size` bytes, or leaves it as it was.
//
// The bytes go to a new temporary file in the target's folder, are flushed
// to the disk, and the temporary file then takes the target's place in one
// step. On any failure the temporary file is removed, the target is left
// byte-identical and false is returned with the system error code set. A
// read-only target or a folder at the path is refused up front. An
// existing target is replaced with the system's ReplaceFile (Windows): its
// attributes, creation time, security and alternate streams carry over;
// on POSIX its permission bits do.
//
// A folder may let us change the target but not create a file beside it,
// or the target may not be deletable (no right to, or held open by someone
// who does not share deletion, Windows), as the system's profile functions
// need neither: the target is then rewritten where it is (room taken
// first, so a full disk changes nothing; written, cut and flushed, the
// result checked).
// Only a failure of the disk half-way through that rewrite can leave it
// partly written.
bool WriteFileAtomically(const char* lpszPath, const char* lpData, std::size_t size);

// What tells one version of a file from another without reading it: its
// size and the time it was last written (in the system's units). Two
// reads of an unchanged file give equal stamps; a path with no file (or a
// folder) gives the stamp of nothing.
struct FileStamp {
  bool bFile = false;  // a file is there
  unsigned long long nSize = 0;
  unsigned long long nWriteTime = 0;
  bool operator==(const FileStamp& other) const {
    return bFile == other.bFile && nSize == other.nSize && nWriteTime == other.nWriteTime;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// A file read from start to end, piece by piece, opened as ReadWholeFile
// opens it (sharing everything on Windows; only plain files).
class FileReader {
 public:
  FileReader() = default;
  ~FileReader() { Close(); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Ok, or why it cannot be read (the system error code set).
  FileReadStatus Open(const char* lpszPath);
  // The size the file had when it was opened, and its stamp then (as
  // StampOfFile gives it), learnt from the open file.
  unsigned long long Size() const { return m_nSize; }
  const FileStamp& Stamp() const { return m_stamp; }
  // Back to the start, to be read again: false, with the system error
  // code set, when it cannot.
  bool Rewind();
  // Reads up to `capacity` bytes: the number read, 0 at the end, or -1 with
  // the system error code set.
  long long Read(char* lpBuffer, std::size_t capacity);
  void Close();

 private:
#ifdef _WIN32
  void* m_hFile = reinterpret_cast<void*>(-1);
#else
  int m_fd = -1;
#endif
  unsigned long long m_nSize = 0;
  FileStamp m_stamp;
};

// A new file written piece by piece beside a target, that takes the
// target's place in one step when it is complete, as WriteFileAtomically
// does; until then, and whenever a step fails, the target is as it was and
// the new file is removed (also when the object goes away uncommitted).
class FileReplacement {
 public:
  FileReplacement();
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts the new file. False, with the system error code set, when the
  // target is a folder or read-only, or the new file cannot be made beside
  // it; MayRewriteInPlace() then says whether the target may still be
  // rewritten where it stands (its folder takes no new file, or the target
  // cannot be deleted, yet it can be written).
  bool Begin(const char* lpszPath);
  bool MayRewriteInPlace() const { return m_bInPlace; }
  bool Write(const char* lpData, std::size_t size);
  // Flushes the new file to the disk and puts it in the target's place
  // (the target's attributes, creation time, security and streams carried
  // over on Windows, its permission bits on POSIX).
  bool Commit();
  // Flushes the new file and gives it the target's path only when nothing
  // is there now (the target of Begin moved away meanwhile, or never
  // there): never over an entry. False, the new file removed, otherwise.
  bool CommitNew();
  // Flushes the new file and gives it the target's path in one step,
  // over what is there, carrying nothing over: for a target whose file
  // lives on under another name (a link made as its backup).
  bool CommitOver();
  void Discard();

 private:
  // The new file flushed to the disk and closed; removed on failure.
  bool FlushAndClose();
  // A large file goes to the disk while it is written, every so many
  // bytes, on a thread of its own.
  static const unsigned long long kFlushStep = 8ull << 20;
  void Written(std::size_t size) {
    m_nWritten += size;
    if (m_nWritten - m_nFlushAsked < kFlushStep) return;
    m_nFlushAsked = m_nWritten;
    FlushSoon();
  }
  void FlushSoon();

  std::string m_sPath, m_sTemp;
#ifdef _WIN32
  // The flushed new file given the target's path, over what is there or
  // not; removed when it cannot be. Under the replacement lock.
  bool MoveIntoPlace(bool bReplace);
  void* m_hFile = reinterpret_cast<void*>(-1);
  void* m_hFlush = reinterpret_cast<void*>(-1);
  unsigned long m_dwAttributes = 0;
#else
  int m_fd = -1;
  int m_fdFlush = -1;
#endif
  std::unique_ptr<BackgroundFlush> m_pFlush;
  unsigned long long m_nWritten = 0, m_nFlushAsked = 0;
  bool m_bExists = false;
  bool m_bInPlace = false;
};

// What the system says about a path: its attributes as GetFileAttributesA
// gives them (on POSIX the folder flag for a folder, the normal flag for
// anything else, the read-only flag added when we may not write it or it
// has no write permission bit at all), or
// kInvalidFileAttributes, with the system error code set, when they cannot
// be read (nothing there, a folder of the path missing, no right to look).
const unsigned long kInvalidFileAttributes = 0xFFFFFFFFul;
const unsigned long kFileAttributeReadOnly = 0x01ul;
const unsigned long kFileAttributeDirectory = 0x10ul;
const unsigned long kFileAttributeNormal = 0x80ul;
unsigned long FileAttributes(const char* lpszPath);

// One call to the system (GetFileAttributesExW, stat).
FileStamp StampOfFile(const char* lpszPath);

// True when nothing exists at the path: the system says the file, or a
// folder on its way, is missing. False when something is there, and when
// the system cannot tell (no right to look, for instance).
bool PathIsMissing(const char* lpszPath);

// Sets a path's attributes (as SetFileAttributesW: read-only, hidden,
// archive...; on POSIX only the read-only flag means anything, and clearing
// it gives the owner the right to write). False, with the system error code
// set, on failure.
bool ChangeFileAttributes(const char* lpszPath, unsigned long dwAttributes);

// Every name a folder holds, in the system's listing order, without "."
// and "..": the whole listing is read before it is returned. False, with
// the system error code set, when the folder cannot be listed.
bool ListFolder(const char* lpszFolder, std::vector<std::string>& vNames);

// An entry of a folder's listing with what the listing says of it, so
// that a walk need not ask the system again for each entry.
struct FolderEntry {
  std::string sName;
  unsigned long dwAttributes = 0;  // as FileAttributes gives them
  bool bLink = false;              // as IsLinkOrJunction says
  FileStamp stamp;                 // a file's, as StampOfFile gives it
};
// ListFolder with each entry's attributes, link kind and stamp: on
// Windows from the listing itself, on POSIX from a look at each entry.
bool ListFolderEntries(const char* lpszFolder, std::vector<FolderEntry>& vEntries);

// Gives a file or folder a new path, as MoveFile does: never over an
// existing entry (false), though an entry may take its own path, or the
// same name in another letter case where the system ignores case.
bool MoveEntry(const char* lpszFrom, const char* lpszTo);

// Gives a file a second name (a hard link) where nothing is yet: both names
// then hold the same data until one of them is replaced. False, with the
// system error code set, when the file system has no such links, across
// volumes, or when something is at the new path.
bool LinkFile(const char* lpszFrom, const char* lpszTo);

// Copies a file to a path where nothing is yet (false when something is),
// with the source's attributes, as CopyFileW with its fail-if-exists flag.
// The copy is made under a temporary name beside the target and takes the
// target's name only when it is complete: a copy that fails half-way (a
// full disk) leaves nothing, neither at the target nor beside it.
bool CopyFileNew(const char* lpszFrom, const char* lpszTo);

// Whether the entry at the path is a symbolic link or a junction: a name
// that stands for another file or folder, maybe outside the folder it is
// in, maybe one of that folder's parents. A walk through a tree neither
// enters it nor rewrites what it points to. On Windows a reparse point,
// except the kinds that keep the entry's own data elsewhere (a cloud
// placeholder, a deduplicated file); on POSIX a symbolic link, dangling
// or not. False when nothing is there.
bool IsLinkOrJunction(const char* lpszPath);

// Deletes a file (never a folder), as DeleteFileW. False, with the system
// error code set, when nothing was deleted.
bool RemoveFile(const char* lpszPath);

// Makes one folder, as CreateDirectoryW without security attributes: false
// when it exists or its parent is missing.
bool CreateFolder(const char* lpszPath);

// Removes one empty folder, as RemoveDirectoryW: false, with the system
// error code set, when it holds anything or is no folder.
bool RemoveFolder(const char* lpszPath);

// Gives a file the path of another in one step, over it: the file moved
// keeps its own data, dates and attributes (copied, with them, across
// volumes; the source then goes). Never onto a folder. False, with the
// system error code set, when nothing moved.
bool MoveFileOver(const char* lpszFrom, const char* lpszTo);

// What a system error code of a failed read or write says.
enum class FileErrorKind {
  Open,      // the file could not be opened: missing, no right, held by another program
  Memory,    // too large to be held in memory, or memory ran out
  Transfer,  // failed while it was read or written (a full disk, a device error)
};
FileErrorKind FileErrorKindOf(unsigned long dwError);

// The separator of the folders of a path, and whether a name may be given
// to a file or folder: not empty, not "." or "..", no separator (on
// Windows also none of < > : " | ? * and no control character).
#ifdef _WIN32
const char kPathSeparator = '\\';
#else
const char kPathSeparator = '/';
#endif
bool IsEntryName(const std::string& sName);

#ifdef _WIN32
// The full form of a path (GetFullPathNameW, however long); the path itself
// when the system cannot say.
std::string FullPathName(const char* lpszPath);

// The UTF-16 form of a UTF-8 path as the system's wide functions take it:
// from kExtendedPathFrom units on, made full and given the extended-length
// prefix. False, the system error code set, when the path is not UTF-8.
bool SystemPath(const char* lpszPath, std::wstring& sWide);
// A UTF-16 text as UTF-8 (NarrowToUtf8 on wchar_t).
bool WideToUtf8(const wchar_t* lpszText, std::string& sText);
// A UTF-8 text as UTF-16 (WidenUtf8 on wchar_t).
bool Utf8ToWide(const char* lpszText, std::wstring& sWide);
#endif

// Sizes a read buffer; false, with the buffer emptied, when memory cannot
// hold it.
inline bool ResizeBuffer(std::string& bytes, std::size_t size) {
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return false;
  }
}

}  // namespace platform
