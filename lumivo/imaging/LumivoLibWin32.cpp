// The conversions' threads and windows, and the wallpaper: what needs the
// system itself.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "ConsoleTrace.h"
#include "CxImage.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoModule.h"
#include "LumivoTavex.h"
#include "MemoryBudget.h"
#include "PlatformFiles.h"
#include "TavexDialog.h"

namespace {

// The most threads one wait can watch.
const DWORD kMaxWorkers = MAXIMUM_WAIT_OBJECTS;
const DWORD kPumpIntervalMs = 100;

// The progress window of one conversion: its tree, built for it, and the
// modeless dialog on it. Without a window (it could not be made) the
// conversion still runs.
class ProgressWindow {
 public:
  ProgressWindow(HWND hOwner, int iCount) {
    m_lpTree.reset(new (std::nothrow)
                       TavexDataStorage(kTextProgressTitle, "pause", TAVEXSUBTYPESTORAGE));
    CHECK_RETURN_VOID(m_lpTree);
    TavexDataProgress* lpProgress =
        new (std::nothrow) TavexDataProgress(kTextProgressBar, "Progress", 0, 0, iCount);
    CHECK_RETURN_VOID(lpProgress && m_lpTree->Add(lpProgress, 0) == lpProgress);
    m_lpProgress = lpProgress;
    m_infos.hInstance = LumivoInstance;
    m_infos.crBackground = 0xFFFFFF;
    m_infos.crText = 0;
    m_infos.dwFlags = TAVEXDLG_NOOK | TAVEXDLG_CENTER;
    m_lpDialog = TavexStartDialog(&m_infos, hOwner, m_lpTree.get());
  }
  ~ProgressWindow() {
    if (m_lpDialog) TavexStopDialog(m_lpDialog);
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Lets the window handle what waits for it; false once the user closed it.
  bool Pump() {
    if (!m_lpDialog) return true;
    TavexProcessMessages(m_lpDialog);
    return TavexIsRunning(m_lpDialog);
  }
  void Advance() {
    if (!m_lpProgress) return;
    m_lpProgress->Set(m_lpProgress->Get() + 1);
    if (m_lpDialog) TavexUpdateData(m_lpDialog);
  }

 private:
  std::unique_ptr<TavexDataStorage> m_lpTree;
  TavexDataProgress* m_lpProgress = nullptr;  // owned by the tree
  TAVEXDIALOGINFOS m_infos = {};
  S_TAVEXDIALOG* m_lpDialog = nullptr;
};

// The wait cursor while a conversion runs, the previous one after.
class WaitCursor {
 public:
  WaitCursor() : m_hPrevious(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(m_hPrevious); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_hPrevious;
};

// The worker slots: a thread handle each, null when free.
class Workers {
 public:
  explicit Workers(DWORD dwCount) : m_vSlots(dwCount, nullptr) {}
  ~Workers() { JoinAll(nullptr); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  HANDLE* FreeSlot() {
    auto it = std::find(m_vSlots.begin(), m_vSlots.end(), nullptr);
    return it == m_vSlots.end() ? nullptr : &*it;
  }

  // Waits up to the pumping interval for a busy slot's thread to end (every
  // slot is busy). False when the conversion must stop: the wait failed, or
  // the thread that ended answered 0 (Abort); on a timeout `bTimedOut`.
  bool WaitAny(bool& bTimedOut) {
    bTimedOut = false;
    const DWORD dwCount = static_cast<DWORD>(m_vSlots.size());
    const DWORD dwResult =
        WaitForMultipleObjectsEx(dwCount, m_vSlots.data(), FALSE, kPumpIntervalMs, FALSE);
    if (dwResult == WAIT_TIMEOUT) {
      bTimedOut = true;
      return true;
    }
    if (dwResult >= WAIT_OBJECT_0 + dwCount) return false;
    return Release(dwResult - WAIT_OBJECT_0);
  }

  // Waits for every thread still running, the window pumped meanwhile
  // (when there is one); each thread's handle closed.
  void JoinAll(ProgressWindow* lpWindow) {
    for (;;) {
      std::vector<HANDLE> vBusy;
      for (HANDLE hThread : m_vSlots)
        if (hThread) vBusy.push_back(hThread);
      if (vBusy.empty()) return;
      const DWORD dwCount = static_cast<DWORD>(vBusy.size());
      const DWORD dwResult = WaitForMultipleObjectsEx(dwCount, vBusy.data(), FALSE,
                                                      lpWindow ? kPumpIntervalMs : INFINITE, FALSE);
      if (dwResult == WAIT_TIMEOUT) {
        if (lpWindow) lpWindow->Pump();
      } else if (dwResult < WAIT_OBJECT_0 + dwCount) {
        const HANDLE hEnded = vBusy[dwResult - WAIT_OBJECT_0];
        Release(static_cast<DWORD>(std::find(m_vSlots.begin(), m_vSlots.end(), hEnded) -
                                   m_vSlots.begin()));
      } else {
        // The wait itself fails: each thread is waited for on its own.
        for (HANDLE& hThread : m_vSlots) {
          if (!hThread) continue;
          WaitForSingleObject(hThread, INFINITE);
          CloseHandle(hThread);
          hThread = nullptr;
        }
        return;
      }
    }
  }

 private:
  // Frees the slot of an ended thread; false when its answer was 0.
  bool Release(DWORD dwSlot) {
    DWORD dwExitCode = 0;
    GetExitCodeThread(m_vSlots[dwSlot], &dwExitCode);
    CloseHandle(m_vSlots[dwSlot]);
    m_vSlots[dwSlot] = nullptr;
    return dwExitCode != 0;
  }

  std::vector<HANDLE> m_vSlots;
};

}  // namespace

DWORD WINAPI ReduceThread(LPVOID lpParameter) {
  const std::unique_ptr<REDUCEJOB> lpJob(static_cast<REDUCEJOB*>(lpParameter));
  CHECK_RETURN(lpJob && lpJob->lpMenuActionInfo, 0);
  // Memory running out must not end the host process: that file is left
  // and the conversion goes on.
  try {
    const unsigned long ulAttributes = platform::FileAttributes(lpJob->sPath.c_str());
    // A path whose attributes cannot be read (gone meanwhile) is a file that
    // cannot be read.
    if (ulAttributes != platform::kInvalidFileAttributes &&
        (ulAttributes & platform::kFileAttributeDirectory))
      return static_cast<DWORD>(
          ReduceFolder(lpJob->hwndOwner, lpJob->sPath, lpJob->lpMenuActionInfo));
    // The picture waits for its share of the process's memory budget
    // before it is read (asleep: the dispatcher pumps the progress window
    // meanwhile).
    const MemoryReservation reservation(lpJob->sPath, *lpJob->lpMenuActionInfo);
    return static_cast<DWORD>(ReduceFile(lpJob->hwndOwner, lpJob->sPath, lpJob->lpMenuActionInfo));
  } catch (const std::bad_alloc&) {
    CONSOLETRACE_FAILED("!(memory for the conversion)");
    return 1;
  }
}

void DispatchReduceJobs(HWND hOwner, const std::vector<String>& vFiles, const MENUACTIONINFO& info,
                        DWORD dwWorkers) {
  // The request every job reads lives until the last worker has ended.
  const MENUACTIONINFO request = info;
  ProgressWindow window(hOwner, static_cast<int>(vFiles.size()));
  WaitCursor cursor;
  Workers workers(std::min(std::max<DWORD>(dwWorkers, 1), kMaxWorkers));
  bool bRunning = true;
  for (std::size_t i = 0; i < vFiles.size() && bRunning; ++i) {
    std::unique_ptr<REDUCEJOB> lpJob(new (std::nothrow) REDUCEJOB{nullptr, vFiles[i], &request});
    bool bPlaced = false;
    while (!bPlaced && bRunning) {
      if (HANDLE* lpSlot = workers.FreeSlot()) {
        // A job whose thread cannot be made is skipped.
        if (lpJob) {
          *lpSlot = CreateThread(nullptr, 0, ReduceThread, lpJob.get(), 0, nullptr);
          if (*lpSlot) lpJob.release();
        }
        bPlaced = true;
      } else {
        bool bTimedOut = false;
        bRunning = workers.WaitAny(bTimedOut);
        if (bTimedOut) bRunning = window.Pump();
      }
    }
    window.Advance();
    bRunning = window.Pump() && bRunning;
  }
  // Files already started finish, the window still answering meanwhile.
  workers.JoinAll(&window);
}

int RunMenuAction(HWND hOwner, const std::vector<String>& vPaths,
                  MENUACTIONINFO* lpMenuActionInfo) {
  TraceLog("RunMenuAction");
  CHECK_RETURN(lpMenuActionInfo && StorageIsReady(), 0);
  if (!ProfileTavex(hOwner)) return 0;
  if (!FillMenuActionInfo(lpMenuActionInfo)) return 0;
  // Memory running out (a huge tree) must not end the host process: the
  // workers already started are joined on the way out.
  try {
    // Every folder is listed whole before anything is written, so that no
    // file this conversion writes is offered to it; each file is a job.
    std::vector<String> vFiles;
    {
      WaitCursor cursor;
      for (const String& sPath : vPaths) {
        const unsigned long ulAttributes = platform::FileAttributes(sPath.c_str());
        if (ulAttributes == platform::kInvalidFileAttributes ||
            !(ulAttributes & platform::kFileAttributeDirectory)) {
          vFiles.push_back(sPath);
        } else if (!CollectFolderFiles(nullptr, sPath, vFiles)) {
          // Abort on a folder that cannot be listed: nothing is converted.
          return 1;
        }
      }
    }
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    DispatchReduceJobs(hOwner, vFiles, *lpMenuActionInfo, system.dwNumberOfProcessors);
  } catch (const std::bad_alloc&) {
    CONSOLETRACE_FAILED("!(memory for the conversion)");
  }
  return 1;
}

bool SetWallpaper(HWND hOwner, const String& sPath) {
  TraceLog("SetWallpaper");
  bool bResult = false;
  {
    WaitCursor cursor;
    CxImage image(sPath.c_str(), CXIMAGE_FORMAT_UNKNOWN);
    if (image.IsValid()) {
      const SIZE size =
          CompleteSize({static_cast<LONG>(image.GetWidth()), static_cast<LONG>(image.GetHeight())},
                       GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      image.Resample2(size.cx, size.cy, CxImage::IM_BICUBIC, CxImage::OM_REPEAT);
      // The user's own folder: the system's needs rights a user lacks.
      const std::string sBase = platform::LocalAppDataFolder();
      if (!sBase.empty()) {
        const String sFolder = sBase + "\\Vantoro";
        platform::CreateFolder(sFolder.c_str());
        const String sFile = sFolder + "\\LumivoWallpaper.bmp";
        // The stretched colours of a palette picture stay as they are: the
        // wallpaper is true colour.
        image.IncreaseBpp(24);
        bResult = image.Save(sFile.c_str(), CXIMAGE_FORMAT_BMP);
        if (bResult)
          SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(sFile.c_str()),
                                SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE);
      }
    }
  }
  if (!bResult) ShowError(hOwner, kTextCantSetWallpaper);
  return bResult;
}
