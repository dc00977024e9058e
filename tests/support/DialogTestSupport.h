// Driving real windows from a test (Windows only): pumping the test
// thread's messages until something holds, finding the thread's dialog
// windows, keys through IsDialogMessage, and a watchdog thread that answers
// message boxes and nested dialogs and ends a modal wait that hangs.
#pragma once

#ifdef _WIN32

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TavexDialog.h"

namespace dialogtest {

// The text of a window ("" for none).
std::string Text(HWND hWnd);
// The class name of a window.
std::string ClassName(HWND hWnd);

// The width and height of the colour bitmap of an icon resource of a
// module loaded at a size ({0, 0} when it cannot be loaded).
std::pair<int, int> LoadedIconSize(HMODULE hModule, int iId, int iSize);

// The visible top-level windows of a thread, in z order; with a class
// name, only those of that class; with a title, only those whose title
// contains it.
std::vector<HWND> ThreadWindows(DWORD dwThreadId, const char* lpszClass = nullptr,
                                const char* lpszTitle = nullptr);
// The first of them, or null.
HWND FindThreadWindow(DWORD dwThreadId, const char* lpszClass = nullptr,
                      const char* lpszTitle = nullptr);
// The generated dialog windows (class names "Tavex...") of a thread.
std::vector<HWND> TavexWindows(DWORD dwThreadId);
// A visible top-level window of this process whose title the test
// accepts (any thread's), or null.
HWND FindProcessWindow(const std::function<bool(const std::string& sTitle)>& accept);

// Every window below hParent (children, their children...), in the order
// EnumChildWindows gives.
std::vector<HWND> DescendantWindows(HWND hParent);

// The node of a tree view whose text is lpszText (the first one, depth
// first), or null.
HTREEITEM FindTreeNode(HWND hTree, const char* lpszText);
// Selects the node of the dialog's navigation tree with that text, as a
// click does: the page switches (or stays, when its checks fail). False
// when the dialog has no such node.
bool SelectPage(HWND hDialog, const char* lpszText);

// Dispatches this thread's pending messages, each first offered to
// IsDialogMessage of hDialog when it is given.
void Pump(HWND hDialog = nullptr);
// Pumps until condition() is true (true) or the time is out (false).
bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 5000,
               HWND hDialog = nullptr);

// A key pressed and released in the window that has the focus, as the
// modal loop hands it on: through IsDialogMessage of hDialog. With bShift,
// the Shift key is held (the keyboard state of this thread).
void PressKey(HWND hDialog, UINT uVirtualKey, bool bShift = false);

// Clicks a button by posting BM_CLICK, so that whatever the click opens
// (a nested modal loop) never blocks the caller.
void Click(HWND hButton);

// Watches the thread that creates it. From its own thread it runs the
// answers given with OnWindow when a matching window of the watched thread
// shows (each answer once, in the order given), and when the time is out
// before it is destroyed, it fails the test and ends the modal waits it
// sees: message boxes get IDCANCEL, generated dialogs the end request 2,
// and the thread a message, for a loop that has no window left.
class Watchdog {
 public:
  explicit Watchdog(DWORD dwTimeoutMs = 15000);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Runs action(window) on the watchdog's thread once a visible, enabled
  // top-level window of the watched thread has that class (null: any) and a
  // title containing lpszTitle (null: any). The action must not block on
  // the watched thread: post, or send only what returns at once.
  void OnWindow(const char* lpszClass, const char* lpszTitle, std::function<void(HWND)> action);
  // Answers still waiting for their window.
  size_t Pending();
  bool TimedOut() const { return m_bTimedOut; }

 private:
  struct Answer {
    std::string sClass;
    std::string sTitle;
    bool bAnyClass;
    bool bAnyTitle;
    std::function<void(HWND)> action;
  };
  void Run();

  DWORD m_dwThreadId;
  DWORD m_dwTimeoutMs;
  std::mutex m_mutex;
  std::vector<Answer> m_vAnswers;
  std::atomic<bool> m_bStop;
  std::atomic<bool> m_bTimedOut;
  std::thread m_thread;
};

// The process's GDI and USER objects: the system's counts, or where it
// keeps none (Wine answers 0), the objects that a handle index names: GDI
// objects, and menus for USER.
DWORD GdiObjects();
DWORD UserObjects();

// A message box's text (the static control 0xFFFF).
std::string MessageBoxText(HWND hBox);

// A generated dialog started for a test, stopped (cancelled) at the end of
// its scope unless the test stopped it.
class RunningDialog {
 public:
  RunningDialog(TAVEXDIALOGINFOS* lpInfos, TavexDataStorage* lpStorage, HWND hParent = nullptr)
      : m_lpDialog(TavexStartDialog(lpInfos, hParent, lpStorage)) {}
  ~RunningDialog() {
    if (m_lpDialog) TavexStopDialog(m_lpDialog);
  }
  RunningDialog(const RunningDialog&) = delete;
  RunningDialog& operator=(const RunningDialog&) = delete;
  S_TAVEXDIALOG* get() const { return m_lpDialog; }
  HWND hWnd() const { return m_lpDialog ? TavexGetHandle(m_lpDialog) : nullptr; }
  // The stop's answer: true when the dialog ended by OK.
  bool Stop() {
    S_TAVEXDIALOG* lpDialog = m_lpDialog;
    m_lpDialog = nullptr;
    return TavexStopDialog(lpDialog);
  }

 private:
  S_TAVEXDIALOG* m_lpDialog;
};

}  // namespace dialogtest

#endif  // _WIN32
