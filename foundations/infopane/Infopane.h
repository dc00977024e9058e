// The about box: a small modal window with the program's icon, its title,
// a line of text and an OK button.
//
//   infopaneShowInfopane(&info)   shows the box owned by info.hwndOwner
//                                 (centred on it, or on the screen when
//                                 null) and returns once the user closed
//                                 it: IDOK, or 0 when it could not be
//                                 shown (null or wrong-sized record)
#pragma once

#ifdef _WIN32

#include <windows.h>

struct INFOPANEINFO {
  DWORD cbSize;          // sizeof(INFOPANEINFO)
  HWND hwndOwner;        // may be null
  const char* pszTitle;  // window title and first line; null: ""
  const char* pszText;   // further lines, may be null
  HINSTANCE hInstance;   // where hIcon's resource lives; null: no icon
  int iIcon;             // icon resource id in hInstance, 0 for none
};

int infopaneShowInfopane(const INFOPANEINFO* pInfo);

#endif  // _WIN32
