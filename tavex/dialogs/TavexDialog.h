// Generated dialogs: any storage of a settings tree shown as a working
// window with no dialog template. One control per child item with its
// label, an OK button and, for trees of several storages, a navigation
// tree whose selection picks the page.
//
// Modal use: TavexDialog or TavexDialog2. Modeless use (a window driven by
// the caller's own loop): TavexStartDialog, then TavexProcessMessages,
// TavexIsRunning and TavexUpdateData as needed, then TavexStopDialog once.
// Every call comes from the thread that started the dialog.
#pragma once

#include "Platform.h"
#include "TavexData.h"
#include "TavexDataStorage.h"
#include "TavexDialogLayout.h"
#include "TavexExport.h"

// Option bits of TAVEXDIALOGINFOS::dwFlags.
enum {
  TAVEXDLG_TREE = 0x01,    // left-tree layout; a navigation tree when the tree has several storages
  TAVEXDLG_RESIZE = 0x02,  // sizing frame, minimise and maximise boxes
  TAVEXDLG_MAXIMIZE = 0x04,  // first shown maximised (with TAVEXDLG_RESIZE only)
  TAVEXDLG_NOOK = 0x10,      // no OK button
  TAVEXDLG_CENTER = 0x20,    // centred on the screen even with a parent
  TAVEXDLG_COLORS = 0x40,    // crBackground and crText instead of the system colours
};

// Sent to a dialog window to ask for its end: wParam 1 (OK) or 2 (cancel).
// Only the first request counts.
#define WM_TAVEXENDDIALOG 2011

// Window identifiers inside a dialog.
enum {
  TAVEXID_TREE = 3001,
  TAVEXID_CONTROL = 4000,  // + index of the child on the page
  TAVEXID_LABEL = 5000,    // + index
  TAVEXID_TOOL = 6000,     // + index + 1000 * tool (tool 0 to 7)
  TAVEXID_MAXTOOLS = 8,
};

typedef void (*LPFNTAVEXCOMMAND)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 void* lpCommandData);

// The description of a dialog, filled and owned by the caller; it must stay
// valid until TavexStopDialog returns (nested dialogs get the same record).
struct TAVEXDIALOGINFOS {
  HINSTANCE hInstance;
  COLORREF crBackground;
  COLORREF crText;
  HICON hIcon;
  DWORD dwFlags;
  HMENU hMenu;
  LPFNTAVEXCOMMAND lpfnCommand;
  void* lpCommandData;
};

// What every control walk works on and every control wrapper points to.
struct TAVEXCONTROLCONTEXT {
  HINSTANCE hInstance;
  HWND hWnd;  // the dialog window
  HFONT hFont;
  TavexDialogLayout* lpLayout;
  TAVEXDIALOGINFOS* lpTavexDialogInfos;
  DWORD dwCommandId;  // low word of the message's wParam
  LPARAM lParam;
  int iResult;  // written by wrappers, answered to WM_NOTIFY
  int iIndex;   // position of the current child on the page
};

// The base of the per-item control wrappers. A wrapper is made for one item
// and one operation and deleted right after it; what lasts is in the
// windows, found again by their identifiers. Each operation returns false
// to stop the walk that called it.
class TAVEX_API TavexControl {
 public:
  TavexControl(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  virtual ~TavexControl();

  virtual bool DestroyControls();
  virtual bool CreateControl();
  virtual bool CreateLabel();
  virtual bool MoveControls();
  virtual bool DataToControl();
  virtual bool OnCommand();
  virtual bool OnNotify();
  virtual bool UpdateEnable();
  virtual bool ControlToData();
  virtual bool CheckValue();
  virtual bool DrawItem();

  // Identifier of tool t (0 to 7) of the child at the context's index.
  int ToolId(int iTool) const;
  // The tool window t of this child, or null.
  HWND GetTool(int iTool) const;
  // True when the context's command id is tool t of this child.
  bool IsToolCommand(int iTool) const;

 protected:
  TavexData* m_lpTavexData;
  HWND m_hWndControl;
  HWND m_hWndLabel;
  const char* m_lpszClassName;
  TAVEXCONTROLCONTEXT* m_lpContext;
  DWORD m_dwStyle;
  DWORD m_dwExStyle;
};

// The wrapper of the kind that fits the item (by sub type, then by type);
// null when it cannot be allocated.
TAVEX_API TavexControl* NewTavexControl(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);

struct S_TAVEXDIALOG;

TAVEX_API S_TAVEXDIALOG* TavexStartDialog(TAVEXDIALOGINFOS* lpTavexDialogInfos, HWND hWndParent,
                                          TavexDataStorage* lpTavexDataStorage);
TAVEX_API bool TavexDoModal(S_TAVEXDIALOG* lpTavexDialog);
TAVEX_API bool TavexProcessMessages(S_TAVEXDIALOG* lpTavexDialog);
TAVEX_API HWND TavexGetHandle(S_TAVEXDIALOG* lpTavexDialog);
TAVEX_API bool TavexIsRunning(S_TAVEXDIALOG* lpTavexDialog);
TAVEX_API bool TavexUpdateData(S_TAVEXDIALOG* lpTavexDialog);
TAVEX_API bool TavexStopDialog(S_TAVEXDIALOG* lpTavexDialog);
TAVEX_API bool TavexDialog2(TAVEXDIALOGINFOS* lpTavexDialogInfos, HWND hWndParent,
                            TavexDataStorage* lpTavexDataStorage);
TAVEX_API bool TavexDialog(HINSTANCE hInstance, HWND hWndParent,
                           TavexDataStorage* lpTavexDataStorage);
