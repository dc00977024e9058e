// Owner-drawn menu helpers (Windows only): the title item at the head of a
// pop-up menu, measured and drawn by these helpers when the menu is
// owner-drawn, shown as a bitmap item otherwise.
//
//   SHOWMENU2ITEM               one title record: three 32-bit fields and
//                               the text shown
//   MenuWindowUserDataCreate    the data the helpers need to measure and
//                               draw the titles of a set of records; the
//                               caller keeps it for as long as menus built
//                               from those records may be shown
//   MenuWindowUserDataDestroy   frees it and everything it holds
//   CreateSubMenu               a new pop-up menu whose position 0 is the
//                               title item of the first record; the ids
//                               firstId + 0 and + 1 are the helpers'
//   OnMenu2MeasureItem,         answer WM_MEASUREITEM / WM_DRAWITEM for a
//   OnMenu2DrawItem             title item: nonzero when the item was one
//                               of theirs and was handled
//
// The title item has the id firstId + 0 and points at its record through
// its item data. It is MFT_OWNERDRAW when UseOwnerDrawItems() says so;
// otherwise, when the data created last (and not destroyed yet) was made
// from the same records, an MFT_BITMAP item showing that data's title
// bitmap (the menu never owns it, so menus cost no GDI object), and a text
// item made bold with MFS_DEFAULT when there is no such data. The id
// firstId + 1 is reserved and holds no item: the caller's items go in from
// position 1 on.
//
// The measure and draw answers take ODT_MENU items whose id is
// dwCommandBase + 0 or + 1 and whose item data is one of the data's
// records; anything else is left untouched and gets 0.
#pragma once

#ifdef _WIN32

#include "Platform.h"
#include "UtilkitString.h"

// iKind 2: the title banner of a sub-menu (the only kind there is);
// iIcon: an icon resource of the instance drawn before the text, 0 for
// none; iFlags: 0.
struct SHOWMENU2ITEM {
  int iKind;
  int iIcon;
  int iFlags;
  String sText;
};

// All 32-bit fields first: the sixth is the command base, the first
// command id of the menu being shown, which the caller sets before the
// menu shows (the helpers' items are base + 0 and base + 1).
// dwTitleWidth, dwTitleHeight: the banner size of record 0; dwFlags: bit 0
// set when record 0's icon was found in hInstance. pItems is not owned
// (it must outlive the data); hTitleBitmap and hTitleFont are.
struct MENUWINDOWUSERDATA {
  DWORD dwSize;
  DWORD dwCount;
  DWORD dwTitleWidth;
  DWORD dwTitleHeight;
  DWORD dwFlags;
  DWORD dwCommandBase;
  HINSTANCE hInstance;
  HWND hWnd;
  SHOWMENU2ITEM* pItems;
  HBITMAP hTitleBitmap;
  HFONT hTitleFont;
};

MENUWINDOWUSERDATA* MenuWindowUserDataCreate(HINSTANCE hInstance, HWND hWnd, SHOWMENU2ITEM* pItems,
                                             int iCount);
void MenuWindowUserDataDestroy(MENUWINDOWUSERDATA* pData);
HMENU CreateSubMenu(HINSTANCE hInstance, HWND hWnd, SHOWMENU2ITEM* pItems, int iCount,
                    UINT uFirstId);
// Gives the bitmap item at that position its whole bitmap handle: setting
// an MFT_BITMAP item through MIIM_TYPE keeps only the handle's low word.
void SetMenuItemBitmapHandle(HMENU hMenu, UINT uPosition, HBITMAP hBitmap);
int OnMenu2MeasureItem(MENUWINDOWUSERDATA* pData, MEASUREITEMSTRUCT* lpMeasure);
int OnMenu2DrawItem(MENUWINDOWUSERDATA* pData, DRAWITEMSTRUCT* lpDraw);

#endif  // _WIN32
