// TEMP STUB
#include "MenuHelpers.h"
MENUWINDOWUSERDATA* MenuWindowUserDataCreate(HINSTANCE, HWND, SHOWMENU2ITEM*, int) { return nullptr; }
void MenuWindowUserDataDestroy(MENUWINDOWUSERDATA*) {}
HMENU CreateSubMenu(HINSTANCE, HWND, SHOWMENU2ITEM* p, int, UINT id) { HMENU h = CreatePopupMenu(); AppendMenuA(h, MF_STRING, id, p->sText); return h; }
int OnMenu2MeasureItem(MENUWINDOWUSERDATA*, MEASUREITEMSTRUCT*) { return 0; }
int OnMenu2DrawItem(MENUWINDOWUSERDATA*, DRAWITEMSTRUCT*) { return 0; }
