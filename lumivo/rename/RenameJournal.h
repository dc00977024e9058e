// The journal of the last rename and replace, kept in a folder of its own
// so that it can be taken back: every rename (old and new full path), for
// each rewritten text file a copy of its original bytes (a hard link to
// them where the file system has links, else a copy) with the stamp the
// file had after its rewrite, and for a clone every entry it made.
//
// The folder holds one journal, "journal.txt" (UTF-8 lines, one change a
// line, fields separated by tabs), and the kept copies beside it; the next
// change replaces it, its undo removes it.
#pragma once

#include <vector>

#include "Platform.h"
#include "PlatformFiles.h"
#include "UtilkitString.h"

// The most bytes a journal keeps of rewritten files: a change that would
// keep more cannot be undone.
const unsigned long long kRenameJournalCap = 1ull << 30;

// What the journal in a folder says of itself.
struct RENAMEJOURNALINFO {
  bool bClone = false;
  String sDate;            // when the change was made, "dd/mm/yyyy hh:mm", local time
  long long nChanges = 0;  // renames, rewrites and entries made
};

class RenameJournal {
 public:
  explicit RenameJournal(const String& sFolder) : m_sFolder(sFolder) {}
  RenameJournal(const RenameJournal&) = delete;
  RenameJournal& operator=(const RenameJournal&) = delete;

  // Starts a new journal: the folder made (with its parent), the previous
  // journal and its copies removed. False, traced, when the folder cannot
  // be made or emptied.
  bool Begin(bool bClone);
  void Renamed(const String& sFrom, const String& sTo);
  // Keeps the bytes of the file, of that stamp now, before it is
  // rewritten (then Rewritten, after it): false, traced, when they cannot
  // be kept.
  bool KeepBeforeRewrite(const String& sPath, const platform::FileStamp& stamp);
  // The rewrite of the file kept last is done, its stamp now noted. A copy
  // whose bytes changed with the file (rewritten where it stands, through
  // the link) is dropped, traced.
  void Rewritten(const String& sPath, const platform::FileStamp& after);
  // An entry a clone made (after its text was replaced).
  void Created(const String& sPath, bool bFolder);
  long long Changes() const { return static_cast<long long>(m_vLines.size()); }
  // Writes the journal (safely, as every rewrite). False, traced, when it
  // cannot be written.
  bool Commit();

 private:
  String m_sFolder;
  bool m_bClone = false;
  std::vector<String> m_vLines;
  // The copy KeepBeforeRewrite made and what it needs to be put back.
  String m_sKeptCopy, m_sKeptPath;
  unsigned long m_dwKeptAttributes = 0;
  platform::FileStamp m_keptStamp;
  long long m_nCopies = 0;
};

#ifdef _WIN32
// The journal's folder for this user (local application data,
// "Vantoro\undo"), or the one SetRenameJournalFolder gave; empty when the
// system cannot give it.
String RenameJournalFolder();
// Puts this process's journal in that folder instead (empty: the user's
// again), as a program that keeps its own does.
void SetRenameJournalFolder(const String& sFolder);
#endif

// Reads what the journal in the folder says of itself; false when there
// is none (or it cannot be read).
bool ReadRenameJournal(const String& sFolder, RENAMEJOURNALINFO& info);

// Takes the change back: rewritten files restored from their copies
// (moved back in one step, with their bytes, dates and attributes), then
// the names renamed back in reverse order, or the entries a clone made
// removed in reverse order. An entry changed since (its size or date, or
// what is at its path) is left alone and its path listed in vLeft. The
// journal is removed afterwards. False when there is no journal.
bool UndoRenameJournal(const String& sFolder, std::vector<String>& vLeft);

// Removes the journal and its copies (and the folder, once empty).
void RemoveRenameJournal(const String& sFolder);
