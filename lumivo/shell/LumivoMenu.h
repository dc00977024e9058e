// The context-menu handler: one object per right-click. The file manager
// hands it the selection (Initialize), lets it add the "Vantoro" sub-menu
// (QueryContextMenu), asks for help texts and verbs (GetCommandString),
// forwards the owner-draw messages (HandleMenuMsg, HandleMenuMsg2) and
// finally runs the chosen row (InvokeCommand).
//
// The sub-menu is headed by a thumbnail of the picture when one image is
// selected and ImageInMenu is on (drawn by the object when menus are
// owner-drawn, shown as a bitmap item otherwise), else by the product
// title; its rows come from the menu table below, filtered by the type of
// the selection.
#pragma once

#ifdef _WIN32

#include <shlobj.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CxImage.h"
#include "MenuHelpers.h"
#include "UtilkitString.h"

// One row of the menu: shown when iSelectionType is 0 or the selection's
// type (LUMIVOMENU_PICTURESORFOLDERS: every path a picture or a folder);
// a row without text is a separator.
// The rows that convert the pictures of a selection of pictures, of
// folders (every picture inside them), or of both.
const int LUMIVOMENU_PICTURESORFOLDERS = 6;
// The row shown when the last rename and replace can be undone.
const int LUMIVOMENU_UNDOJOURNAL = 7;

struct MENUENTRY {
  int iSelectionType;
  int iCommand;
  const char* szId;
  int iBitmap;
  const char* szText;
  const char* szHelp;
};

// The fourteen rows, in menu order.
extern const MENUENTRY LumivoMenuEntries[];
const int kLumivoMenuEntryCount = 14;
// Command ids used from the first one: the helpers' two, the sub-menu
// item, then one per row.
const int kLumivoMenuIdCount = 17;

// The folder the command prompt opens in for a selected path: a folder
// itself, else the file's folder with its trailing backslash.
String CommandPromptFolder(const String& sPath);

// What both menus share, the classic one and the first-level one of the
// file manager, so that their rows and commands are the same: the types
// of a selection, the rows they show, each row's text, help and icon, and
// the one dispatch of a row's command.

// The types a selection's rows are shown for, from one look at each path
// (a folder's own attributes, never its contents).
struct SELECTIONTYPES {
  int iType = 0;                    // GetSelectionType's (LUMIVOTYPE_NONE)
  bool bPicturesOrFolders = false;  // every path a picture or a folder
  bool bFolder = false;             // a folder among them
  bool bJournal = false;            // the last rename and replace can be undone
  String sUndoHelp;                 // the undo row's help, with its date and count
};
SELECTIONTYPES LumivoSelectionTypes(const std::vector<String>& vPaths);
bool LumivoRowShown(int iRow, const SELECTIONTYPES& types);
// A row's text in the menu's language (the row must have one).
String LumivoRowText(int iRow);
// A row's help text in the menu's language for the selection: with a
// folder in it the conversions speak of the folder's pictures; the undo
// row gives the date and count of what it undoes. Empty for a separator.
String LumivoRowHelp(int iRow, const SELECTIONTYPES& types);
// A row's icon as the file manager names one, "module path,-resource id"
// (UTF-8), or "" for a row without one.
String LumivoRowIcon(int iRow);
// A selected name in UTF-16 as the menus keep it, in UTF-8: false for a
// name that is no UTF-16 (a lone surrogate), which is then added to
// lpBadNames (when given) with U+FFFD in place of what cannot be shown,
// and told in the trace and the log.
bool LumivoSelectedPath(const std::wstring& sWide, String& sPath, std::vector<String>* lpBadNames);
// Runs a row's command on the selection, hOwner the owner of what it
// opens; the bad names are reported first. E_INVALIDARG for a row
// without a command.
HRESULT LumivoRunRow(int iRow, HWND hOwner, const std::vector<String>& vPaths,
                     const std::vector<String>& vBadNames);

class CLumivoMenu : public IContextMenu3 {
 public:
  CLumivoMenu();
  virtual ~CLumivoMenu();
  CLumivoMenu(const CLumivoMenu&) = delete;
  CLumivoMenu& operator=(const CLumivoMenu&) = delete;

  // IUnknown (both views)
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IContextMenu
  STDMETHODIMP QueryContextMenu(HMENU hMenu, UINT uIndex, UINT uIdCmdFirst, UINT uIdCmdLast,
                                UINT uFlags) override;
  STDMETHODIMP InvokeCommand(LPCMINVOKECOMMANDINFO lpInfo) override;
  STDMETHODIMP GetCommandString(UINT_PTR uIdCmd, UINT uType, UINT* pReserved, LPSTR lpszName,
                                UINT uMax) override;
  // IContextMenu2, IContextMenu3
  STDMETHODIMP HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  STDMETHODIMP HandleMenuMsg2(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override;
  // The object's own: the owner-draw messages, then the thumbnail item.
  virtual HRESULT OnMenuMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* plResult);
  virtual HRESULT OnMeasureItem(MEASUREITEMSTRUCT* lpMeasure, LRESULT* plResult);
  virtual HRESULT OnDrawItem(DRAWITEMSTRUCT* lpDraw, LRESULT* plResult);

  // IShellExtInit, through the second view.
  HRESULT Initialize(LPCITEMIDLIST pidlFolder, IDataObject* lpDataObject, HKEY hKeyProgId);

  // The description line under the thumbnail: "WxHxBPP (size unit)".
  String GetInfoText() const;

  // What the object holds (for its tests).
  const std::vector<String>& Paths() const { return m_vPaths; }
  // The selected names that are no UTF-16 (a lone surrogate), each with
  // U+FFFD in place of what cannot be shown: no path can hold them.
  const std::vector<String>& BadNames() const { return m_vBadNames; }
  UINT TopItemId() const { return m_uTopItemId; }
  const BITMAP& ThumbnailInfo() const { return m_bmThumbnail; }
  bool HasThumbnail() const { return m_lpThumbnail && m_lpThumbnail->IsValid(); }

 private:
  // The IShellExtInit view: its own table, forwarding to the object.
  class ShellExtInitView : public IShellExtInit {
   public:
    explicit ShellExtInitView(CLumivoMenu* lpOwner) : m_lpOwner(lpOwner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Initialize(LPCITEMIDLIST pidlFolder, IDataObject* lpDataObject,
                            HKEY hKeyProgId) override;

   private:
    CLumivoMenu* m_lpOwner;
  };

  // The menu helpers' data of the module with this menu's first id, in
  // `data`; null before the module has started.
  MENUWINDOWUSERDATA* HelpersData(MENUWINDOWUSERDATA& data) const;
  void ClearSelection();
  void ReadSingleImage(const String& sPath);

  ShellExtInitView m_ShellExtInit;
  LONG m_lRef = 0;
  std::vector<String> m_vPaths;
  std::vector<String> m_vBadNames;
  UINT m_uFirstId = 0;
  // The menu was built for a selection holding a folder: the image rows'
  // help texts speak of the folder's pictures.
  SELECTIONTYPES m_Types;
  // The undo row's help text for the journal the menu was built with.
  UINT m_uTopItemId = static_cast<UINT>(-1);
  unsigned long long m_nFileSize = 0;
  std::unique_ptr<CxImage> m_lpThumbnail;
  BITMAP m_bmSource;
  BITMAP m_bmThumbnail;
  HBITMAP m_hThumbnailBitmap = nullptr;
};

#endif  // _WIN32
