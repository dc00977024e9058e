// The file manager's first-level menu entry: an IExplorerCommand titled
// with the product's name whose sub-commands are the rows of the classic
// menu (one object per row, handed out by an enumerator), shown or hidden
// for the selection as the classic menu shows them, with the same texts,
// help texts and icons, and running the same commands. The thumbnail has
// no place there.
#pragma once

#ifdef _WIN32

#include <windows.h>

// Creates the entry's object and asks it for riid.
HRESULT LumivoCreateExplorerCommand(REFIID riid, void** ppv);

#endif  // _WIN32
