#include "RenamePlan.h"

#include <atomic>
#include <exception>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CaseFold.h"
#include "ConsoleTrace.h"
#include "LumivoLang.h"
#include "LumivoTavex.h"
#include "PlatformText.h"
#include "RenameJournal.h"

namespace {

#ifdef _WIN32
// Only an entry with this attribute (a reparse point) may be a link: the
// others are told from their attributes alone, one call for each.
const unsigned long kFileAttributeReparsePoint = 0x400ul;
#endif

// The kind of entry at the path; -1 when nothing is there.
int KindOf(const String& sPath) {
#ifndef _WIN32
  if (platform::IsLinkOrJunction(sPath.c_str())) return RENAMEKIND_LINK;
#endif
  const unsigned long dwAttributes = platform::FileAttributes(sPath.c_str());
  if (dwAttributes == platform::kInvalidFileAttributes) return -1;
#ifdef _WIN32
  if ((dwAttributes & kFileAttributeReparsePoint) && platform::IsLinkOrJunction(sPath.c_str()))
    return RENAMEKIND_LINK;
#endif
  return (dwAttributes & platform::kFileAttributeDirectory) ? RENAMEKIND_FOLDER : RENAMEKIND_FILE;
}

// The kind of a listed entry, from what its listing said.
int KindOfListed(const platform::FolderEntry& listed) {
  if (listed.bLink) return RENAMEKIND_LINK;
  if (listed.dwAttributes == platform::kInvalidFileAttributes) return -1;
  return (listed.dwAttributes & platform::kFileAttributeDirectory) ? RENAMEKIND_FOLDER
                                                                   : RENAMEKIND_FILE;
}

// Names as the file system tells them apart: without letter case on
// Windows.
String NameKey(const String& sName) {
  String sKey = sName;
#ifdef _WIN32
  casefold::Utf8Lower(sKey);
#endif
  return sKey;
}

// The names of a folder's entries once renamed, as far as the plan went.
typedef std::set<String> TakenNames;

// Whether the folder's listing alone tells if a name is there: a name
// the system could also reach otherwise (a short alias holds "~", letter
// case beyond ASCII, a final dot or space it drops) is asked of the
// system.
bool ListingTells(const String& sName) {
  return platform::IsAscii(sName) && sName.find('~') == String::npos && !sName.empty() &&
         sName.back() != '.' && sName.back() != ' ';
}

// Whether the new name is taken: by an entry renamed before it in the
// same folder, or by an entry there now that is not the entry itself (in
// another letter case where the system ignores case). lpListed: the
// names of the folder's listing, when it was listed.
bool NameTaken(const String& sFolderNow, const String& sName, const String& sNewName,
               const TakenNames& taken, const TakenNames* lpListed) {
  if (taken.count(NameKey(sNewName))) return true;
  if (NameKey(sNewName) == NameKey(sName)) return false;
  if (lpListed && ListingTells(sNewName)) return lpListed->count(NameKey(sNewName)) > 0;
  return !platform::PathIsMissing((sFolderNow + sNewName).c_str());
}

// A folder's entries with what its listing says of them, and their names
// as the system tells them apart; false when it cannot be listed.
bool ListEntries(const String& sFolder, std::vector<platform::FolderEntry>& vListed,
                 TakenNames& listedNames) {
  if (!platform::ListFolderEntries(sFolder.c_str(), vListed)) return false;
  for (const platform::FolderEntry& listed : vListed) listedNames.insert(NameKey(listed.sName));
  return true;
}

void TraceSkip(const String& sPath, int eSkip) {
  ConsoleTrace(kTracePlanSkipped, sPath.c_str(),
               eSkip == RENAMESKIP_COLLISION ? kTextPreviewCollision : kTextPreviewNoName);
}

// A file of the plan to be counted, at its path now and typed by the
// name it will have.
struct CountJob {
  std::size_t iEntry;
  String sPath, sTypedAs;
  bool bCounted;
};

// Files take the system several calls each to be opened, read and
// closed, most of them waiting: a few threads count them at once.
const unsigned kCountThreads = 4;
// Fewer files are counted on the walk's thread alone.
const std::size_t kCountedAlone = 16;

class Planner {
 public:
  explicit Planner(RenamePlan& plan) : m_plan(plan) {}

  // Counts the occurrences in the files planned, into their entries: on
  // a few threads where no line is traced, then, in the walk's order, on
  // this one those that trace (a file that cannot be read...). False when
  // the walk was stopped meanwhile.
  bool CountFiles() {
    RenameWalk* lpWalk = RenameWalkScope::Current();
    std::atomic<std::size_t> iNext{0};
    auto work = [this, lpWalk, &iNext] {
      for (;;) {
        if (lpWalk && lpWalk->Cancelled()) return;
        const std::size_t i = iNext++;
        if (i >= m_vJobs.size()) return;
        CountJob& job = m_vJobs[i];
        RENAMEPLANENTRY& entry = m_plan.vEntries[job.iEntry];
        job.bCounted =
            CountInFileQuietly(job.sPath, job.sTypedAs, m_plan.sFind, m_plan.sReplace, m_plan.eMode,
                               entry.nOccurrences, &entry.stamp, &entry.encoding);
      }
    };
    std::vector<std::thread> vThreads;
    if (m_vJobs.size() > kCountedAlone) {
      for (unsigned i = 1; i < kCountThreads; ++i) {
        // A thread the system refuses leaves its share to the others.
        try {
          vThreads.emplace_back(work);
        } catch (const std::exception&) {
          break;
        }
      }
    }
    work();
    for (std::thread& thread : vThreads) thread.join();
    for (const CountJob& job : m_vJobs) {
      if (job.bCounted) continue;
      if (RenameWalkScope::Stops()) return false;
      RENAMEPLANENTRY& entry = m_plan.vEntries[job.iEntry];
      entry.nOccurrences = CountInFile(job.sPath, job.sTypedAs, m_plan.sFind, m_plan.sReplace,
                                       m_plan.eMode, &entry.stamp, &entry.encoding);
    }
    m_vJobs.clear();
    return !RenameWalkScope::Stops();
  }

  // The entry sName of the folder that is sFolderNow while planning and
  // will be sFolderThen when applying reaches it (its parents renamed).
  // lpListed: what the folder's listing said of it, lpListedNames the
  // names of that listing; none for a selected path.
  bool Rename(const String& sFolderNow, const String& sFolderThen, const String& sName,
              TakenNames& taken, const platform::FolderEntry* lpListed = nullptr,
              const TakenNames* lpListedNames = nullptr) {
    RenameWalkScope::CountEntry();
    RENAMEPLANENTRY entry;
    const String sPath = sFolderNow + sName;
    entry.eKind = lpListed ? KindOfListed(*lpListed) : KindOf(sPath);
    // Gone while the plan was made: nothing to plan.
    if (entry.eKind < 0) return true;
    entry.sRoot = sFolderThen;
    entry.sName = sName;
    entry.sNewName = ReplacedName(sName, m_plan.sFind, m_plan.sReplace, m_plan.eMode);
    if (entry.sNewName != sName) {
      if (!platform::IsEntryName(entry.sNewName))
        entry.eSkip = RENAMESKIP_NONAME;
      else if (NameTaken(sFolderNow, sName, entry.sNewName, taken, lpListedNames))
        entry.eSkip = RENAMESKIP_COLLISION;
      if (entry.eSkip != RENAMESKIP_NONE) TraceSkip(sPath, entry.eSkip);
    }
    taken.insert(NameKey(entry.FinalName()));
    const std::size_t iEntry = m_plan.vEntries.size();
    if (entry.eKind == RENAMEKIND_FILE)
      PlanFile(entry, iEntry, sPath, sFolderThen + entry.FinalName(), lpListed);
    m_plan.vEntries.push_back(entry);
    if (entry.eKind != RENAMEKIND_FOLDER) return true;
    std::vector<platform::FolderEntry> vListed;
    TakenNames listedNames;
    if (!ListEntries(sPath, vListed, listedNames)) {
      CONSOLETRACE_FAILED("!(ListFolder(sRootSubSource))");
      return true;
    }
    m_plan.vEntries[iEntry].iChildren = static_cast<int>(vListed.size());
    const String sInNow = sPath + platform::kPathSeparator;
    const String sInThen = sFolderThen + entry.FinalName() + platform::kPathSeparator;
    TakenNames takenInside;
    for (const platform::FolderEntry& child : vListed) {
      if (RenameWalkScope::Stops()) return false;
      if (!Rename(sInNow, sInThen, child.sName, takenInside, &child, &listedNames)) return false;
    }
    return true;
  }

  // The copy of sRoot + sName made in sRootDest.
  bool Clone(const String& sRoot, const String& sName, const String& sRootDest, TakenNames& taken,
             const platform::FolderEntry* lpListed = nullptr) {
    RenameWalkScope::CountEntry();
    RENAMEPLANENTRY entry;
    const String sPath = sRoot + sName;
    entry.eKind = lpListed ? KindOfListed(*lpListed) : KindOf(sPath);
    if (entry.eKind < 0) return true;
    entry.sRoot = sRoot;
    entry.sRootDest = sRootDest;
    entry.sName = sName;
    entry.sNewName = ReplacedName(sName, m_plan.sFind, m_plan.sReplace, m_plan.eMode);
    if (entry.eKind == RENAMEKIND_LINK) {
      m_plan.vEntries.push_back(entry);
      return true;
    }
    if (!platform::IsEntryName(entry.sNewName))
      entry.eSkip = RENAMESKIP_NONAME;
    else if (taken.count(NameKey(entry.sNewName)) ||
             !platform::PathIsMissing((sRootDest + entry.sNewName).c_str()))
      entry.eSkip = RENAMESKIP_COLLISION;
    if (entry.eSkip != RENAMESKIP_NONE) {
      TraceSkip(sPath, entry.eSkip);
      m_plan.vEntries.push_back(entry);
      return true;
    }
    taken.insert(NameKey(entry.sNewName));
    if (entry.eKind == RENAMEKIND_FILE) {
      PlanFile(entry, m_plan.vEntries.size(), sPath, sRootDest + entry.sNewName, lpListed);
      m_plan.vEntries.push_back(entry);
      return true;
    }
    const std::size_t iEntry = m_plan.vEntries.size();
    m_plan.vEntries.push_back(entry);
    std::vector<platform::FolderEntry> vListed;
    TakenNames listedNames;
    if (!ListEntries(sPath, vListed, listedNames)) {
      CONSOLETRACE_FAILED("!(ListFolder(sSource))");
      return true;
    }
    m_plan.vEntries[iEntry].iChildren = static_cast<int>(vListed.size());
    const String sInSource = sPath + platform::kPathSeparator;
    const String sInTarget = sRootDest + entry.sNewName + platform::kPathSeparator;
    TakenNames takenInside;
    for (const platform::FolderEntry& child : vListed) {
      if (RenameWalkScope::Stops()) return false;
      if (!Clone(sInSource, child.sName, sInTarget, takenInside, &child)) return false;
    }
    return true;
  }

 private:
  // A file's stamp, the one its listing gave (the open file's replaces
  // it when it is read to be counted, CountFiles).
  void PlanFile(RENAMEPLANENTRY& entry, std::size_t iEntry, const String& sPath,
                const String& sTypedAs, const platform::FolderEntry* lpListed) {
    entry.stamp = lpListed ? lpListed->stamp : platform::StampOfFile(sPath.c_str());
    m_vJobs.push_back(CountJob{iEntry, sPath, sTypedAs, false});
  }

  RenamePlan& m_plan;
  std::vector<CountJob> m_vJobs;
};

// Applies entries one by one; an entry left alone takes what it holds
// with it.
class Applier {
 public:
  Applier(const RenamePlan& plan, RenameJournal* lpJournal, std::vector<String>& vChanged)
      : m_plan(plan), m_lpJournal(lpJournal), m_vChanged(vChanged) {}

  bool Apply(const RENAMEPLANENTRY& entry) {
    // Below a folder left alone: that folder was reported.
    if (!m_sDropped.empty() && entry.sRoot.compare(0, m_sDropped.size(), m_sDropped) == 0)
      return true;
    m_sDropped.clear();
    RenameWalkScope::CountEntry();
    return m_plan.bCopy ? Clone(entry) : Rename(entry);
  }

 private:
  // Whether the entry at sPath is as the plan found it; else reported,
  // with the entries planned in sInside (its path as the plan saw it)
  // dropped.
  bool Unchanged(const RENAMEPLANENTRY& entry, const String& sPath, const String& sInside) {
    // A file's stamp says it is a file still, of that size and date: one
    // call.
    if (entry.eKind == RENAMEKIND_FILE ? platform::StampOfFile(sPath.c_str()) == entry.stamp
                                       : KindOf(sPath) == entry.eKind)
      return true;
    ConsoleTrace(kTraceChangedSincePreview, sPath.c_str());
    m_vChanged.push_back(sPath);
    Drop(sInside);
    return false;
  }
  void Drop(const String& sPath) { m_sDropped = sPath + platform::kPathSeparator; }

  // The text of a file replaced where the plan found some; false when it
  // could not be.
  bool Replace(const RENAMEPLANENTRY& entry, const String& sTarget, bool bKeep) {
    if (entry.nOccurrences <= 0) return true;
    // The file is as planned (its stamp was just compared, a rename keeps
    // it): the plan's stamp is its stamp before.
    const bool bJournal = bKeep && m_lpJournal;
    if (bJournal) m_lpJournal->KeepBeforeRewrite(sTarget, entry.stamp);
    if (!ReplaceInCountedFile(sTarget, m_plan.sFind, m_plan.sReplace, m_plan.eMode, entry.encoding))
      return false;
    const platform::FileStamp after = platform::StampOfFile(sTarget.c_str());
    if (bJournal) m_lpJournal->Rewritten(sTarget, after);
    if (after != entry.stamp) RenameWalkScope::CountFile();
    return true;
  }

  bool Rename(const RENAMEPLANENTRY& entry) {
    const String sPath = entry.sRoot + entry.sName;
    if (!Unchanged(entry, sPath, entry.sRoot + entry.FinalName())) return true;
    ConsoleTrace("renommage de [%s] en [%s]", entry.sName.c_str(), entry.sNewName.c_str());
    const String& sName = entry.FinalName();
    const String sTarget = entry.sRoot + sName;
    if (entry.eSkip != RENAMESKIP_NONE) TraceSkip(sPath, entry.eSkip);
    if (entry.Renames()) {
      if (!platform::MoveEntry(sPath.c_str(), sTarget.c_str())) {
        CONSOLETRACE_FAILED("MoveFile(sRootSubSource, String(sRoot+sNewFileName))");
        ShowErrorFormat(nullptr, kTextCantRename, sPath.c_str(), entry.sNewName.c_str());
        return false;
      }
      if (m_lpJournal) m_lpJournal->Renamed(sPath, sTarget);
      RenameWalkScope::CountName();
    }
    switch (entry.eKind) {
      case RENAMEKIND_LINK:
        ConsoleTrace("LIEN [%s]+[%s] non suivi&", entry.sRoot.c_str(), sName.c_str());
        return true;
      case RENAMEKIND_FOLDER:
        ConsoleTrace("DOSSIER [%s]+[%s]+[*]&", entry.sRoot.c_str(), sName.c_str());
        ConsoleTrace("%d fichiers&", entry.iChildren);
        return true;
      default:
        break;
    }
    ConsoleTrace("FICHIER [%s]+[%s]&", entry.sRoot.c_str(), sName.c_str());
    if (Replace(entry, sTarget, true)) return true;
    CONSOLETRACE_FAILED("!(ReplaceInFile(sRoot+sNewFileName, sFind, sReplace, eMode))");
    return false;
  }

  bool Clone(const RENAMEPLANENTRY& entry) {
    ConsoleTrace("Copie de [%s] en [%s]", entry.sName.c_str(), entry.sNewName.c_str());
    const String sSource = entry.sRoot + entry.sName;
    const String sTarget = entry.sRootDest + entry.sNewName;
    if (entry.eKind == RENAMEKIND_LINK) {
      ConsoleTrace("LIEN src:'%s' '%s' non suivi, pas de copie&", entry.sRoot.c_str(),
                   entry.sName.c_str());
      return true;
    }
    if (!Unchanged(entry, sSource, sSource)) return true;
    if (entry.eSkip != RENAMESKIP_NONE) {
      TraceSkip(sSource, entry.eSkip);
      Drop(sSource);
      return true;
    }
    if (entry.eKind == RENAMEKIND_FOLDER) {
      ConsoleTrace("DOSSIER src:'%s' '%s' dst:'%s' '%s'&", entry.sRoot.c_str(), entry.sName.c_str(),
                   entry.sRootDest.c_str(), entry.sNewName.c_str());
      if (!platform::CreateFolder(sTarget.c_str())) {
        CONSOLETRACE_FAILED("CreateDirectory(String(sRootDest+sNewFileName), NULL)");
        ShowErrorFormat(nullptr, kTextCantCreateFolder, sTarget.c_str());
        return false;
      }
      if (m_lpJournal) m_lpJournal->Created(sTarget, true);
      if (entry.sNewName != entry.sName) RenameWalkScope::CountName();
      ConsoleTrace("%d fichiers&", entry.iChildren);
      return true;
    }
    ConsoleTrace("FICHIER src:'%s' '%s' dst:'%s' '%s'&", entry.sRoot.c_str(), entry.sName.c_str(),
                 entry.sRootDest.c_str(), entry.sNewName.c_str());
    if (!platform::CopyFileNew(sSource.c_str(), sTarget.c_str())) {
      CONSOLETRACE_FAILED(
          "CopyFile(String(sRoot+sSubSource), String(sRootDest+sNewFileName), TRUE)");
      ShowErrorFormat(nullptr, kTextCantCopy, sSource.c_str(), entry.sNewName.c_str());
      return false;
    }
    if (entry.sNewName != entry.sName) RenameWalkScope::CountName();
    if (!Replace(entry, sTarget, false)) {
      CONSOLETRACE_FAILED("!(ReplaceInFile(sRootDest+sNewFileName, sFind, sReplace, eMode))");
      // A copy still holding the search text is no clone: it goes.
      platform::ChangeFileAttributes(sTarget.c_str(), platform::kFileAttributeNormal);
      platform::RemoveFile(sTarget.c_str());
      return false;
    }
    if (m_lpJournal) m_lpJournal->Created(sTarget, false);
    return true;
  }

  const RenamePlan& m_plan;
  RenameJournal* m_lpJournal;
  std::vector<String>& m_vChanged;
  String m_sDropped;
};

}  // namespace

long long RenamePlan::Names() const {
  long long n = 0;
  for (const RENAMEPLANENTRY& entry : vEntries)
    if (entry.Renames() && !(bCopy && entry.eKind == RENAMEKIND_LINK)) ++n;
  return n;
}

long long RenamePlan::Files() const {
  long long n = 0;
  for (const RENAMEPLANENTRY& entry : vEntries)
    if (entry.nOccurrences > 0 && entry.eSkip == RENAMESKIP_NONE) ++n;
  return n;
}

long long RenamePlan::Occurrences() const {
  long long n = 0;
  for (const RENAMEPLANENTRY& entry : vEntries)
    if (entry.nOccurrences > 0 && entry.eSkip == RENAMESKIP_NONE) n += entry.nOccurrences;
  return n;
}

long long RenamePlan::Skipped() const {
  long long n = 0;
  for (const RENAMEPLANENTRY& entry : vEntries)
    if (entry.eSkip != RENAMESKIP_NONE || entry.nOccurrences < 0) ++n;
  return n;
}

unsigned long long RenamePlan::KeptBytes() const {
  if (bCopy) return 0;
  unsigned long long n = 0;
  for (const RENAMEPLANENTRY& entry : vEntries)
    if (entry.nOccurrences > 0) n += entry.stamp.nSize;
  return n;
}

bool PlanSelectedPaths(const std::vector<String>& vPaths, const String& sFind,
                       const String& sReplace, int eMode, bool bCopy, RenamePlan& plan) {
  plan.sFind = sFind;
  plan.sReplace = sReplace;
  plan.eMode = eMode;
  plan.bCopy = bCopy;
  plan.vEntries.clear();
  Planner planner(plan);
  // Selected entries of one folder take names from one another.
  std::vector<std::pair<String, TakenNames>> vTaken;
  for (const String& sPath : vPaths) {
    if (RenameWalkScope::Stops()) return false;
    String sRoot, sName;
    if (!SplitSelectedPath(sPath, sRoot, sName)) {
      CONSOLETRACE_FAILED("!(SplitSelectedPath(sPath, sRoot, sSubSource))");
      continue;
    }
    TakenNames* lpTaken = nullptr;
    for (auto& folder : vTaken)
      if (folder.first == sRoot) lpTaken = &folder.second;
    if (!lpTaken) {
      vTaken.emplace_back(sRoot, TakenNames());
      lpTaken = &vTaken.back().second;
    }
    const std::size_t iFirst = plan.vEntries.size();
    const bool bGoOn = bCopy ? planner.Clone(sRoot, sName, sRoot, *lpTaken)
                             : planner.Rename(sRoot, sRoot, sName, *lpTaken);
    if (iFirst < plan.vEntries.size()) plan.vEntries[iFirst].bSelected = true;
    if (!bGoOn) return false;
  }
  if (!planner.CountFiles()) return false;
  ConsoleTrace(kTracePlanTotals, plan.Names(), plan.Files(), plan.Occurrences(), plan.Skipped());
  return !RenameWalkScope::Stops();
}

bool ApplyRenamePlan(const RenamePlan& plan, RenameJournal* lpJournal,
                     std::vector<String>& vChanged) {
  Applier applier(plan, lpJournal, vChanged);
  bool bResult = true, bFailed = false;
  for (const RENAMEPLANENTRY& entry : plan.vEntries) {
    // A stopped walk ends before its next entry.
    if (RenameWalkScope::Stops()) return false;
    // A failure ends its selected path's work, not the next path's.
    if (entry.bSelected) bFailed = false;
    if (bFailed) continue;
    if (!applier.Apply(entry)) {
      bResult = false;
      bFailed = true;
    }
  }
  return bResult;
}
