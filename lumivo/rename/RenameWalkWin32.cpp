// The rename-and-replace walks of the selected paths on a thread of their
// own, behind the progress window: the plan, its preview, then the plan
// applied with its journal; and the undo of the last change.
#include <memory>
#include <mutex>
#include <new>

#include "ConsoleTrace.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoTavex.h"
#include "RenameAndReplace.h"
#include "RenameJournal.h"
#include "RenamePlan.h"

namespace {

const DWORD kPumpIntervalMs = 100;

// What the walk's thread runs; it lives until that thread has ended.
struct RENAMEJOB {
  RenameWalk* lpWalk;
  void (*lpfnRun)(void* lpData);
  void* lpData;
};

void Walk(const RENAMEJOB& job) {
  RenameWalkScope scope(*job.lpWalk);
  // Memory running out ends the walk, not the host process.
  try {
    job.lpfnRun(job.lpData);
  } catch (const std::bad_alloc&) {
    CONSOLETRACE_FAILED("!(memory for the rename)");
  }
}

DWORD WINAPI WalkThread(LPVOID lpJob) {
  Walk(*static_cast<const RENAMEJOB*>(lpJob));
  return 0;
}

// Runs the job on a thread of its own behind the progress window (pumped
// here, the entries counted on it): closing the window or its cancel
// button stops the walk before its next entry.
void RunBehindProgress(HWND hOwner, RenameWalk& walk, void (*lpfnRun)(void*), void* lpData) {
  const RENAMEJOB job = {&walk, lpfnRun, lpData};
  WalkProgressWindow window(hOwner);
  HANDLE hThread = CreateThread(nullptr, 0, WalkThread, const_cast<RENAMEJOB*>(&job), 0, nullptr);
  if (!hThread) {
    // Without a thread the walk runs here, the window waiting.
    CONSOLETRACE_FAILED("!(CreateThread(Walk))");
    Walk(job);
    return;
  }
  for (;;) {
    const DWORD dwResult =
        MsgWaitForMultipleObjects(1, &hThread, FALSE, kPumpIntervalMs, QS_ALLINPUT);
    if (dwResult == WAIT_OBJECT_0 || dwResult == WAIT_FAILED) break;
    if (!window.Pump()) walk.Cancel();
    String sCount;
    sCount.format("%lld", walk.Entries());
    window.Show(sCount, String(), 0, 0);
  }
  // A failed wait leaves the thread to end on its own first.
  WaitForSingleObject(hThread, INFINITE);
  CloseHandle(hThread);
}

struct PLANJOB {
  const std::vector<String>* lpPaths;
  const String* lpFind;
  const String* lpReplace;
  int eMode;
  bool bCopy;
  RenamePlan* lpPlan;
  bool bDone;
};

void RunPlan(void* lpData) {
  PLANJOB& job = *static_cast<PLANJOB*>(lpData);
  job.bDone = PlanSelectedPaths(*job.lpPaths, *job.lpFind, *job.lpReplace, job.eMode, job.bCopy,
                                *job.lpPlan);
}

struct APPLYJOB {
  const RenamePlan* lpPlan;
  RenameJournal* lpJournal;
  std::vector<String>* lpChanged;
};

void RunApply(void* lpData) {
  APPLYJOB& job = *static_cast<APPLYJOB*>(lpData);
  ApplyRenamePlan(*job.lpPlan, job.lpJournal, *job.lpChanged);
}

struct UNDOJOB {
  const String* lpFolder;
  std::vector<String>* lpLeft;
};

void RunUndo(void* lpData) {
  UNDOJOB& job = *static_cast<UNDOJOB*>(lpData);
  UndoRenameJournal(*job.lpFolder, *job.lpLeft);
}

// The paths left alone, one a line, in a box of that text.
void ShowLeft(HWND hOwner, const char* lpszText, const std::vector<String>& vPaths) {
  if (vPaths.empty()) return;
  String sLines;
  for (const String& sPath : vPaths) sLines += (sLines.empty() ? "" : "\n") + sPath;
  ShowErrorFormat(hOwner, lpszText, sLines.c_str());
}

}  // namespace

namespace {

std::mutex JournalFolderMutex;
String JournalFolder;

}  // namespace

void SetRenameJournalFolder(const String& sFolder) {
  std::lock_guard<std::mutex> lock(JournalFolderMutex);
  JournalFolder = sFolder;
}

String RenameJournalFolder() {
  {
    std::lock_guard<std::mutex> lock(JournalFolderMutex);
    if (!JournalFolder.empty()) return JournalFolder;
  }
  const std::string sBase = platform::LocalAppDataFolder();
  if (sBase.empty()) return String();
  return String(sBase + "\\Vantoro\\undo");
}

void ReplaceInSelectedPaths(HWND hOwner, const std::vector<String>& vPaths, const String& sFind,
                            const String& sReplace, int eMode, bool bCopy) {
  RenamePlan plan;
  {
    RenameWalk walk;
    PLANJOB job = {&vPaths, &sFind, &sReplace, eMode, bCopy, &plan, false};
    RunBehindProgress(hOwner, walk, RunPlan, &job);
    // A stopped preview changes nothing.
    if (!job.bDone || walk.Cancelled()) return;
  }
  const bool bUndoable = plan.Undoable(kRenameJournalCap);
  if (!bUndoable) ConsoleTrace(kTraceNotUndoable, plan.KeptBytes());
  if (!ShowRenamePreview(hOwner, plan, bUndoable)) return;

  const String sFolder = RenameJournalFolder();
  RenameJournal journal(sFolder);
  // The last change's journal goes either way: the one before this
  // change cannot take back what this one does.
  bool bJournal = false;
  if (!sFolder.empty()) {
    if (bUndoable)
      bJournal = journal.Begin(bCopy);
    else
      RemoveRenameJournal(sFolder);
  }
  RenameWalk walk;
  std::vector<String> vChanged;
  APPLYJOB job = {&plan, bJournal ? &journal : nullptr, &vChanged};
  RunBehindProgress(hOwner, walk, RunApply, &job);
  if (bJournal && (journal.Changes() == 0 || !journal.Commit())) RemoveRenameJournal(sFolder);
  String sTrace;
  sTrace.format("%lld noms et %lld fichiers modifi\xE9s", walk.Names(), walk.Files());
  ConsoleTrace("%s&", sTrace.c_str());
  TraceLog(sTrace.c_str());
  ShowLeft(hOwner, kTextChangedSincePreview, vChanged);
}

void UndoLastRename(HWND hOwner) {
  TraceLog("UndoLastRename");
  const String sFolder = RenameJournalFolder();
  RENAMEJOURNALINFO info;
  if (sFolder.empty() || !ReadRenameJournal(sFolder, info)) return;
  std::vector<String> vLeft;
  RenameWalk walk;
  UNDOJOB job = {&sFolder, &vLeft};
  RunBehindProgress(hOwner, walk, RunUndo, &job);
  String sTrace;
  sTrace.format(kTraceUndoTotals, info.nChanges - static_cast<long long>(vLeft.size()),
                static_cast<long long>(vLeft.size()));
  ConsoleTrace("%s&", sTrace.c_str());
  TraceLog(sTrace.c_str());
  ShowLeft(hOwner, kTextUndoLeft, vLeft);
}
