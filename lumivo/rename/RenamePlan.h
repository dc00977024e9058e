// Rename and replace in two steps: a plan, made by a walk of the selected
// paths that changes nothing and notes what applying would do entry by
// entry, then the plan applied, and only it.
#pragma once

#include <vector>

#include "PlatformFiles.h"
#include "RenameAndReplace.h"

class RenameJournal;

// What an entry of the walk is.
enum : int { RENAMEKIND_FILE = 0, RENAMEKIND_FOLDER = 1, RENAMEKIND_LINK = 2 };

// Why an entry's new name is not given (its contents are still walked
// when it is renamed in place; a clone makes nothing for it or below it).
enum : int {
  RENAMESKIP_NONE = 0,
  RENAMESKIP_COLLISION = 1,  // an entry, or an entry renamed before it, has that name
  RENAMESKIP_NONAME = 2,     // the new name is no name (platform::IsEntryName)
};

// One entry, in the order applying reaches it: a folder before what it
// holds, as it will be renamed.
struct RENAMEPLANENTRY {
  int eKind = RENAMEKIND_FILE;
  int eSkip = RENAMESKIP_NONE;
  String sRoot;      // the folder holding it when it is reached (with its final separator)
  String sName;      // its name there
  String sNewName;   // the name it gets (equal to sName when it keeps it)
  String sRootDest;  // a clone's: the folder the copy is made in
  // A file's occurrences of the search text (in its copy for a clone), as
  // ReplaceInFile replaces them; -1 when it cannot be read.
  long long nOccurrences = 0;
  // The encoding a file's occurrences were counted in.
  platform::TextEncoding encoding = platform::TextEncoding::CodePage;
  // A file's size and date when planned; the kind of entry alone counts
  // for a folder or a link.
  platform::FileStamp stamp;
  int iChildren = 0;       // a folder's entries
  bool bSelected = false;  // a selected path's own entry: what follows is below it

  // The name the entry has after applying (its new one unless skipped).
  const String& FinalName() const { return eSkip == RENAMESKIP_NONE ? sNewName : sName; }
  bool Renames() const { return eSkip == RENAMESKIP_NONE && sNewName != sName; }
};

class RenamePlan {
 public:
  String sFind, sReplace;
  int eMode = REPLACEMODE_KEEPCASE;
  bool bCopy = false;
  std::vector<RENAMEPLANENTRY> vEntries;

  // The names given (a clone's names that differ), the files whose text
  // is replaced, their occurrences, the entries skipped (names that
  // cannot be given, texts that cannot be read).
  long long Names() const;
  long long Files() const;
  long long Occurrences() const;
  long long Skipped() const;
  // The bytes the journal keeps of the files rewritten in place (none for
  // a clone, whose undo removes its copy).
  unsigned long long KeptBytes() const;
  // Whether its journal stays under the cap.
  bool Undoable(unsigned long long nCap) const { return KeptBytes() <= nCap; }
};

// Walks the selected paths as ReplaceInSelectedPath would (the same case
// modes, text types, links not followed), reading only: each entry, its
// new name, a text file's count of occurrences, the names that would
// collide or are no names. Counts its entries for the walk current on
// the thread (RenameWalkScope) and ends early, false, when that walk is
// stopped.
bool PlanSelectedPaths(const std::vector<String>& vPaths, const String& sFind,
                       const String& sReplace, int eMode, bool bCopy, RenamePlan& plan);

// Applies the plan, entry by entry, with today's trace lines: an entry
// whose kind, size or date changed since, or that is gone, is left alone
// and its path added to vChanged; nothing the plan does not hold is
// touched. With a journal (begun by the caller, committed after), every
// rename, rewritten file (kept before its rewrite) and made entry is
// recorded. Counts for the current walk and stops with it, as
// RenameEntry. A failure, shown in the error box, ends the work on that
// selected path, the next one going on as usual: false when one failed.
bool ApplyRenamePlan(const RenamePlan& plan, RenameJournal* lpJournal,
                     std::vector<String>& vChanged);

#ifdef _WIN32
// The preview of the plan, a modal window over hOwner: each change (name
// before and after, a text file's occurrences), the entries skipped
// marked, the totals, and whether it can be undone. True for "Appliquer".
bool ShowRenamePreview(HWND hOwner, const RenamePlan& plan, bool bUndoable);
#endif
