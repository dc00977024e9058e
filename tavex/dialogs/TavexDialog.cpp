// The dialog engine: a window with no template for any storage, its pages,
// its navigation tree, its message handling and its life from start to
// stop; and the base of the per-item control wrappers.
#include "TavexDialog.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <new>
#include <unordered_map>
#include <vector>

#include "ConsoleTrace.h"
#include "Geometry.h"
#include "Tavex.h"
#include "TavexDialogKinds.h"
#include "TavexLang.h"
#include "WindowHelpers.h"

namespace {

const DWORD kStyleResizable = 0x00CF0000;  // WS_OVERLAPPEDWINDOW
const DWORD kStyleFixed = 0x00C80000;      // WS_CAPTION | WS_SYSMENU
const DWORD kStyleControl = 0x50010000;    // WS_CHILD | WS_VISIBLE | WS_TABSTOP
const DWORD kStyleLabel = 0x50000000;      // WS_CHILD | WS_VISIBLE
const DWORD kStyleOK = 0x50010001;         // ... | BS_DEFPUSHBUTTON
const DWORD kStyleTree = 0x50010033;  // ... | TVS_HASBUTTONS | TVS_HASLINES | TVS_DISABLEDRAGDROP
                                      //     | TVS_SHOWSELALWAYS
const int kTreeTextMax = 511;
const int kDefaultDpi = 96;

// Texts of the log lines of the stop.
const char kStepCopy[] =
    "R\xE9"
    "cup\xE9ration des valeurs de la bo\xEEte dans le storage";
const char kStepClose[] = "Fermeture de la fen\xEAtre";
const char kStepRestore[] = "Annulation";
const char kStepFreeBackup[] =
    "Lib\xE9ration des donn\xE9"
    "es d'annulation";

// Writes its text and the milliseconds it lived as one log line.
class CStepTimer {
 public:
  explicit CStepTimer(const char* lpszText) : m_lpszText(lpszText), m_dwStart(GetTickCount()) {}
  ~CStepTimer() {
    if (!m_lpszText || !*m_lpszText) return;
    ConsoleWrite("%s", m_lpszText);
    ConsoleTrace(" %lu ms.", static_cast<unsigned long>(GetTickCount() - m_dwStart));
  }
  CStepTimer(const CStepTimer&) = delete;
  CStepTimer& operator=(const CStepTimer&) = delete;

 private:
  const char* m_lpszText;
  DWORD m_dwStart;
};

bool IsNavigationStorage(TavexData* lpTavexData) {
  if (!lpTavexData || lpTavexData->GetType() != TAVEXTYPESTORAGE ||
      lpTavexData->GetSubType() != TAVEXSUBTYPESTORAGE)
    return false;
  for (TavexDataStorage* lp = lpTavexData->GetParent(); lp; lp = lp->GetParent())
    if (lp->GetSubType() == TAVEXSUBTYPELIST) return false;
  return true;
}

bool CountStorageCallback(TavexData* lpTavexData, void* lpCount, void*) {
  if (IsNavigationStorage(lpTavexData)) ++*static_cast<int*>(lpCount);
  return true;
}

// The tree holds more than one storage that the navigation tree would show.
bool HasSeveralStorages(TavexDataStorage* lpTavexDataStorage) {
  int iCount = 0;
  lpTavexDataStorage->IterateStructure(CountStorageCallback, &iCount, nullptr);
  return iCount > 1;
}

// The DPI of a window: GetDpiForWindow where the system has it, else (and
// for no window) the screen's.
int WindowDpi(HWND hWnd) {
  typedef UINT(WINAPI * GetDpiForWindowFn)(HWND);
  HMODULE hUser = GetModuleHandleA("user32.dll");
  auto getDpi = hUser ? reinterpret_cast<GetDpiForWindowFn>(
                            reinterpret_cast<void (*)()>(GetProcAddress(hUser, "GetDpiForWindow")))
                      : nullptr;
  int iDpi = getDpi ? static_cast<int>(getDpi(hWnd)) : 0;
  if (iDpi <= 0) {
    HDC hdc = GetDC(nullptr);
    iDpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : kDefaultDpi;
    if (hdc) ReleaseDC(nullptr, hdc);
  }
  return iDpi > 0 ? iDpi : kDefaultDpi;
}

// A process-wide count of started dialogs: it makes every class name unique.
volatile LONG g_lStartedDialogs = 0;

}  // namespace

// --- State and handle --------------------------------------------------------

class TavexDialogState {
 public:
  TavexDialogState(TAVEXDIALOGINFOS* lpTavexDialogInfos, TavexDataStorage* lpTavexDataStorage,
                   TavexDialogLayoutLeftTree* lpLeftTree)
      : m_lpLeftTree(lpLeftTree), m_hOwnedFont(nullptr) {
    m_Context.hInstance = nullptr;
    m_Context.hWnd = nullptr;
    m_Context.hFont = nullptr;
    m_Context.lpLayout = lpLeftTree ? static_cast<TavexDialogLayout*>(lpLeftTree) : &m_Layout;
    m_Context.lpTavexDialogInfos = lpTavexDialogInfos;
    m_Context.dwCommandId = 0;
    m_Context.lParam = 0;
    m_Context.iResult = 0;
    m_Context.iIndex = 0;
    m_Context.lpLayout->SetLayoutType(static_cast<int>(lpTavexDialogInfos->dwFlags));
    m_lpDisplayed = lpTavexDataStorage;
    m_iEndCode = -1;
    m_crBackground = lpTavexDialogInfos->crBackground;
    m_crText = lpTavexDialogInfos->crText;
    m_hBrush = nullptr;
    m_bInCommand = false;
    m_bInNotify = false;
  }
  virtual ~TavexDialogState() {
    delete m_lpLeftTree;
    if (m_hBrush) DeleteObject(m_hBrush);
    if (m_hOwnedFont) DeleteObject(m_hOwnedFont);
  }
  TavexDialogState(const TavexDialogState&) = delete;
  TavexDialogState& operator=(const TavexDialogState&) = delete;

  TavexDialogLayout* Layout() { return m_Context.lpLayout; }
  bool InReentry() const { return m_bInCommand || m_bInNotify; }

  TAVEXCONTROLCONTEXT m_Context;
  TavexDialogLayout m_Layout;
  TavexDataStorage* m_lpDisplayed;
  int m_iEndCode;
  COLORREF m_crBackground;
  COLORREF m_crText;
  HBRUSH m_hBrush;
  bool m_bInCommand;
  bool m_bInNotify;
  TavexDialogLayoutLeftTree* m_lpLeftTree;  // owned; the layout with TAVEXDLG_TREE
  HFONT m_hOwnedFont;  // the dialog font when it is not the stock one (DPI other than 96)
  // The dialog's child windows by identifier, from its first child on: kept
  // by WM_PARENTNOTIFY, so that the walks find their windows without asking
  // the system for each one. The windows of the pages hidden are not in it.
  std::unordered_map<int, HWND> m_mapItems;
  bool m_bItemsKnown = false;
  // The pages shown before and left since, by storage: their windows stay,
  // hidden, until the page comes back or the dialog stops.
  struct KEPTWINDOW {
    HWND hWnd;
    int iId;        // its identifier on its page
    bool bVisible;  // shown when the page was left
  };
  struct KEPTPAGE {
    int iSlot = 0;  // tells the identifiers of its hidden windows from other pages'
    std::vector<KEPTWINDOW> vWindows;
    bool bPlaced = false;  // m_bPlaced and m_sizePlaced when the page was left
    tagSIZE sizePlaced = {0, 0};
  };
  std::unordered_map<TavexDataStorage*, KEPTPAGE> m_mapKeptPages;
  int m_iKeptSlots = 0;
  // The displayed page's windows stand where the layout puts them for this
  // wanted size (m_bPlaced): a relayout for the same size moves nothing.
  bool m_bPlaced = false;
  tagSIZE m_sizePlaced = {0, 0};
  // The window size the last relayout asked for, and the size the system
  // gave (less than asked when the window would not fit on the screen): the
  // same size is not asked for again.
  tagSIZE m_sizeAsked = {0, 0};
  SIZE m_sizeGiven = {0, 0};
  HWND m_hWndFocus = nullptr;  // the child that had the focus when the window was last active
  unsigned m_uRelayouts = 0;   // relayouts done, to see that a resize did one
};

namespace {

void NoteItem(TavexDialogState* lpState, UINT uEvent, HWND hChild) {
  if (!hChild || GetParent(hChild) != lpState->m_Context.hWnd) return;
  const int id = GetDlgCtrlID(hChild);
  if (uEvent == WM_CREATE) {
    lpState->m_mapItems[id] = hChild;
  } else if (uEvent == WM_DESTROY) {
    auto it = lpState->m_mapItems.find(id);
    if (it != lpState->m_mapItems.end() && it->second == hChild) lpState->m_mapItems.erase(it);
  }
}

// The dialog whose first page is being made on this thread: its window
// procedure is not bound yet (it handles no message), but the map of its
// windows is kept from the first one on.
thread_local TavexDialogState* t_lpStarting = nullptr;

// The state of a dialog window: bound, or being started on this thread.
TavexDialogState* StateOf(HWND hDialog) {
  if (!hDialog) return nullptr;
  TavexDialogState* lpState =
      reinterpret_cast<TavexDialogState*>(GetWindowLongPtrA(hDialog, GWLP_USERDATA));
  if (!lpState && t_lpStarting && t_lpStarting->m_Context.hWnd == hDialog) lpState = t_lpStarting;
  return lpState;
}

}  // namespace

// GetDlgItem through the map of a bound dialog.
static HWND FindItem(HWND hDialog, int id) {
  TavexDialogState* lpState = StateOf(hDialog);
  if (!lpState || !lpState->m_bItemsKnown) return GetDlgItem(hDialog, id);
  auto it = lpState->m_mapItems.find(id);
  if (it == lpState->m_mapItems.end()) return nullptr;
  if (IsWindow(it->second) && GetDlgCtrlID(it->second) == id) return it->second;
  // Changed behind the map's back: ask the system, and remember its answer.
  HWND hItem = GetDlgItem(hDialog, id);
  if (hItem)
    it->second = hItem;
  else
    lpState->m_mapItems.erase(it);
  return hItem;
}

struct S_TAVEXDIALOG {
  HINSTANCE hInstance;
  TavexDialogState* lpState;
  ATOM atom;
  HWND hWnd;
  HWND hWndParent;
  HMENU hMenu;
  TavexDataStorage* lpTavexDataStorage;
  DWORD dwFlags;
  BACKUPDATA* lpBackupData;
  bool bComInitialized;  // CoInitialize succeeded: CoUninitialize is owed
};

// --- The control wrappers' base ----------------------------------------------

TavexControl::TavexControl(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : m_lpTavexData(lpTavexData),
      m_hWndControl(FindItem(lpContext->hWnd, TAVEXID_CONTROL + lpContext->iIndex)),
      m_hWndLabel(FindItem(lpContext->hWnd, TAVEXID_LABEL + lpContext->iIndex)),
      m_lpszClassName("STATIC"),
      m_lpContext(lpContext),
      m_dwStyle(0),
      m_dwExStyle(0) {}

TavexControl::~TavexControl() = default;

int TavexControl::ToolId(int iTool) const {
  return TAVEXID_TOOL + m_lpContext->iIndex + 1000 * iTool;
}

HWND TavexControl::GetTool(int iTool) const { return FindItem(m_lpContext->hWnd, ToolId(iTool)); }

bool TavexControl::IsToolCommand(int iTool) const {
  const int id = static_cast<int>(m_lpContext->dwCommandId);
  const int i = m_lpContext->iIndex;
  return id % 1000 == i && (id - i - TAVEXID_TOOL) / 1000 == iTool && id >= TAVEXID_TOOL;
}

bool TavexControl::DestroyControls() {
  for (int t = 0; t < TAVEXID_MAXTOOLS; ++t) {
    HWND hTool = GetTool(t);
    if (hTool) DestroyWindow(hTool);
  }
  if (m_hWndLabel) DestroyWindow(m_hWndLabel);
  if (m_hWndControl) DestroyWindow(m_hWndControl);
  m_hWndLabel = nullptr;
  m_hWndControl = nullptr;
  return true;
}

bool TavexControl::CreateControl() {
  if (!m_lpszClassName) return true;
  const int i = m_lpContext->iIndex;
  TavexDialogLayout* lpLayout = m_lpContext->lpLayout;
  const tagPOINT pos = lpLayout->GetControlPos(i);
  const tagSIZE size = lpLayout->GetControlSize(i);
  m_hWndControl = CreateWindowExA(
      m_dwExStyle, m_lpszClassName, "", m_dwStyle | kStyleControl, pos.x, pos.y, size.cx, size.cy,
      m_lpContext->hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(TAVEXID_CONTROL + i)),
      m_lpContext->hInstance, nullptr);
  if (!m_hWndControl) return true;
  EnableWindow(m_hWndControl, TRUE);
  SendMessageA(m_hWndControl, WM_SETFONT, reinterpret_cast<WPARAM>(m_lpContext->hFont), TRUE);
  return true;
}

bool TavexControl::CreateLabel() {
  const String sText = GetLangString(m_lpTavexData->GetName());
  if (sText.empty()) return true;
  const int i = m_lpContext->iIndex;
  TavexDialogLayout* lpLayout = m_lpContext->lpLayout;
  const tagPOINT pos = lpLayout->GetLabelPos(i);
  const tagSIZE size = lpLayout->GetLabelSize(i);
  m_hWndLabel = CreateWindowExA(0, "STATIC", sText.c_str(), kStyleLabel, pos.x, pos.y, size.cx,
                                size.cy, m_lpContext->hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(TAVEXID_LABEL + i)),
                                m_lpContext->hInstance, nullptr);
  if (m_hWndLabel)
    SendMessageA(m_hWndLabel, WM_SETFONT, reinterpret_cast<WPARAM>(m_lpContext->hFont), TRUE);
  return true;
}

bool TavexControl::MoveControls() {
  tavexkinds::MoveTo(m_hWndLabel, tavexkinds::LabelRect(m_lpContext));
  tavexkinds::MoveTo(m_hWndControl, tavexkinds::ControlRect(m_lpContext));
  for (int t = 0; t < TAVEXID_MAXTOOLS; ++t)
    tavexkinds::MoveTo(GetTool(t), tavexkinds::ToolRect(m_lpContext, t));
  return true;
}

bool TavexControl::DataToControl() {
  m_lpTavexData->Calc();
  tavexkinds::SetText(m_hWndControl, m_lpTavexData->ToString());
  return true;
}

bool TavexControl::OnCommand() {
  if (m_lpTavexData->Calc()) return DataToControl();
  return true;
}

bool TavexControl::OnNotify() { return TavexControl::OnCommand(); }

bool TavexControl::UpdateEnable() {
  if (m_hWndControl) EnableWindow(m_hWndControl, m_lpTavexData->Validate() ? TRUE : FALSE);
  return true;
}

bool TavexControl::ControlToData() {
  // Without its window there is no text to take: the value stays.
  if (!m_hWndControl) return true;
  m_lpTavexData->FromString(GetWindowTextA(m_hWndControl));
  return true;
}

bool TavexControl::CheckValue() {
  if (m_lpTavexData->Check()) return true;
  if (m_hWndControl) SetFocus(m_hWndControl);
  MessageBeep(MB_ICONINFORMATION);
  return false;
}

bool TavexControl::DrawItem() { return true; }

// --- Walks -------------------------------------------------------------------

namespace {

typedef bool (TavexControl::*TavexControlOperation)();

struct WALKDATA {
  TAVEXCONTROLCONTEXT* lpContext;
  TavexControlOperation fnOperation;
};

bool WalkStepCallback(TavexData* lpTavexData, void* lpWalk, void*) {
  WALKDATA* lpWalkData = static_cast<WALKDATA*>(lpWalk);
  TAVEXCONTROLCONTEXT* lpContext = lpWalkData->lpContext;
  bool bResult = true;
  // A child beyond the layout's rows (the 65th and later) has no row.
  if (lpContext->iIndex < lpContext->lpLayout->GetNbControls() &&
      lpContext->lpLayout->IsControlVisible(lpContext->iIndex)) {
    TavexControl* lpControl = NewTavexControl(lpTavexData, lpContext);
    // Without a wrapper the child is left as it is; the walk goes on.
    if (lpControl) {
      bResult = (lpControl->*(lpWalkData->fnOperation))();
      delete lpControl;
    }
  }
  ++lpContext->iIndex;
  return bResult;
}

bool WalkControls(TavexDialogState* lpState, TavexControlOperation fnOperation, WPARAM wParam = 0,
                  LPARAM lParam = 0, int* lpResult = nullptr) {
  TAVEXCONTROLCONTEXT context = lpState->m_Context;
  context.dwCommandId = LOWORD(wParam);
  context.lParam = lParam;
  context.iIndex = 0;
  WALKDATA walk = {&context, fnOperation};
  const bool bResult = lpState->m_lpDisplayed->IterateChildren(WalkStepCallback, &walk, nullptr);
  if (lpResult) *lpResult = context.iResult;
  return bResult;
}

bool RegisterControlCallback(TavexData* lpTavexData, void* lpLayout, void*) {
  static_cast<TavexDialogLayout*>(lpLayout)->AddControl(lpTavexData->GetType(),
                                                        lpTavexData->GetSubType());
  return true;
}

// The registration walk: every child of the displayed page gets its row.
void RegisterPage(TavexDialogState* lpState) {
  lpState->m_lpDisplayed->IterateChildren(RegisterControlCallback, lpState->Layout(), nullptr);
}

// The windows of the page registered: all control windows, then all labels
// and list-editor buttons (the tab order), then the values and conditions.
void MakePage(TavexDialogState* lpState) {
  WalkControls(lpState, &TavexControl::CreateControl);
  WalkControls(lpState, &TavexControl::CreateLabel);
  WalkControls(lpState, &TavexControl::DataToControl);
  WalkControls(lpState, &TavexControl::UpdateEnable);
  // Every window was made where the layout puts it for the wanted size it
  // has now: a relayout for that size has nothing to move.
  lpState->m_bPlaced = true;
  lpState->m_sizePlaced = lpState->Layout()->GetWantedWindowSize();
}

void BuildPage(TavexDialogState* lpState) {
  RegisterPage(lpState);
  MakePage(lpState);
}

// The OK button, created after the page's windows so that it comes last in
// the tab order.
void CreateOKButton(TavexDialogState* lpState) {
  const tagPOINT pos = lpState->Layout()->GetOKPos();
  const tagSIZE size = lpState->Layout()->GetOKSize();
  HWND hOK = CreateWindowExA(0, "BUTTON", GetLangString("OK").c_str(), kStyleOK, pos.x, pos.y,
                             size.cx, size.cy, lpState->m_Context.hWnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
                             lpState->m_Context.hInstance, nullptr);
  if (hOK) SendMessageA(hOK, WM_SETFONT, reinterpret_cast<WPARAM>(lpState->m_Context.hFont), TRUE);
}

// --- Navigation tree ---------------------------------------------------------

HTREEITEM FindTreeItem(HWND hTree, HTREEITEM hStart, TavexDataStorage* lpTavexDataStorage) {
  if (!hStart || hStart == TVI_ROOT)
    hStart = reinterpret_cast<HTREEITEM>(SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (HTREEITEM hItem = hStart; hItem;
       hItem = reinterpret_cast<HTREEITEM>(
           SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(hItem)))) {
    TVITEMA item;
    ZeroMemory(&item, sizeof item);
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    if (SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) &&
        reinterpret_cast<TavexDataStorage*>(item.lParam) == lpTavexDataStorage)
      return hItem;
    HTREEITEM hChild = reinterpret_cast<HTREEITEM>(
        SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(hItem)));
    if (hChild) {
      HTREEITEM hFound = FindTreeItem(hTree, hChild, lpTavexDataStorage);
      if (hFound) return hFound;
    }
    // The first call (from the top) searches every root; a subtree's search
    // goes on with the siblings of its first child.
  }
  return nullptr;
}

// The tree being filled, and the nodes inserted so far: a storage's parent
// node is found without searching the tree.
struct TREEBUILD {
  HWND hTree;
  std::unordered_map<TavexData*, HTREEITEM> mapNodes;
};

bool InsertTreeItemCallback(TavexData* lpTavexData, void* lpBuild, void*) {
  if (!IsNavigationStorage(lpTavexData)) return true;
  TREEBUILD* lpTreeBuild = static_cast<TREEBUILD*>(lpBuild);
  HWND hTree = lpTreeBuild->hTree;
  String sText = GetLangString(lpTavexData->GetName());
  if (sText.size() > static_cast<size_t>(kTreeTextMax)) sText.resize(kTreeTextMax);
  HTREEITEM hParent = TVI_ROOT;
  for (TavexDataStorage* lp = lpTavexData->GetParent(); lp; lp = lp->GetParent()) {
    auto it = lpTreeBuild->mapNodes.find(lp);
    HTREEITEM hFound =
        it != lpTreeBuild->mapNodes.end() ? it->second : FindTreeItem(hTree, nullptr, lp);
    if (hFound) {
      hParent = hFound;
      break;
    }
  }
  TVINSERTSTRUCTA insert;
  ZeroMemory(&insert, sizeof insert);
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = &sText[0];
  insert.item.lParam = reinterpret_cast<LPARAM>(lpTavexData);
  HTREEITEM hItem = reinterpret_cast<HTREEITEM>(
      SendMessageA(hTree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (hItem) lpTreeBuild->mapNodes[lpTavexData] = hItem;
  if (hParent != TVI_ROOT)
    SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hParent));
  return true;
}

void BuildStorageTree(S_TAVEXDIALOG* lpTavexDialog) {
  TavexDialogState* lpState = lpTavexDialog->lpState;
  const tagPOINT pos = lpState->Layout()->GetTreePos();
  const tagSIZE size = lpState->Layout()->GetTreeSize();
  HWND hTree = CreateWindowExA(WS_EX_CLIENTEDGE, "SysTreeView32", "", kStyleTree, pos.x, pos.y,
                               size.cx, size.cy, lpTavexDialog->hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(TAVEXID_TREE)),
                               lpTavexDialog->hInstance, nullptr);
  if (!hTree) return;
  EnableWindow(hTree, TRUE);
  SendMessageA(hTree, WM_SETFONT, reinterpret_cast<WPARAM>(lpState->m_Context.hFont), TRUE);
  TREEBUILD build;
  build.hTree = hTree;
  // The nodes go in with the tree's redraw suspended: it lays itself out
  // once, at the end.
  SendMessageA(hTree, WM_SETREDRAW, FALSE, 0);
  lpTavexDialog->lpTavexDataStorage->IterateStructure(InsertTreeItemCallback, &build, nullptr);
  SendMessageA(hTree, WM_SETREDRAW, TRUE, 0);
  LPARAM hRoot = SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, hRoot);
}

// --- Layout of the windows ---------------------------------------------------

void Relayout(TavexDialogState* lpState, bool bResizeWindow) {
  if (!lpState) {
    CONSOLETRACE_FAILED("lpState");
    return;
  }
  TavexDialogLayout* lpLayout = lpState->Layout();
  ++lpState->m_uRelayouts;
  tagSIZE wanted = Size(0, 0);
  if (lpState->m_Context.lpTavexDialogInfos->dwFlags & TAVEXDLG_RESIZE) {
    const tagSIZE current = lpLayout->GetWindowSize(false);
    lpLayout->SetWantedWindowSize(Size(0, 0));
    const tagSIZE minimum = lpLayout->GetWindowSize(false);
    wanted = Size(current.cx > minimum.cx ? current.cx : minimum.cx,
                  current.cy > minimum.cy ? current.cy : minimum.cy);
  }
  lpLayout->SetWantedWindowSize(wanted);
  HWND hWnd = lpState->m_Context.hWnd;
  if (bResizeWindow && !IsZoomed(hWnd)) {
    const tagSIZE size = lpLayout->GetWindowSize(true);
    // A window that has the size already is left alone: no WM_SIZE, no
    // second relayout.
    const SIZE current = GetWindowSize(hWnd);
    const bool bRefused =
        size.cx == lpState->m_sizeAsked.cx && size.cy == lpState->m_sizeAsked.cy &&
        current.cx == lpState->m_sizeGiven.cx && current.cy == lpState->m_sizeGiven.cy;
    if ((current.cx != size.cx || current.cy != size.cy) && !bRefused) {
      const unsigned uBefore = lpState->m_uRelayouts;
      SetWindowPos(hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
      lpState->m_sizeAsked = size;
      lpState->m_sizeGiven = GetWindowSize(hWnd);
      // The new size came back as WM_SIZE, which laid the windows out.
      if (lpState->m_uRelayouts != uBefore) return;
    }
  }
  const tagSIZE placed = lpLayout->GetWantedWindowSize();
  if (!lpState->m_bPlaced || placed.cx != lpState->m_sizePlaced.cx ||
      placed.cy != lpState->m_sizePlaced.cy)
    WalkControls(lpState, &TavexControl::MoveControls);
  lpState->m_bPlaced = true;
  lpState->m_sizePlaced = placed;
  const tagPOINT posOK = lpLayout->GetOKPos();
  const tagSIZE sizeOK = lpLayout->GetOKSize();
  tavexkinds::MoveTo(FindItem(hWnd, IDOK),
                     RECT{posOK.x, posOK.y, posOK.x + sizeOK.cx, posOK.y + sizeOK.cy}, TRUE);
  const tagPOINT posTree = lpLayout->GetTreePos();
  const tagSIZE sizeTree = lpLayout->GetTreeSize();
  tavexkinds::MoveTo(FindItem(hWnd, TAVEXID_TREE),
                     RECT{posTree.x, posTree.y, posTree.x + sizeTree.cx, posTree.y + sizeTree.cy},
                     TRUE);
  InvalidateRect(hWnd, nullptr, TRUE);
}

// Where the dialog's top left corner goes for the window rectangle given:
// near its parent, or centred on the screen when it has none or asks for
// TAVEXDLG_CENTER; on the screen either way.
POINT DialogPos(HWND hWndParent, DWORD dwFlags, const RECT& rect) {
  if (!hWndParent || (dwFlags & TAVEXDLG_CENTER)) return CenteredWindowPos(rect, nullptr);
  const RECT parent = GetWindowRect(hWndParent);
  const SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
  int x = parent.left + 30;
  int y = parent.top + 20;
  const int cxScreen = GetSystemMetrics(SM_CXSCREEN);
  const int cyScreen = GetSystemMetrics(SM_CYSCREEN);
  if (x + size.cx >= cxScreen) x = cxScreen - size.cx;
  if (y + size.cy >= cyScreen) y = cyScreen - size.cy;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return POINT{x, y};
}

// --- Pages -------------------------------------------------------------------

// The identifiers of a page's windows: controls, labels and tools.
bool IsPageId(int id) {
  return id >= TAVEXID_CONTROL && id < TAVEXID_TOOL + 1000 * TAVEXID_MAXTOOLS;
}

// The identifier a page's window has while its page is hidden: above 16
// bits, so that GetDlgItem and the walks never find it, and with a low
// word no window of the dialog has, so that a command it might send
// belongs to no control.
int HiddenId(int iSlot, int id) { return (iSlot << 16) | (id + 0x8000); }

// A page's windows shown or hidden in one batch, in their place and
// order. Nothing is painted: the page is painted once, when it is all there.
void ShowWindows(const std::vector<HWND>& vWindows, bool bShow) {
  const UINT uFlags = (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE |
                      SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING |
                      SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE;
  if (vWindows.empty()) return;
  HDWP hBatch = BeginDeferWindowPos(static_cast<int>(vWindows.size()));
  for (HWND hWnd : vWindows)
    if (hBatch) hBatch = DeferWindowPos(hBatch, hWnd, nullptr, 0, 0, 0, 0, uFlags);
  if (hBatch && EndDeferWindowPos(hBatch)) return;
  // Without a batch (no memory for it), one window at a time.
  for (HWND hWnd : vWindows) SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, uFlags);
}

// The displayed page leaves: its windows are hidden and given identifiers
// of their own, so that the next page's windows are the only ones with the
// page's identifiers. Its values were copied into the items before.
void HidePage(TavexDialogState* lpState) {
  TavexDialogState::KEPTPAGE& page = lpState->m_mapKeptPages[lpState->m_lpDisplayed];
  if (!page.iSlot) page.iSlot = ++lpState->m_iKeptSlots;
  page.bPlaced = lpState->m_bPlaced;
  page.sizePlaced = lpState->m_sizePlaced;
  lpState->m_bPlaced = false;
  page.vWindows.clear();
  auto& mapItems = lpState->m_mapItems;
  for (auto it = mapItems.begin(); it != mapItems.end();) {
    if (!IsPageId(it->first)) {
      ++it;
      continue;
    }
    HWND hChild = it->second;
    const bool bVisible = (GetWindowLongA(hChild, GWL_STYLE) & WS_VISIBLE) != 0;
    page.vWindows.push_back(TavexDialogState::KEPTWINDOW{hChild, it->first, bVisible});
    it = mapItems.erase(it);
  }
  // The focus leaves with its window, to the dialog, as a window hidden
  // alone would give it.
  HWND hFocus = GetFocus();
  std::vector<HWND> vShown;
  for (const TavexDialogState::KEPTWINDOW& kept : page.vWindows) {
    // A button the keyboard made the default one is an ordinary button
    // again, as a page made anew has it.
    // (Only a window with that style bit can be one: the others are not
    // asked.)
    if ((GetWindowLongA(kept.hWnd, GWL_STYLE) & BS_DEFPUSHBUTTON) &&
        (SendMessageA(kept.hWnd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
      SendMessageA(kept.hWnd, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
    if (kept.hWnd == hFocus) SetFocus(lpState->m_Context.hWnd);
    if (kept.bVisible) vShown.push_back(kept.hWnd);
  }
  ShowWindows(vShown, false);
  for (const TavexDialogState::KEPTWINDOW& kept : page.vWindows)
    SetWindowLongPtrA(kept.hWnd, GWLP_ID, HiddenId(page.iSlot, kept.iId));
}

// The displayed page, when it was shown before: its windows take their
// identifiers again, show the items' values and conditions as they are
// now, and appear. False when the page has no windows kept.
bool ShowKeptPage(TavexDialogState* lpState) {
  auto itPage = lpState->m_mapKeptPages.find(lpState->m_lpDisplayed);
  if (itPage == lpState->m_mapKeptPages.end()) return false;
  std::vector<TavexDialogState::KEPTWINDOW> vWindows;
  vWindows.swap(itPage->second.vWindows);
  // A window destroyed behind our back: the page is made anew.
  for (const TavexDialogState::KEPTWINDOW& kept : vWindows) {
    if (IsWindow(kept.hWnd)) continue;
    for (const TavexDialogState::KEPTWINDOW& other : vWindows)
      if (IsWindow(other.hWnd)) DestroyWindow(other.hWnd);
    return false;
  }
  for (const TavexDialogState::KEPTWINDOW& kept : vWindows) {
    SetWindowLongPtrA(kept.hWnd, GWLP_ID, kept.iId);
    lpState->m_mapItems[kept.iId] = kept.hWnd;
  }
  lpState->m_bPlaced = itPage->second.bPlaced;
  lpState->m_sizePlaced = itPage->second.sizePlaced;
  RegisterPage(lpState);
  WalkControls(lpState, &TavexControl::DataToControl);
  WalkControls(lpState, &TavexControl::UpdateEnable);
  std::vector<HWND> vShown;
  for (const TavexDialogState::KEPTWINDOW& kept : vWindows)
    if (kept.bVisible) vShown.push_back(kept.hWnd);
  ShowWindows(vShown, true);
  return true;
}

// After a page switch, the windows that every page has stand where a page
// made anew would have them: the tree first and the OK button last in the
// tab order, OK the default button.
void PlaceDialogWindows(TavexDialogState* lpState) {
  const UINT uFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW;
  HWND hWnd = lpState->m_Context.hWnd;
  if (HWND hTree = FindItem(hWnd, TAVEXID_TREE)) SetWindowPos(hTree, HWND_TOP, 0, 0, 0, 0, uFlags);
  HWND hOK = FindItem(hWnd, IDOK);
  if (!hOK) {
    CreateOKButton(lpState);
    return;
  }
  SetWindowPos(hOK, HWND_BOTTOM, 0, 0, 0, 0, uFlags);
  if ((GetWindowLongA(hOK, GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON)
    SendMessageA(hOK, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
}

// What a page switch changed is painted again: the page's area, and the
// frame and the tree too when the window took another size.
void RepaintAfterSwitch(HWND hWnd, SIZE sizeBefore) {
  const SIZE sizeAfter = GetWindowSize(hWnd);
  HWND hTree = FindItem(hWnd, TAVEXID_TREE);
  if (sizeAfter.cx != sizeBefore.cx || sizeAfter.cy != sizeBefore.cy || !hTree) {
    RedrawWindow(hWnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    return;
  }
  RECT client;
  GetClientRect(hWnd, &client);
  RECT tree = GetWindowRect(hTree);
  MapWindowPoints(HWND_DESKTOP, hWnd, reinterpret_cast<POINT*>(&tree), 2);
  HRGN hPage = CreateRectRgnIndirect(&client);
  HRGN hTreeRgn = CreateRectRgnIndirect(&tree);
  if (hPage && hTreeRgn && CombineRgn(hPage, hPage, hTreeRgn, RGN_DIFF) != ERROR)
    RedrawWindow(hWnd, nullptr, hPage, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  else
    RedrawWindow(hWnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  if (hPage) DeleteObject(hPage);
  if (hTreeRgn) DeleteObject(hTreeRgn);
}

bool SwitchPage(TavexDialogState* lpState, TavexDataStorage* lpTavexDataStorage) {
  if (!lpTavexDataStorage || lpTavexDataStorage == lpState->m_lpDisplayed) return true;
  WalkControls(lpState, &TavexControl::ControlToData);
  WalkControls(lpState, &TavexControl::UpdateEnable);
  if (!WalkControls(lpState, &TavexControl::CheckValue)) {
    CONSOLETRACE_FAILED("!(lpState->Iterate( TavexValidateValuesCallback))");
    return false;
  }
  // Nothing paints while one page goes and the next comes; what changed is
  // painted once at the end. Windows hidden and shown, moved and filled
  // while hidden, paint nothing on their own: only a page made anew needs
  // the dialog's redraw off (its new windows would paint as they fill).
  HWND hWnd = lpState->m_Context.hWnd;
  const SIZE sizeBefore = GetWindowSize(hWnd);
  HidePage(lpState);
  lpState->m_lpDisplayed = lpTavexDataStorage;
  lpState->Layout()->SetNbControls(0);
  lpState->m_Context.iIndex = 0;
  const bool bMade = !ShowKeptPage(lpState);
  if (bMade) {
    SendMessageA(hWnd, WM_SETREDRAW, FALSE, 0);
    BuildPage(lpState);
  }
  PlaceDialogWindows(lpState);
  Relayout(lpState, true);
  if (bMade) SendMessageA(hWnd, WM_SETREDRAW, TRUE, 0);
  RepaintAfterSwitch(hWnd, sizeBefore);
  return true;
}

void RequestEnd(HWND hWnd, WPARAM wCode) { SendMessageA(hWnd, WM_TAVEXENDDIALOG, wCode, 0); }

// --- Window procedure --------------------------------------------------------

LRESULT OnNotifyMessage(TavexDialogState* lpState, HWND hWnd, WPARAM wParam, LPARAM lParam) {
  if (lpState->InReentry()) return DefWindowProcA(hWnd, WM_NOTIFY, wParam, lParam);
  lpState->m_bInNotify = true;
  LRESULT lResult = 0;
  if (wParam == TAVEXID_TREE) {
    const NMHDR* lpHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (lpHeader && lpHeader->code == TVN_SELCHANGINGA) {
      const NMTREEVIEWA* lpTree = reinterpret_cast<const NMTREEVIEWA*>(lParam);
      TavexDataStorage* lpTarget = reinterpret_cast<TavexDataStorage*>(lpTree->itemNew.lParam);
      lResult = SwitchPage(lpState, lpTarget) ? FALSE : TRUE;
    } else if (lpHeader && lpHeader->code == static_cast<UINT>(NM_DBLCLK)) {
      lResult = TRUE;
    }
  } else {
    int iResult = 0;
    WalkControls(lpState, &TavexControl::ControlToData, wParam, lParam);
    WalkControls(lpState, &TavexControl::UpdateEnable, wParam, lParam);
    WalkControls(lpState, &TavexControl::OnNotify, wParam, lParam, &iResult);
    lResult = iResult;
  }
  lpState->m_bInNotify = false;
  return lResult;
}

LRESULT OnCommandMessage(TavexDialogState* lpState, HWND hWnd, WPARAM wParam, LPARAM lParam) {
  if (lpState->InReentry()) return DefWindowProcA(hWnd, WM_COMMAND, wParam, lParam);
  lpState->m_bInCommand = true;
  const WORD id = LOWORD(wParam);
  if (id == IDCANCEL) {
    RequestEnd(hWnd, 2);
  } else {
    WalkControls(lpState, &TavexControl::ControlToData, wParam, lParam);
    WalkControls(lpState, &TavexControl::UpdateEnable, wParam, lParam);
    WalkControls(lpState, &TavexControl::OnCommand, wParam, lParam);
    if (id == IDOK) {
      if (WalkControls(lpState, &TavexControl::CheckValue, wParam, lParam)) RequestEnd(hWnd, 1);
    } else {
      TAVEXDIALOGINFOS* lpInfos = lpState->m_Context.lpTavexDialogInfos;
      if (lpInfos->lpfnCommand)
        lpInfos->lpfnCommand(hWnd, WM_COMMAND, wParam, lParam, lpInfos->lpCommandData);
    }
  }
  lpState->m_bInCommand = false;
  return 0;
}

LRESULT CALLBACK TavexDialogWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  TavexDialogState* lpState =
      reinterpret_cast<TavexDialogState*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (!lpState) {
    // Not bound yet: only the map of the windows made meanwhile is kept.
    if (uMsg == WM_PARENTNOTIFY && t_lpStarting && t_lpStarting->m_Context.hWnd == hWnd)
      NoteItem(t_lpStarting, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
  TavexDialogLayout* lpLayout = lpState->Layout();
  switch (uMsg) {
    case WM_PARENTNOTIFY:
      NoteItem(lpState, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_ACTIVATE: {
      // As a dialog box does: the focus goes back to the child that had it
      // (the first control at first), not to the window itself.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND hFocus = GetFocus();
        if (hFocus && IsChild(hWnd, hFocus)) lpState->m_hWndFocus = hFocus;
        return 0;
      }
      HWND hFocus = lpState->m_hWndFocus;
      // A window of a page left since is hidden: it cannot have the focus.
      if (!hFocus || !IsWindow(hFocus) || !IsChild(hWnd, hFocus) ||
          !(GetWindowLongA(hFocus, GWL_STYLE) & WS_VISIBLE))
        hFocus = FindItem(hWnd, TAVEXID_CONTROL);
      if (hFocus && !HIWORD(wParam)) {
        SetFocus(hFocus);
        return 0;
      }
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_SIZE:
      lpLayout->SetWantedWindowSize(Size(LOWORD(lParam), HIWORD(lParam)));
      Relayout(lpState, false);
      return 1;
    case WM_SIZING: {
      RECT* lpRect = reinterpret_cast<RECT*>(lParam);
      const tagSIZE kept = lpLayout->GetWantedWindowSize();
      lpLayout->SetWantedWindowSize(Size(0, 0));
      const tagSIZE minimum = lpLayout->GetWindowSize(true);
      if (lpRect) {
        if (lpRect->right < lpRect->left + minimum.cx) lpRect->right = lpRect->left + minimum.cx;
        if (lpRect->bottom < lpRect->top + minimum.cy) lpRect->bottom = lpRect->top + minimum.cy;
      }
      lpLayout->SetWantedWindowSize(kept);
      return TRUE;
    }
    case WM_CLOSE:
      RequestEnd(hWnd, 2);
      return 0;
    case WM_DESTROY:
      // Destroyed by someone else (its owner went): the dialog is
      // cancelled, so that no loop waits for it any more. The loop sees it
      // at its next message, and messages posted to the window go with
      // it: the thread gets one of its own.
      if (lpState->m_iEndCode == -1) lpState->m_iEndCode = 2;
      PostThreadMessageA(GetWindowThreadProcessId(hWnd, nullptr), WM_NULL, 0, 0);
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case 0x0019:  // WM_CTLCOLOR
    case WM_CTLCOLORSTATIC:
      if (lpState->m_Context.lpTavexDialogInfos->dwFlags & TAVEXDLG_COLORS) {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        SetTextColor(hdc, lpState->m_crText);
        SetBkColor(hdc, lpState->m_crBackground);
        return reinterpret_cast<LRESULT>(lpState->m_hBrush);
      }
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_DRAWITEM:
      if (!lpState->InReentry()) {
        WalkControls(lpState, &TavexControl::ControlToData, wParam, lParam);
        WalkControls(lpState, &TavexControl::UpdateEnable, wParam, lParam);
      }
      WalkControls(lpState, &TavexControl::DrawItem, wParam, lParam);
      return 1;
    case WM_NOTIFY:
      return OnNotifyMessage(lpState, hWnd, wParam, lParam);
    case WM_COMMAND:
      return OnCommandMessage(lpState, hWnd, wParam, lParam);
    case WM_TAVEXENDDIALOG:
      // Only the first request counts; a code that is not positive would
      // leave the dialog running for good, so it is no request.
      if (lpState->m_iEndCode == -1 && static_cast<int>(wParam) > 0) {
        lpState->m_iEndCode = static_cast<int>(wParam);
        // The modal loop sees the end at its next message: there is one.
        PostMessageA(hWnd, WM_NULL, 0, 0);
      }
      return 0;
    default:
      return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
}

void FreeDialog(S_TAVEXDIALOG* lpTavexDialog) {
  if (lpTavexDialog->atom)
    UnregisterClassA(reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(lpTavexDialog->atom)),
                     lpTavexDialog->hInstance);
  delete lpTavexDialog->lpState;
  const bool bCom = lpTavexDialog->bComInitialized;
  delete lpTavexDialog;
  if (bCom) CoUninitialize();
}

}  // namespace

// --- Exported functions ------------------------------------------------------

S_TAVEXDIALOG* TavexStartDialog(TAVEXDIALOGINFOS* lpTavexDialogInfos, HWND hWndParent,
                                TavexDataStorage* lpTavexDataStorage) {
  if (!lpTavexDialogInfos) {
    CONSOLETRACE_FAILED("!(lpTavexDialogInfos)");
    return nullptr;
  }
  if (!(lpTavexDataStorage && lpTavexDataStorage->GetSubType() == TAVEXSUBTYPESTORAGE)) {
    CONSOLETRACE_FAILED(
        "!(lpTavexDataStorage && lpTavexDataStorage->GetSubType() == TAVEXSUBTYPESTORAGE)");
    return nullptr;
  }
  S_TAVEXDIALOG* lpTavexDialog = new (std::nothrow) S_TAVEXDIALOG;
  if (!lpTavexDialog) {
    CONSOLETRACE_FAILED("!(lpTavexDialog)");
    return nullptr;
  }
  ZeroMemory(lpTavexDialog, sizeof *lpTavexDialog);
  lpTavexDialog->hInstance = lpTavexDialogInfos->hInstance;
  lpTavexDialog->hMenu = lpTavexDialogInfos->hMenu;
  lpTavexDialog->lpTavexDataStorage = lpTavexDataStorage;
  lpTavexDialog->hWndParent = hWndParent;
  lpTavexDialog->dwFlags = lpTavexDialogInfos->dwFlags;

  TavexDialogLayoutLeftTree* lpLeftTree = nullptr;
  if (lpTavexDialogInfos->dwFlags & TAVEXDLG_TREE) {
    lpLeftTree = new (std::nothrow) TavexDialogLayoutLeftTree;
    if (!lpLeftTree) {
      delete lpTavexDialog;
      return nullptr;
    }
  }
  TavexDialogState* lpState =
      new (std::nothrow) TavexDialogState(lpTavexDialogInfos, lpTavexDataStorage, lpLeftTree);
  if (!lpState) {
    delete lpLeftTree;
    delete lpTavexDialog;
    return nullptr;
  }
  lpTavexDialog->lpState = lpState;
  const COLORREF crBackground = (lpTavexDialogInfos->dwFlags & TAVEXDLG_COLORS)
                                    ? lpTavexDialogInfos->crBackground
                                    : GetSysColor(COLOR_BTNFACE);
  lpState->m_crBackground = crBackground;
  lpState->m_hBrush = CreateSolidBrush(crBackground);

  InitCommonControls();
  lpTavexDialog->bComInitialized = SUCCEEDED(CoInitialize(nullptr));

  // The tick count and the count of started dialogs: two dialogs of the
  // process never ask for the same name.
  char szClassName[64];
  const unsigned long ulStarted =
      static_cast<unsigned long>(InterlockedIncrement(&g_lStartedDialogs));
  std::snprintf(szClassName, sizeof szClassName, "Tavex%08lX.%lu",
                static_cast<unsigned long>(GetTickCount()), ulStarted);
  WNDCLASSEXA wc;
  ZeroMemory(&wc, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.style = 0;
  wc.lpfnWndProc = TavexDialogWndProc;
  wc.hInstance = lpTavexDialogInfos->hInstance;
  wc.hIcon = lpTavexDialogInfos->hIcon;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = CreateSolidBrush(crBackground);
  wc.lpszClassName = szClassName;
  lpTavexDialog->atom = RegisterClassExA(&wc);
  if (!lpTavexDialog->atom && wc.hbrBackground) DeleteObject(wc.hbrBackground);

  const bool bTree = (lpTavexDialogInfos->dwFlags & TAVEXDLG_TREE) != 0;
  const bool bSeveral = bTree && HasSeveralStorages(lpTavexDataStorage);
  if (bTree) {
    if (!bSeveral) {
      lpTavexDialog->dwFlags &= ~static_cast<DWORD>(TAVEXDLG_MAXIMIZE | TAVEXDLG_RESIZE);
      lpTavexDialog->hMenu = nullptr;
    }
  } else if (lpTavexDataStorage->GetParent()) {
    lpTavexDialog->hMenu = nullptr;
  }
  WANTEDWINDOWSTYLE style;
  style.dwStyle = (lpTavexDialog->dwFlags & TAVEXDLG_RESIZE) ? kStyleResizable : kStyleFixed;
  style.bMenu = lpTavexDialog->hMenu != nullptr;
  lpState->Layout()->SetWantedWindowStyle(style);

  // The first page's rows are known before the window: it is made at the
  // size they take at the screen's DPI (its own, unless its monitor has
  // another), so that no resize follows once the page's windows are in it.
  if (bTree && !bSeveral) lpLeftTree->SetNoTree();
  RegisterPage(lpState);
  lpState->Layout()->SetDpi(WindowDpi(nullptr));
  // Its place is known too: it is made where it is shown.
  const tagSIZE sizeFirst = lpState->Layout()->GetWindowSize(true);
  const POINT posFirst =
      DialogPos(hWndParent, lpTavexDialog->dwFlags, RECT{0, 0, sizeFirst.cx, sizeFirst.cy});
  lpTavexDialog->hWnd = CreateWindowExA(
      WS_EX_DLGMODALFRAME, szClassName, GetLangString(lpTavexDataStorage->GetName()).c_str(),
      style.dwStyle, posFirst.x, posFirst.y, sizeFirst.cx, sizeFirst.cy, hWndParent,
      lpTavexDialog->hMenu, lpTavexDialogInfos->hInstance, nullptr);
  if (!lpTavexDialog->hWnd) {
    FreeDialog(lpTavexDialog);
    return nullptr;
  }
  HWND hWnd = lpTavexDialog->hWnd;

  // The figures and the font follow the window's DPI.
  const int iDpi = WindowDpi(hWnd);
  lpState->Layout()->SetDpi(iDpi);
  HFONT hFont = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  if (iDpi != kDefaultDpi) {
    LOGFONTA font;
    if (GetObjectA(hFont, sizeof font, &font) == sizeof font) {
      font.lfHeight = MulDiv(font.lfHeight, iDpi, kDefaultDpi);
      font.lfWidth = MulDiv(font.lfWidth, iDpi, kDefaultDpi);
      lpState->m_hOwnedFont = CreateFontIndirectA(&font);
      if (lpState->m_hOwnedFont) hFont = lpState->m_hOwnedFont;
    }
  }

  lpTavexDialog->lpBackupData = TavexAllocBackupData();
  if (lpTavexDialog->lpBackupData) TavexBackup(lpTavexDataStorage, lpTavexDialog->lpBackupData);
  lpState->m_Context.hInstance = lpTavexDialogInfos->hInstance;
  lpState->m_Context.hWnd = hWnd;
  lpState->m_Context.hFont = hFont;

  // The map of the windows is kept while the first page is made.
  lpState->m_bItemsKnown = true;
  t_lpStarting = lpState;
  MakePage(lpState);
  if (bSeveral) BuildStorageTree(lpTavexDialog);
  SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(lpState));
  t_lpStarting = nullptr;
  CreateOKButton(lpState);
  Relayout(lpState, true);

  if (hWndParent) EnableWindow(hWndParent, FALSE);
  // A window that took another size (its monitor has another DPI) is
  // placed again for the size it has.
  const SIZE sizeMade = GetWindowSize(hWnd);
  if (sizeMade.cx != sizeFirst.cx || sizeMade.cy != sizeFirst.cy) {
    const POINT pos = DialogPos(hWndParent, lpTavexDialog->dwFlags, GetWindowRect(hWnd));
    SetWindowPos(hWnd, nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const DWORD dwMaximized = TAVEXDLG_RESIZE | TAVEXDLG_MAXIMIZE;
  ShowWindow(hWnd, (lpTavexDialog->dwFlags & dwMaximized) == dwMaximized ? SW_SHOWMAXIMIZED
                                                                         : SW_SHOWNORMAL);
  SetForegroundWindow(hWnd);
  SetFocus(GetDlgItem(hWnd, TAVEXID_CONTROL));
  return lpTavexDialog;
}

HWND TavexGetHandle(S_TAVEXDIALOG* lpTavexDialog) {
  if (!lpTavexDialog) {
    CONSOLETRACE_FAILED("!(lpTavexDialog)");
    return nullptr;
  }
  return lpTavexDialog->hWnd;
}

bool TavexIsRunning(S_TAVEXDIALOG* lpTavexDialog) {
  if (!lpTavexDialog) {
    CONSOLETRACE_FAILED("!(lpTavexDialog)");
    return false;
  }
  if (!lpTavexDialog->lpState) {
    CONSOLETRACE_FAILED("!(lpTavexDialog->lpState)");
    return false;
  }
  return lpTavexDialog->lpState->m_iEndCode <= 0;
}

bool TavexDoModal(S_TAVEXDIALOG* lpTavexDialog) {
  MSG msg;
  for (;;) {
    const BOOL bGot = GetMessageA(&msg, nullptr, 0, 0);
    if (bGot == 0) {
      // The quit request belongs to the loop outside this one.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (bGot == -1 || !TavexIsRunning(lpTavexDialog)) break;
    if (!IsDialogMessageA(lpTavexDialog->hWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

bool TavexProcessMessages(S_TAVEXDIALOG* lpTavexDialog) {
  MSG msg;
  HWND hWnd = lpTavexDialog ? lpTavexDialog->hWnd : nullptr;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!hWnd || !IsDialogMessageA(hWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

bool TavexUpdateData(S_TAVEXDIALOG* lpTavexDialog) {
  if (!lpTavexDialog) {
    CONSOLETRACE_FAILED("!(lpTavexDialog)");
    return false;
  }
  TavexDialogState* lpState = lpTavexDialog->lpState;
  if (!lpState) {
    CONSOLETRACE_FAILED("!(lpTavexDialog->lpState)");
    return false;
  }
  // Each text set sends a notification back: it must not copy the controls
  // not yet updated into the items the caller has just changed.
  const bool bWasInCommand = lpState->m_bInCommand;
  lpState->m_bInCommand = true;
  WalkControls(lpState, &TavexControl::DataToControl);
  lpState->m_bInCommand = bWasInCommand;
  return true;
}

bool TavexStopDialog(S_TAVEXDIALOG* lpTavexDialog) {
  if (!lpTavexDialog || !lpTavexDialog->lpState) return false;
  TavexDialogState* lpState = lpTavexDialog->lpState;
  HWND hWnd = lpTavexDialog->hWnd;
  if (lpTavexDialog->hWndParent) {
    EnableWindow(lpTavexDialog->hWndParent, TRUE);
    SetWindowPos(lpTavexDialog->hWndParent, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  {
    CStepTimer timer(kStepCopy);
    if (lpState->m_iEndCode == 1) WalkControls(lpState, &TavexControl::ControlToData);
  }
  {
    CStepTimer timer(kStepClose);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
    // Every page kept is destroyed with it: gone from the screen first, so
    // the user waits for none of it and no child repaints on its way out.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DestroyWindow(hWnd);
  }
  if (lpTavexDialog->lpBackupData) {
    if (lpState->m_iEndCode != 1) {
      CStepTimer timer(kStepRestore);
      TavexRestore(lpTavexDialog->lpTavexDataStorage, lpTavexDialog->lpBackupData);
    }
    CStepTimer timer(kStepFreeBackup);
    TavexFreeBackupData(lpTavexDialog->lpBackupData);
    lpTavexDialog->lpBackupData = nullptr;
  }
  const bool bResult = lpState->m_iEndCode == 1;
  FreeDialog(lpTavexDialog);
  return bResult;
}

bool TavexDialog2(TAVEXDIALOGINFOS* lpTavexDialogInfos, HWND hWndParent,
                  TavexDataStorage* lpTavexDataStorage) {
  S_TAVEXDIALOG* lpTavexDialog =
      TavexStartDialog(lpTavexDialogInfos, hWndParent, lpTavexDataStorage);
  if (!lpTavexDialog) return false;
  TavexDoModal(lpTavexDialog);
  return TavexStopDialog(lpTavexDialog);
}

bool TavexDialog(HINSTANCE hInstance, HWND hWndParent, TavexDataStorage* lpTavexDataStorage) {
  TAVEXDIALOGINFOS infos;
  ZeroMemory(&infos, sizeof infos);
  infos.hInstance = hInstance;
  infos.crBackground = 0xDCDCDC;
  infos.crText = 0;
  infos.hIcon = nullptr;
  infos.dwFlags = TAVEXDLG_TREE;
  infos.hMenu = nullptr;
  infos.lpfnCommand = nullptr;
  infos.lpCommandData = nullptr;
  return TavexDialog2(&infos, hWndParent, lpTavexDataStorage);
}
