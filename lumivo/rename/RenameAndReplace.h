// Rename and replace: a search text replaced by a replacement text in the
// names of files and folders and in the contents of text files, in place
// or in a copy made beside the selected entry.
//
// Paths are in the system's form: folders separated by "\", a folder given
// as a root always ends with "\". Names, and the search and replacement
// texts, are UTF-8 (the dialog's texts, typed in the code page, are
// converted before they come here).
#pragma once

#include <atomic>
#include <vector>

#include "Platform.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "UtilkitString.h"

// How the search text is matched and what replaces it.
enum : int {
  REPLACEMODE_KEEPCASE = 0,    // "Photo", "photo", "PHOTO" each get the same form
  REPLACEMODE_IGNORECASE = 1,  // any case matched, replaced as typed
  REPLACEMODE_EXACTCASE = 2,   // exact case matched, replaced as typed
};

// Replaces sFind by sReplace in the text, left to right, inserted text never
// searched again; any other mode, an empty search text or an empty text
// change nothing. The keep-case mode replaces, at each position, the search
// text as typed by the replacement as typed, else its small form by the
// small replacement, else its capital form by the capital replacement.
// Letter case is that of whole UTF-8 characters (casefold::Utf8Lower,
// Utf8Upper, FoldCodePoint); bytes that are no UTF-8 stay as they are.
// True, except when memory cannot hold the result (the text is then left
// as it was).
bool ReplaceInString(String& sText, const String& sFind, const String& sReplace, int eMode);

// The name ReplaceInString makes of a name, without its trace line: a
// plan notes what would be done, it does nothing.
String ReplacedName(const String& sName, const String& sFind, const String& sReplace, int eMode);

// Reads the whole file, every byte (zero bytes included). False, logged,
// when it cannot be opened or read, or is too large to be held in memory.
bool ReadStringFile(const String& sFileName, String& sFileContent);

// Replaces the file's contents with the text, or leaves the file as it was:
// the text goes to a new file beside it that then takes its place, keeping
// its attributes, creation time and security. A read-only file loses that
// attribute first (and keeps it when the write fails). False, logged, when
// the whole text could not be written.
bool WriteStringFile(const String& sFileName, const String& sFileContent);

// Replaces the text inside a file of the text type (GetFileType); a file of
// any other type is not opened and counts as done. A text file in which
// the search text does not occur is read only, never opened for writing:
// its bytes, date and links stay. Read and written piece by piece, a text
// of any size is replaced (only one that must be rewritten where it
// stands is held whole, up to 1 GiB). False when it could not be read or
// written, shown in the error box.
//
// The texts are searched in the file's own encoding (found as editors find
// it, platform::TextEncodingScan): after a UTF-8 mark, or in valid UTF-8
// holding a multi-byte character, as UTF-8; after a UTF-16 mark, in UTF-16
// (decoded whole, replaced, encoded again after its mark); otherwise, and
// in a file not valid in what its mark announces, in the code page, where
// a search text it cannot hold cannot occur, and a replacement it cannot
// hold leaves the file as it is (traced). Bytes not replaced stay as they
// were.
bool ReplaceInFile(const String& sFileName, const String& sFind, const String& sReplace, int eMode);

// The number of occurrences ReplaceInFile would replace in a file once
// it has the path sTypedAs (whose type counts: the name it will have),
// read as ReplaceInFile reads it (its encoding; a replacement its code
// page cannot hold counts none), the file only read (opened once). -1
// when it cannot be read, or memory cannot hold a text that must be
// decoded whole. With lpStamp, a file opened gives its stamp there (as
// StampOfFile would, from the open file); with lpEncoding, a file read
// gives the encoding it was searched in.
long long CountInFile(const String& sFileName, const String& sTypedAs, const String& sFind,
                      const String& sReplace, int eMode, platform::FileStamp* lpStamp = nullptr,
                      platform::TextEncoding* lpEncoding = nullptr);

// CountInFile where it traces nothing, so that it may run on threads of
// its own while the walk's lines keep their order: false, nothing
// counted, where CountInFile would trace a line (a file that cannot be
// read, a UTF-16 text), to be counted by CountInFile then.
bool CountInFileQuietly(const String& sFileName, const String& sTypedAs, const String& sFind,
                        const String& sReplace, int eMode, long long& nCount,
                        platform::FileStamp* lpStamp, platform::TextEncoding* lpEncoding);

// ReplaceInFile on a file CountInFile found occurrences in, searched in
// that encoding, and unchanged since (its stamp): neither its encoding nor
// an occurrence is looked for again.
bool ReplaceInCountedFile(const String& sFileName, const String& sFind, const String& sReplace,
                          int eMode, platform::TextEncoding encoding);

// Renames the entry sRoot + sSubSource with the search text replaced in its
// name, then replaces the text in the contents of a file, or in the names
// and contents of everything below a folder (the folder's whole listing is
// read before any of its entries is renamed). A symbolic link or junction
// (platform::IsLinkOrJunction) only has its own name replaced: it is never
// entered, and what it points to is never rewritten. False at the first
// failure, shown in the error box; what was done before it stays done.
bool RenameEntry(const String& sRoot, const String& sSubSource, const String& sFind,
                 const String& sReplace, int eMode);

// Copies the entry sRoot + sSubSource into the folder sRootDest under its
// name with the search text replaced, every name below it replaced in the
// copy, and the text replaced in the copies of text files. The source is
// only read. Never writes over an existing entry. A symbolic link or
// junction is neither followed nor copied (a trace line says so): the copy
// has no entry for it. False at the first failure, as RenameEntry; a file's
// copy whose text could not be replaced (a full disk) is removed again.
bool CloneEntry(const String& sRoot, const String& sSubSource, const String& sRootDest,
                const String& sFind, const String& sReplace, int eMode);

// Splits a selected path into its folder (with its final "\") and its
// name, "/" read as "\" and trailing separators dropped. False when the
// path has no folder or no name.
bool SplitSelectedPath(const String& sPath, String& sRoot, String& sSubSource);

// Renames one selected path in place (RenameEntry), or, with bCopy,
// clones it beside itself (CloneEntry with its folder as both roots). A
// path that SplitSelectedPath refuses is logged and left alone.
bool ReplaceInSelectedPath(const String& sPath, const String& sFind, const String& sReplace,
                           int eMode, bool bCopy);

// A walk of RenameEntry and CloneEntry that its driver may stop: on the
// thread it is made current for (RenameWalkScope), the walk stops before
// its next entry once Cancel was called (never inside a file), and counts
// the entries it went through, the names it changed and the files whose
// contents it changed.
class RenameWalk {
 public:
  void Cancel() { m_bCancel = true; }
  bool Cancelled() const { return m_bCancel; }
  long long Entries() const { return m_nEntries; }
  long long Names() const { return m_nNames; }
  long long Files() const { return m_nFiles; }

 private:
  friend class RenameWalkScope;
  std::atomic<bool> m_bCancel{false};
  std::atomic<long long> m_nEntries{0}, m_nNames{0}, m_nFiles{0};
};

// Makes the walk the current thread's for the scope's life.
class RenameWalkScope {
 public:
  explicit RenameWalkScope(RenameWalk& walk);
  ~RenameWalkScope();
  RenameWalkScope(const RenameWalkScope&) = delete;
  RenameWalkScope& operator=(const RenameWalkScope&) = delete;

  // The current thread's walk, or null.
  static RenameWalk* Current();
  static bool Stops() { return Current() && Current()->Cancelled(); }
  static void CountEntry();
  static void CountName();
  static void CountFile();

 private:
  RenameWalk* m_lpPrevious;
};

#ifdef _WIN32
// The rename and replace of the selected paths in two walks, each on a
// thread of its own behind the progress window (pumped on this thread,
// which waits; closing the window or its cancel button stops the walk
// before its next entry): the plan (PlanSelectedPaths), shown in its
// preview, then, after "Appliquer", the plan applied (ApplyRenamePlan)
// with its journal in RenameJournalFolder unless it is too large. The
// names and files changed are traced and logged at the end, the entries
// changed since the preview shown in a box.
void ReplaceInSelectedPaths(HWND hOwner, const std::vector<String>& vPaths, const String& sFind,
                            const String& sReplace, int eMode, bool bCopy);

// Takes back the last rename and replace (UndoRenameJournal on the
// journal of RenameJournalFolder) behind the progress window; the entries
// left alone are shown in a box. Nothing without a journal.
void UndoLastRename(HWND hOwner);
#endif
