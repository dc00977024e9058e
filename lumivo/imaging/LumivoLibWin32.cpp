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
  DWORD dwResult = 1;
  // Memory running out must not end the host process: that file is left
  // and the conversion goes on.
  try {
    const unsigned long ulAttributes = platform::FileAttributes(lpJob->sPath.c_str());
    // A path whose attributes cannot be read (gone meanwhile) is a file that
    // cannot be read.
    if (ulAttributes != platform::kInvalidFileAttributes &&
        (ulAttributes & platform::kFileAttributeDirectory))
      dwResult =
          static_cast<DWORD>(ReduceFolder(lpJob->hwndOwner, lpJob->sPath, lpJob->lpMenuActionInfo));
    else
      dwResult =
          static_cast<DWORD>(ReduceFile(lpJob->hwndOwner, lpJob->sPath, lpJob->lpMenuActionInfo));
  } catch (const std::bad_alloc&) {
    CONSOLETRACE_FAILED("!(memory for the conversion)");
  }
  // The files waiting for this one may start.
  if (ReduceRecord* lpRecord = lpJob->lpMenuActionInfo->lpRecord)
    lpRecord->Ended(lpJob->sPath, static_cast<int>(dwResult));
  return dwResult;
}

namespace {

// The order the files of a selection start in: the selection's, except
// that a file whose output takes the path of another file of the
// selection starts only once that file's job has ended, so that no source
// is replaced before it has been read.
class StartOrder {
 public:
  StartOrder(const std::vector<String>& vFiles, const MENUACTIONINFO& info)
      : m_vFiles(vFiles),
        m_vWaitsFor(ReduceWaitsFor(vFiles, info)),
        m_vStarted(vFiles.size(), false) {}

  bool Done() const { return m_nFirst == m_vFiles.size(); }

  // The next file that may start (marked started), kNoFile while every
  // file left waits for one still being converted.
  std::size_t Next(const ReduceRecord& record) {
    std::size_t nWaiting = kNoFile;
    for (std::size_t i = m_nFirst; i < m_vFiles.size(); ++i) {
      if (m_vStarted[i]) continue;
      const std::size_t k = m_vWaitsFor[i];
      if (k == kNoFile || (m_vStarted[k] && record.HasEnded(m_vFiles[k]))) return Start(i);
      // Waiting for a file not started yet, which waits in turn, is a
      // circle no start would end: the first of them starts.
      if (m_vStarted[k] && nWaiting == kNoFile) nWaiting = i;
    }
    return nWaiting == kNoFile && !Done() ? Start(FirstLeft()) : kNoFile;
  }

  // A file whose job never ran counts as ended.
  static void Skipped(ReduceRecord& record, const String& sFile) { record.Ended(sFile, 1); }

 private:
  std::size_t FirstLeft() const {
    std::size_t i = m_nFirst;
    while (m_vStarted[i]) ++i;
    return i;
  }
  std::size_t Start(std::size_t i) {
    m_vStarted[i] = true;
    while (m_nFirst < m_vFiles.size() && m_vStarted[m_nFirst]) ++m_nFirst;
    return i;
  }

  const std::vector<String>& m_vFiles;
  const std::vector<std::size_t> m_vWaitsFor;
  std::vector<bool> m_vStarted;
  std::size_t m_nFirst = 0;
};

}  // namespace

void DispatchReduceJobs(HWND hOwner, const std::vector<String>& vFiles, const MENUACTIONINFO& info,
                        DWORD dwWorkers) {
  // The request every job reads, and what they share, live until the last
  // worker has ended.
  ReduceRecord record;
  MENUACTIONINFO request = info;
  request.lpRecord = &record;
  ProgressWindow window(hOwner, static_cast<int>(vFiles.size()));
  WaitCursor cursor;
  Workers workers(std::min(std::max<DWORD>(dwWorkers, 1), kMaxWorkers));
  StartOrder order(vFiles, request);
  bool bRunning = true;
  while (!order.Done() && bRunning) {
    const std::size_t nEnded = record.EndedCount();
    const std::size_t i = order.Next(record);
    if (i == kNoFile) {
      // Every file left waits for one under way.
      record.WaitForEnd(nEnded, kPumpIntervalMs);
      bRunning = window.Pump() && !record.Aborted();
      continue;
    }
    std::unique_ptr<REDUCEJOB> lpJob(new (std::nothrow) REDUCEJOB{nullptr, vFiles[i], &request});
    bool bPlaced = false, bHanded = false;
    while (!bPlaced && bRunning) {
      if (HANDLE* lpSlot = workers.FreeSlot()) {
        // A job whose thread cannot be made is skipped.
        if (lpJob) {
          *lpSlot = CreateThread(nullptr, 0, ReduceThread, lpJob.get(), 0, nullptr);
          bHanded = *lpSlot != nullptr;
          if (bHanded) lpJob.release();
        }
        bPlaced = true;
      } else {
        bool bTimedOut = false;
        bRunning = workers.WaitAny(bTimedOut);
        if (bTimedOut) bRunning = window.Pump();
      }
    }
    if (!bHanded) StartOrder::Skipped(record, vFiles[i]);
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
  bool bFilled = false;
  {
    // The request is read from the trees in one look, while no OK changes
    // them; its error box waits for the lock to go.
    SettingsReadLock lock;
    bFilled = FillMenuActionInfo(lpMenuActionInfo);
  }
  if (!bFilled) return 0;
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
      // A size the image layer refuses is no wallpaper.
      const bool bResampled =
          image.Resample2(size.cx, size.cy, CxImage::IM_BICUBIC, CxImage::OM_REPEAT);
      // The user's own folder: the system's needs rights a user lacks.
      const std::string sBase = bResampled ? platform::LocalAppDataFolder() : std::string();
      if (!sBase.empty()) {
        const String sFolder = sBase + "\\Vantoro";
        platform::CreateFolder(sFolder.c_str());
        const String sFile = sFolder + "\\LumivoWallpaper.bmp";
        // The stretched colours of a palette picture stay as they are: the
        // wallpaper is true colour.
        image.IncreaseBpp(24);
        bResult = image.Save(sFile.c_str(), CXIMAGE_FORMAT_BMP);
        // In UTF-16: the user's folder may hold any character.
        std::wstring sWideFile;
        if (bResult && platform::Utf8ToWide(sFile.c_str(), sWideFile))
          SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, &sWideFile[0],
                                SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE);
      }
    }
  }
  if (!bResult) ShowError(hOwner, kTextCantSetWallpaper);
  return bResult;
}
