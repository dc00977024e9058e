// The question whether a file that exists may be replaced: a box like the
// system's message boxes (title, exclamation icon, the text in the control
// the system's boxes give it), with four answers, which a message box
// cannot offer. Built in memory and run by the system's modal loop.
#include <algorithm>

#include "DialogTemplate.h"
#include "LumivoLang.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "WindowHelpers.h"

namespace {

const WORD kIdIcon = 100;
const WORD kIdText = 0xFFFF;  // as in the system's message boxes
const int kIconSize = 32;

// The buttons, left to right, and the texts they show.
const struct {
  WORD wId;
  const char* lpszText;
} kButtons[] = {
    {LUMIVOANSWER_YES, kTextYes},
    {LUMIVOANSWER_YESTOALL, kTextYesToAll},
    {LUMIVOANSWER_NO, kTextNo},
    {LUMIVOANSWER_NOTOALL, kTextNoToAll},
};

void Layout(HWND hDialog, const String& sText) {
  SetWindowTextA(hDialog, "Vantoro");
  // UTF-8, as the paths it names.
  std::wstring sWide;
  if (platform::Utf8ToWide(sText.c_str(), sWide))
    SetDlgItemTextW(hDialog, kIdText, sWide.c_str());
  else
    SetDlgItemTextA(hDialog, kIdText, sText.c_str());
  HICON hIcon = LoadIconA(nullptr, IDI_EXCLAMATION);
  if (hIcon) SendDlgItemMessageA(hDialog, kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0);

  RECT units = {7, 4, 50, 14};  // margin, gap, button width and height
  MapDialogRect(hDialog, &units);
  const int margin = units.left, gap = units.top;
  HFONT hFont = reinterpret_cast<HFONT>(SendMessageA(hDialog, WM_GETFONT, 0, 0));
  HDC hDC = GetDC(hDialog);
  SIZE text = infopane::TextSize(hDC, hFont, sText.c_str());
  int aWidths[4];
  int buttonsWidth = 0;
  for (int i = 0; i < 4; ++i) {
    const String sLabel = GetLangString(kButtons[i].lpszText);
    SetDlgItemTextA(hDialog, kButtons[i].wId, sLabel.c_str());
    aWidths[i] =
        std::max<int>(units.right, infopane::TextSize(hDC, hFont, sLabel.c_str()).cx + 2 * margin);
    buttonsWidth += aWidths[i] + (i ? gap : 0);
  }
  if (hDC) ReleaseDC(hDialog, hDC);
  text.cx += 4;  // the static control wraps at word breaks

  const int left = margin + kIconSize + margin;
  const int contentHeight = std::max<int>(text.cy, kIconSize);
  const int clientWidth = std::max<int>(left + text.cx, margin + buttonsWidth) + margin;
  const int buttonTop = margin + contentHeight + margin;
  infopane::Place(hDialog, kIdIcon, margin, margin, kIconSize, kIconSize);
  infopane::Place(hDialog, kIdText, left, margin + (contentHeight - text.cy) / 2, text.cx, text.cy);
  int x = clientWidth - margin - buttonsWidth;
  for (int i = 0; i < 4; ++i) {
    infopane::Place(hDialog, kButtons[i].wId, x, buttonTop, aWidths[i], units.bottom);
    x += aWidths[i] + gap;
  }
  RECT frame = {0, 0, clientWidth, buttonTop + units.bottom + margin};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(hDialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(hDialog, GWL_EXSTYLE)));
  SetWindowPos(hDialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(hDialog, GetWindow(hDialog, GW_OWNER));
  MessageBeep(MB_ICONEXCLAMATION);
}

INT_PTR CALLBACK ReplaceBoxProc(HWND hDialog, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  switch (uMessage) {
    case WM_INITDIALOG:
      Layout(hDialog, *reinterpret_cast<const String*>(lParam));
      SetFocus(GetDlgItem(hDialog, LUMIVOANSWER_NO));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      // Enter (IDOK) takes the default button, No; Escape and the close
      // box (IDCANCEL) answer No too.
      const WORD wId = LOWORD(wParam);
      const bool bAnswer = wId == LUMIVOANSWER_YES || wId == LUMIVOANSWER_YESTOALL ||
                           wId == LUMIVOANSWER_NO || wId == LUMIVOANSWER_NOTOALL;
      if (bAnswer || wId == IDOK || wId == IDCANCEL) {
        EndDialog(hDialog, bAnswer ? static_cast<INT_PTR>(wId) : INT_PTR{LUMIVOANSWER_NO});
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

int AskReplace(LUMIVOWINDOW hOwner, const String& sText) {
  infopane::DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                  6);
  dialog.Control(SS_ICON, kIdIcon, infopane::kClassStatic, L"");
  dialog.Control(SS_LEFT | SS_NOPREFIX, kIdText, infopane::kClassStatic, L"");
  for (const auto& button : kButtons)
    dialog.Control((button.wId == LUMIVOANSWER_NO ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                   button.wId, infopane::kClassButton, L"");
  // The dialog belongs to the module this code is linked into.
  HMODULE hModule = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&AskReplace), &hModule))
    hModule = nullptr;
  const INT_PTR iAnswer =
      DialogBoxIndirectParamA(hModule, dialog.get(), hOwner && IsWindow(hOwner) ? hOwner : nullptr,
                              ReplaceBoxProc, reinterpret_cast<LPARAM>(&sText));
  // A box that cannot be shown (-1, or 0) answers No.
  return iAnswer == LUMIVOANSWER_YES || iAnswer == LUMIVOANSWER_YESTOALL ||
                 iAnswer == LUMIVOANSWER_NOTOALL
             ? static_cast<int>(iAnswer)
             : LUMIVOANSWER_NO;
}
