// The conversions' threads and windows, and the wallpaper: what needs the
// system itself.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ConsoleTrace.h"
#include "CxImage.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoModule.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "PlatformPathLock.h"
#include "PlatformText.h"
#include "TavexDialog.h"

namespace {

// The most threads one wait can watch.
const DWORD kMaxWorkers = MAXIMUM_WAIT_OBJECTS;
const DWORD kPumpIntervalMs = 100;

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

  // Waits for every thread still running, `pump` called every interval
  // meanwhile (when there is one); each thread's handle closed.
  void JoinAll(const std::function<void()>& pump) {
    for (;;) {
      std::vector<HANDLE> vBusy;
      for (HANDLE hThread : m_vSlots)
        if (hThread) vBusy.push_back(hThread);
      if (vBusy.empty()) return;
      const DWORD dwCount = static_cast<DWORD>(vBusy.size());
      const DWORD dwResult = WaitForMultipleObjectsEx(dwCount, vBusy.data(), FALSE,
                                                      pump ? kPumpIntervalMs : INFINITE, FALSE);
      if (dwResult == WAIT_TIMEOUT) {
        if (pump) pump();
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

struct WalkProgressWindow::State {
  std::unique_ptr<TavexDataStorage> lpTree;
  TavexDataProgress* lpProgress = nullptr;  // both owned by the tree
  TavexDataBool* lpCancel = nullptr;
  TAVEXDIALOGINFOS infos = {};
  S_TAVEXDIALOG* lpDialog = nullptr;
  String sTitle;  // as shown
};

namespace {

// The bar's range: a walk's total grows while it lists.
const int kBarRange = 1000;

}  // namespace

WalkProgressWindow::WalkProgressWindow(HWND hOwner) : m_lpState(new (std::nothrow) State) {
  CHECK_RETURN_VOID(m_lpState);
  State& state = *m_lpState;
  state.lpTree.reset(new (std::nothrow)
                         TavexDataStorage(kTextProgressTitle, "pause", TAVEXSUBTYPESTORAGE));
  CHECK_RETURN_VOID(state.lpTree);
  TavexDataProgress* lpProgress =
      new (std::nothrow) TavexDataProgress(kTextProgressBar, "Progress", 0, 0, kBarRange);
  CHECK_RETURN_VOID(lpProgress && state.lpTree->Add(lpProgress, 0) == lpProgress);
  state.lpProgress = lpProgress;
  TavexDataBool* lpCancel = new (std::nothrow) TavexDataBool(kTextProgressCancel, "Cancel", 0);
  CHECK_RETURN_VOID(lpCancel && state.lpTree->Add(lpCancel, 0) == lpCancel);
  state.lpCancel = lpCancel;
  state.infos.hInstance = LumivoInstance;
  state.infos.crBackground = 0xFFFFFF;
  state.infos.crText = 0;
  state.infos.dwFlags = TAVEXDLG_NOOK | TAVEXDLG_CENTER;
  state.lpDialog = TavexStartDialog(&state.infos, hOwner, state.lpTree.get());
}

WalkProgressWindow::~WalkProgressWindow() {
  if (m_lpState && m_lpState->lpDialog) TavexStopDialog(m_lpState->lpDialog);
  delete m_lpState;
}

bool WalkProgressWindow::Pump() {
  if (!m_lpState || !m_lpState->lpDialog) return true;
  TavexProcessMessages(m_lpState->lpDialog);
  int iCancel = 0;
  return TavexIsRunning(m_lpState->lpDialog) &&
         !(TavexGetIntValue(m_lpState->lpCancel, iCancel) && iCancel);
}

void WalkProgressWindow::Show(const String& sCount, const String& sState, long long iDone,
                              long long iTotal) {
  if (!m_lpState || !m_lpState->lpProgress) return;
  m_lpState->lpProgress->Set(
      iTotal > 0 ? static_cast<int>(std::min(iDone, iTotal) * kBarRange / iTotal) : 0);
  if (!m_lpState->lpDialog) return;
  TavexUpdateData(m_lpState->lpDialog);
  // The counts go in the title: the window's edit fields, rewritten many
  // times a second by windows of several threads at once, bring the
  // system's text layout down (measured under Wine).
  // The counts and states are UTF-8 (LangFormat), the title's text in the
  // code page.
  String sTitle = platform::CodePageToUtf8(GetLangString(kTextProgressTitle)) + " " + sCount;
  if (!sState.empty()) sTitle += " - " + sState;
  if (sTitle == m_lpState->sTitle) return;
  m_lpState->sTitle = sTitle;
  std::wstring sWide;
  if (platform::Utf8ToWide(sTitle.c_str(), sWide))
    SetWindowTextW(TavexGetHandle(m_lpState->lpDialog), sWide.c_str());
}

HWND WalkProgressWindow::Handle() const {
  return m_lpState && m_lpState->lpDialog ? TavexGetHandle(m_lpState->lpDialog) : nullptr;
}

namespace {

// One file on its way from the listing to a worker.
struct QUEUEDFILE {
  String sPath;
  String sWaitsFor;  // the file whose path its output takes, empty for none
  bool bAwaited;     // another file waits so for this one
};

// How many listed files wait for the dispatch at most: the listing of a
// large tree waits when they are there, and memory stays bounded.
const std::size_t kQueueCapacity = 4096;

// The listing of a selection on a thread of its own: the selected files,
// then each folder's files as WalkFolderFiles finds them, handed over to
// the dispatch through a bounded queue. The CantParseFolder question is
// put to the dispatching thread, which shows it and answers; the listing
// waits for the answer.
class Lister final : public FolderWalkSink {
 public:
  Lister(const std::vector<String>& vPaths, const MENUACTIONINFO& info)
      : m_vPaths(vPaths), m_info(info), m_hWake(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Lister() {
    Stop();
    Join(nullptr);
    if (m_hWake) CloseHandle(m_hWake);
  }
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  // Starts the listing's thread; without one the listing runs here,
  // whole, the queue unbounded.
  void Start() {
    // Set before the thread runs, which reads it.
    m_bOwnThread = true;
    m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    if (m_hThread) return;
    m_bOwnThread = false;
    CONSOLETRACE_FAILED("!(CreateThread(Lister))");
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bUnbounded = true;
    }
    Walk();
  }

  // Set (until ResetWake) when files came, a question waits or the listing
  // ended.
  HANDLE Wake() const { return m_hWake; }
  void ResetWake() {
    if (m_hWake) ResetEvent(m_hWake);
  }

  // Moves up to nRoom queued files to the end of `pending`.
  void Take(std::deque<QUEUEDFILE>& pending, std::size_t nRoom) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      while (nRoom-- && !m_queue.empty()) {
        pending.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
      }
      // The queue has room again: the stretch it was given is over.
      if (m_queue.size() < kQueueCapacity) m_bStretched = false;
    }
    m_changed.notify_all();
  }
  // Lets the listing go beyond the queue's bound while every file the
  // dispatch holds waits for one not listed yet.
  void Stretch() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bStretched = true;
    }
    m_changed.notify_all();
  }
  bool Full() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size() >= kQueueCapacity;
  }

  std::size_t Listed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nListed;
  }
  // The listing went through (or stopped) and every file was taken.
  bool Finished() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEnded && m_queue.empty();
  }
  bool Ended() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEnded;
  }
  // Abort was chosen for a folder that cannot be listed.
  bool Aborted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAborted;
  }

  // The question waiting for an answer, if one does.
  bool Question(String& sText) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bAsking) return false;
    sText = m_sQuestion;
    return true;
  }
  void Answer(int iAnswer) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_iAnswer = iAnswer;
      m_bAsking = false;
    }
    m_changed.notify_all();
  }

  // No file more: the listing stops before its next entry, a question
  // waiting is answered Abort.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bStopped = true;
    }
    m_changed.notify_all();
  }

  // Waits for the listing's thread to end, `pump` called every interval
  // meanwhile (when there is one).
  void Join(const std::function<void()>& pump) {
    if (!m_hThread) return;
    while (WaitForSingleObject(m_hThread, pump ? kPumpIntervalMs : INFINITE) == WAIT_TIMEOUT)
      pump();
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }

 private:
  static DWORD WINAPI Run(LPVOID lpLister) {
    static_cast<Lister*>(lpLister)->Walk();
    return 0;
  }

  void Walk() {
    // Memory running out ends the listing, not the host process.
    try {
      // Only the selection's files wait for each other: an output lands
      // beside its source, and the folders' files wait within their folder.
      std::vector<String> vFiles;
      for (const String& sPath : m_vPaths)
        if (!IsFolder(sPath)) vFiles.push_back(sPath);
      const std::vector<std::size_t> vWaitsFor = ReduceWaitsFor(vFiles, m_info);
      std::vector<bool> vAwaited(vFiles.size(), false);
      for (const std::size_t k : vWaitsFor)
        if (k != kNoFile) vAwaited[k] = true;
      std::size_t nFile = 0;
      bool bGoing = true;
      for (const String& sPath : m_vPaths) {
        if (IsFolder(sPath)) {
          m_bInFolder = true;
          bGoing = WalkFolderFiles(sPath, &m_info, *this) != 0;
          m_bInFolder = false;
        } else {
          const std::size_t k = vWaitsFor[nFile];
          bGoing = Found(sPath, k == kNoFile ? String() : vFiles[k], vAwaited[nFile]);
          ++nFile;
        }
        if (!bGoing) break;
      }
      std::lock_guard<std::mutex> lock(m_mutex);
      // A walk that did not go through was stopped, or aborted on a folder.
      if (!bGoing && !m_bStopped) m_bAborted = true;
    } catch (const std::bad_alloc&) {
      CONSOLETRACE_FAILED("!(memory for the listing)");
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bEnded = true;
    }
    if (m_hWake) SetEvent(m_hWake);
  }

  static bool IsFolder(const String& sPath) {
    const unsigned long ulAttributes = platform::FileAttributes(sPath.c_str());
    return ulAttributes != platform::kInvalidFileAttributes &&
           (ulAttributes & platform::kFileAttributeDirectory);
  }

  bool Found(String sPath, String sWaitsFor, bool bAwaited) override {
    // A folder's pictures are converted, as TypesList tells them; its other
    // files are left alone.
    if (m_bInFolder && GetFileType(sPath.c_str()) != LUMIVOTYPE_IMAGE) {
      std::lock_guard<std::mutex> lock(m_mutex);
      return !m_bStopped;
    }
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [this] {
        return m_bStopped || m_bUnbounded || m_bStretched || m_queue.size() < kQueueCapacity;
      });
      if (m_bStopped) return false;
      m_queue.push_back({std::move(sPath), std::move(sWaitsFor), bAwaited});
      ++m_nListed;
    }
    if (m_hWake) SetEvent(m_hWake);
    return true;
  }

  int AskCantParseFolder(const String& sText) override {
    // Without a thread of its own the listing runs where the box may show.
    if (!m_bOwnThread) return AskAbortRetryIgnore(nullptr, sText);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_bStopped) return LUMIVOANSWER_ABORT;
      m_sQuestion = sText;
      m_bAsking = true;
    }
    if (m_hWake) SetEvent(m_hWake);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bAsking || m_bStopped; });
    if (m_bAsking) {
      m_bAsking = false;
      return LUMIVOANSWER_ABORT;
    }
    return m_iAnswer;
  }

  const std::vector<String>& m_vPaths;
  const MENUACTIONINFO& m_info;
  HANDLE m_hWake;
  HANDLE m_hThread = nullptr;
  bool m_bOwnThread = false;
  bool m_bInFolder = false;  // the listing's own
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<QUEUEDFILE> m_queue;
  std::size_t m_nListed = 0;
  bool m_bUnbounded = false, m_bStretched = false;
  bool m_bStopped = false, m_bEnded = false, m_bAborted = false;
  bool m_bAsking = false;
  String m_sQuestion;
  int m_iAnswer = LUMIVOANSWER_ABORT;
};

// The order the listed files start in: the listing's, except that a file
// whose output takes the path of another file of its folder (or of the
// selection) starts only once that file's job has ended, so that no source
// is replaced before it has been read.
class StartOrder {
 public:
  std::deque<QUEUEDFILE>& Pending() { return m_pending; }
  bool Empty() const { return m_pending.empty(); }

  // Notes the files just taken that others wait for.
  void Taken(std::size_t nFrom) {
    for (std::size_t i = nFrom; i < m_pending.size(); ++i)
      if (m_pending[i].bAwaited)
        m_awaited.emplace(platform::PathKey(m_pending[i].sPath.c_str()), false);
  }

  // Outcome of Next when no file may start.
  enum class Wait { None, ForJob, ForListing };

  // Takes the next file that may start into `file`; false while every file
  // left waits for one under way (`wait` ForJob) or for one not listed yet
  // (ForListing). bListed: the listing has ended, nothing more comes.
  bool Next(const ReduceRecord& record, bool bListed, QUEUEDFILE& file, Wait& wait) {
    wait = Wait::None;
    bool bOnJob = false, bOnListing = false;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      if (it->sWaitsFor.empty()) return Start(it, file);
      const auto awaited = m_awaited.find(platform::PathKey(it->sWaitsFor.c_str()));
      if (awaited == m_awaited.end()) {
        // Not listed yet: it comes later, unless the listing is over.
        if (bListed) return Start(it, file);
        bOnListing = true;
      } else if (awaited->second) {
        if (record.HasEnded(it->sWaitsFor)) return Start(it, file);
        bOnJob = true;
      }
      // Waiting for a file not started yet, which waits in turn, is a
      // circle no start would end: the first of them starts (below).
    }
    if (bOnJob) {
      wait = Wait::ForJob;
      return false;
    }
    if (bOnListing) {
      wait = Wait::ForListing;
      return false;
    }
    return !m_pending.empty() && Start(m_pending.begin(), file);
  }

 private:
  bool Start(std::deque<QUEUEDFILE>::iterator it, QUEUEDFILE& file) {
    file = std::move(*it);
    m_pending.erase(it);
    if (file.bAwaited) m_awaited[platform::PathKey(file.sPath.c_str())] = true;
    return true;
  }

  std::deque<QUEUEDFILE> m_pending;
  std::map<std::string, bool> m_awaited;  // true once started
};

// What the progress window of a conversion says: the files done of those
// known, the listing's count while it runs, then the time left.
class ConversionProgress {
 public:
  explicit ConversionProgress(WalkProgressWindow& window) : m_window(window) {}

  void Started() {
    if (!m_ullFirstStart) m_ullFirstStart = GetTickCount64();
  }
  // Shown at most every interval unless bNow.
  void Show(std::size_t nDone, std::size_t nKnown, bool bListing, bool bNow = false) {
    const ULONGLONG ullNow = GetTickCount64();
    if (!bNow && ullNow - m_ullShown < kShowIntervalMs) return;
    m_ullShown = ullNow;
    String sCount, sState;
    sCount.format("%u / %u", static_cast<unsigned>(nDone), static_cast<unsigned>(nKnown));
    if (bListing) {
      sState = LangFormat(kTextListing, static_cast<int>(nKnown));
    } else if (nDone >= kDoneBeforeEstimate && nKnown > nDone && m_ullFirstStart) {
      const ULONGLONG ullLeft = (ullNow - m_ullFirstStart) * (nKnown - nDone) / nDone;
      sState = LangFormat(kTextTimeLeft, static_cast<int>((ullLeft + 999) / 1000));
    }
    m_window.Show(sCount, sState, static_cast<long long>(nDone), static_cast<long long>(nKnown));
  }

 private:
  static const ULONGLONG kShowIntervalMs = 50;
  static const std::size_t kDoneBeforeEstimate = 5;
  WalkProgressWindow& m_window;
  ULONGLONG m_ullFirstStart = 0, m_ullShown = 0;
};

// Waits up to the pumping interval for the listing to say something, or
// for a message to the window.
void WaitForListing(const Lister& lister) {
  HANDLE hWake = lister.Wake();
  if (hWake)
    MsgWaitForMultipleObjects(1, &hWake, FALSE, kPumpIntervalMs, QS_ALLINPUT);
  else
    Sleep(kPumpIntervalMs);
}

}  // namespace

void DispatchReduceJobs(HWND hOwner, const std::vector<String>& vPaths, const MENUACTIONINFO& info,
                        DWORD dwWorkers) {
  // The request every job reads, and what they share, live until the last
  // worker has ended.
  ReduceRecord record;
  MENUACTIONINFO request = info;
  request.lpRecord = &record;
  WalkProgressWindow window(hOwner);
  ConversionProgress progress(window);
  WaitCursor cursor;
  Workers workers(std::min(std::max<DWORD>(dwWorkers, 1), kMaxWorkers));
  Lister lister(vPaths, request);
  lister.Start();
  StartOrder order;
  auto show = [&](bool bNow) {
    progress.Show(record.EndedCount(), lister.Listed(), !lister.Ended(), bNow);
  };
  bool bRunning = window.Pump();
  while (bRunning) {
    lister.ResetWake();
    String sQuestion;
    if (lister.Question(sQuestion)) {
      // Asked here, where the window lives: its box has no owner, as the
      // files' boxes.
      lister.Answer(AskAbortRetryIgnore(nullptr, sQuestion));
      bRunning = window.Pump();
      continue;
    }
    const bool bListed = lister.Ended();
    const std::size_t nFrom = order.Pending().size();
    if (nFrom < kQueueCapacity) lister.Take(order.Pending(), kQueueCapacity - nFrom);
    order.Taken(nFrom);
    // Abort on a folder that cannot be listed: no new file starts.
    if (lister.Aborted()) break;
    if (order.Empty()) {
      if (bListed && lister.Finished()) break;
      show(false);
      WaitForListing(lister);
      bRunning = window.Pump();
      continue;
    }
    const std::size_t nEnded = record.EndedCount();
    QUEUEDFILE file;
    StartOrder::Wait wait = StartOrder::Wait::None;
    if (!order.Next(record, bListed, file, wait)) {
      if (wait == StartOrder::Wait::ForJob) {
        record.WaitForEnd(nEnded, kPumpIntervalMs);
      } else {
        if (lister.Full()) lister.Stretch();
        WaitForListing(lister);
      }
      show(false);
      bRunning = window.Pump() && !record.Aborted();
      continue;
    }
    // A file this conversion wrote (an output beside a folder's file
    // listed later) is never converted again.
    if (record.WasMade(file.sPath)) {
      record.Ended(file.sPath, 1);
      continue;
    }
    std::unique_ptr<REDUCEJOB> lpJob(new (std::nothrow) REDUCEJOB{nullptr, file.sPath, &request});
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
        show(false);
        if (bTimedOut) bRunning = window.Pump() && bRunning;
      }
    }
    if (bHanded) progress.Started();
    // A file whose job never ran counts as ended.
    if (!bHanded) record.Ended(file.sPath, 1);
    show(false);
    bRunning = window.Pump() && bRunning && !record.Aborted();
  }
  // No new file: the listing stops; files already started finish, the
  // window still answering meanwhile.
  lister.Stop();
  auto pump = [&] {
    show(false);
    window.Pump();
  };
  workers.JoinAll(pump);
  lister.Join(pump);
  show(true);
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
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    DispatchReduceJobs(hOwner, vPaths, *lpMenuActionInfo, system.dwNumberOfProcessors);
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
