// The about box: a dialog built in memory (no resource, so the code works
// from whichever module it is linked into), laid out in WM_INITDIALOG from
// the sizes of its texts, and run by the system's modal loop, which needs
// no message loop of the caller's.
#include <vector>

#include "DialogTemplate.h"
#include "Infopane.h"
#include "WindowHelpers.h"

using infopane::DialogTemplate;
using infopane::kClassButton;
using infopane::kClassStatic;
using infopane::Place;
using infopane::TextSize;

namespace {

const WORD kIdIcon = 100;
const WORD kIdTitle = 101;
const WORD kIdText = 102;
const int kIconSize = 32;

// Everything the box owns while it shows, released after it closed.
struct InfopaneState {
  const INFOPANEINFO* pInfo = nullptr;
  HICON hIcon = nullptr;
  HFONT hTitleFont = nullptr;
  ~InfopaneState() {
    if (hTitleFont) DeleteObject(hTitleFont);
    if (hIcon) DestroyIcon(hIcon);
  }
};

HFONT CreateBoldFont(HFONT hFont) {
  LOGFONTA font;
  if (!GetObjectA(hFont ? static_cast<HGDIOBJ>(hFont) : GetStockObject(DEFAULT_GUI_FONT),
                  sizeof font, &font))
    return nullptr;
  font.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&font);
}

void Layout(HWND hDialog, InfopaneState& state) {
  const INFOPANEINFO& info = *state.pInfo;
  const char* lpszTitle = info.pszTitle ? info.pszTitle : "";
  const char* lpszText = info.pszText ? info.pszText : "";
  SetWindowTextA(hDialog, lpszTitle);
  SetDlgItemTextA(hDialog, kIdTitle, lpszTitle);
  SetDlgItemTextA(hDialog, kIdText, lpszText);

  HFONT hFont = reinterpret_cast<HFONT>(SendMessageA(hDialog, WM_GETFONT, 0, 0));
  state.hTitleFont = CreateBoldFont(hFont);
  if (state.hTitleFont)
    SendDlgItemMessageA(hDialog, kIdTitle, WM_SETFONT, reinterpret_cast<WPARAM>(state.hTitleFont),
                        FALSE);
  if (state.hIcon)
    SendDlgItemMessageA(hDialog, kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(state.hIcon), 0);

  // Dialog units to pixels: margins, the gap between lines, the button.
  RECT units = {7, 4, 50, 14};
  MapDialogRect(hDialog, &units);
  const int margin = units.left;
  const int gap = units.top;
  const int buttonWidth = units.right;
  const int buttonHeight = units.bottom;

  HDC hDC = GetDC(hDialog);
  SIZE title = TextSize(hDC, state.hTitleFont ? state.hTitleFont : hFont, lpszTitle);
  SIZE text = TextSize(hDC, hFont, lpszText);
  if (hDC) ReleaseDC(hDialog, hDC);
  // A few pixels more: the static controls wrap at word breaks.
  title.cx += 4;
  text.cx += 4;

  const int left = state.hIcon ? margin + kIconSize + margin : margin;
  int contentWidth = title.cx > text.cx ? title.cx : text.cx;
  int contentHeight = title.cy + (text.cy ? gap + text.cy : 0);
  if (state.hIcon && contentHeight < kIconSize) contentHeight = kIconSize;
  int clientWidth = left + contentWidth + margin;
  const int minimumWidth = margin + 3 * buttonWidth + margin;
  if (clientWidth < minimumWidth) {
    contentWidth += minimumWidth - clientWidth;
    clientWidth = minimumWidth;
  }
  const int buttonTop = margin + contentHeight + margin;
  const int clientHeight = buttonTop + buttonHeight + margin;

  Place(hDialog, kIdIcon, margin, margin, kIconSize, kIconSize);
  Place(hDialog, kIdTitle, left, margin, contentWidth, title.cy);
  Place(hDialog, kIdText, left, margin + title.cy + gap, contentWidth, text.cy);
  Place(hDialog, IDOK, clientWidth - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight);

  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(hDialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(hDialog, GWL_EXSTYLE)));
  SetWindowPos(hDialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(hDialog, info.hwndOwner && IsWindow(info.hwndOwner) ? info.hwndOwner : nullptr);
}

INT_PTR CALLBACK InfopaneProc(HWND hDialog, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  switch (uMessage) {
    case WM_INITDIALOG:
      Layout(hDialog, *reinterpret_cast<InfopaneState*>(lParam));
      return TRUE;  // the focus goes to the OK button
    case WM_COMMAND:
      // OK, Escape and the close box all simply close the box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDialog, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int infopaneShowInfopane(const INFOPANEINFO* pInfo) {
  if (!pInfo || pInfo->cbSize != sizeof(INFOPANEINFO)) return 0;

  InfopaneState state;
  state.pInfo = pInfo;
  if (pInfo->hInstance && pInfo->iIcon != 0)
    state.hIcon = static_cast<HICON>(LoadImageA(pInfo->hInstance, MAKEINTRESOURCEA(pInfo->iIcon),
                                                IMAGE_ICON, kIconSize, kIconSize, LR_DEFAULTCOLOR));

  const WORD wCount = state.hIcon ? 4 : 3;
  DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, wCount);
  if (state.hIcon) dialog.Control(SS_ICON, kIdIcon, kClassStatic, L"");
  dialog.Control(SS_LEFT | SS_NOPREFIX, kIdTitle, kClassStatic, L"");
  dialog.Control(SS_LEFT | SS_NOPREFIX, kIdText, kClassStatic, L"");
  dialog.Control(BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, kClassButton, L"OK");

  // The dialog belongs to the module this code is linked into: a DLL's,
  // not the program's.
  HMODULE hModule = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&infopaneShowInfopane), &hModule))
    hModule = nullptr;

  HWND hOwner = pInfo->hwndOwner && IsWindow(pInfo->hwndOwner) ? pInfo->hwndOwner : nullptr;
  const INT_PTR result = DialogBoxIndirectParamA(hModule, dialog.get(), hOwner, InfopaneProc,
                                                 reinterpret_cast<LPARAM>(&state));
  return result == IDOK ? IDOK : 0;
}
