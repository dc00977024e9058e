// The rename-and-replace walk of the selected paths on a thread of its own,
// behind the progress window.
#include <memory>
#include <new>

#include "ConsoleTrace.h"
#include "LumivoLib.h"
#include "LumivoTavex.h"
#include "RenameAndReplace.h"

namespace {

const DWORD kPumpIntervalMs = 100;

// What the walk's thread works on; it lives until that thread has ended.
struct RENAMEJOB {
  const std::vector<String>* lpPaths;
  const String* lpFind;
  const String* lpReplace;
  int eMode;
  bool bCopy;
  RenameWalk* lpWalk;
};

void Walk(const RENAMEJOB& job) {
  RenameWalkScope scope(*job.lpWalk);
  // Memory running out ends the walk, not the host process.
  try {
    for (const String& sPath : *job.lpPaths) {
      if (job.lpWalk->Cancelled()) break;
      ReplaceInSelectedPath(sPath, *job.lpFind, *job.lpReplace, job.eMode, job.bCopy);
    }
  } catch (const std::bad_alloc&) {
    CONSOLETRACE_FAILED("!(memory for the rename)");
  }
}

DWORD WINAPI WalkThread(LPVOID lpJob) {
  Walk(*static_cast<const RENAMEJOB*>(lpJob));
  return 0;
}

}  // namespace

void ReplaceInSelectedPaths(HWND hOwner, const std::vector<String>& vPaths, const String& sFind,
                            const String& sReplace, int eMode, bool bCopy) {
  RenameWalk walk;
  const RENAMEJOB job = {&vPaths, &sFind, &sReplace, eMode, bCopy, &walk};
  {
    WalkProgressWindow window(hOwner);
    HANDLE hThread = CreateThread(nullptr, 0, WalkThread, const_cast<RENAMEJOB*>(&job), 0, nullptr);
    if (!hThread) {
      // Without a thread the walk runs here, the window waiting.
      CONSOLETRACE_FAILED("!(CreateThread(Walk))");
      Walk(job);
    } else {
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
  }
  String sTrace;
  sTrace.format("%lld noms et %lld fichiers modifi\xE9s", walk.Names(), walk.Files());
  ConsoleTrace("%s&", sTrace.c_str());
  TraceLog(sTrace.c_str());
}
