// A dialog built in memory, word by word, for DialogBoxIndirectParam: no
// resource, so the code works from whichever module it is linked into.
// The dialog is laid out again once it exists (WM_INITDIALOG), from the
// sizes of its texts.
#pragma once

#include <windows.h>

#include <vector>

namespace infopane {

// The system's classes of the controls, by their atoms.
const WORD kClassButton = 0x0080;
const WORD kClassStatic = 0x0082;

// An in-memory dialog template, written word by word (the records are
// packed on 16-bit boundaries; each control starts on a 32-bit one).
class DialogTemplate {
 public:
  DialogTemplate(DWORD dwStyle, WORD wCount) {
    Dword(dwStyle);
    Dword(0);  // extended style
    m_words.push_back(wCount);
    Rect(0, 0, 200, 80);   // laid out again in WM_INITDIALOG
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the standard dialog class
    m_words.push_back(0);  // caption: set in WM_INITDIALOG
    m_words.push_back(8);  // DS_SETFONT: point size and face
    Text(L"MS Shell Dlg");
  }
  void Control(DWORD dwStyle, WORD wId, WORD wClass, const wchar_t* lpszText) {
    if (m_words.size() % 2) m_words.push_back(0);
    Dword(dwStyle | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Rect(0, 0, 10, 10);
    m_words.push_back(wId);
    m_words.push_back(0xFFFF);
    m_words.push_back(wClass);
    Text(lpszText);
    m_words.push_back(0);  // no creation data
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

 private:
  void Dword(DWORD value) {
    m_words.push_back(LOWORD(value));
    m_words.push_back(HIWORD(value));
  }
  void Rect(short x, short y, short cx, short cy) {
    for (short value : {x, y, cx, cy}) m_words.push_back(static_cast<WORD>(value));
  }
  void Text(const wchar_t* lpszText) {
    for (; *lpszText; ++lpszText) m_words.push_back(static_cast<WORD>(*lpszText));
    m_words.push_back(0);
  }
  std::vector<WORD> m_words;
};

// The size DrawText gives a text (several lines when it has line breaks).
inline SIZE TextSize(HDC hDC, HFONT hFont, const char* lpszText) {
  SIZE size = {0, 0};
  if (!hDC || !lpszText || !*lpszText) return size;
  HGDIOBJ hOld = hFont ? SelectObject(hDC, hFont) : nullptr;
  RECT rect = {0, 0, 0, 0};
  if (DrawTextA(hDC, lpszText, -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS))
    size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  if (hOld) SelectObject(hDC, hOld);
  return size;
}

// Moves and sizes one control of a dialog.
inline void Place(HWND hDialog, int iId, int x, int y, int cx, int cy) {
  HWND hControl = GetDlgItem(hDialog, iId);
  if (hControl) SetWindowPos(hControl, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace infopane
