// The factory of control wrappers and the kinds that need no unit of their
// own: edits, check box, spin edit, progress and track bars, drop-down
// list, colour and font buttons, file and folder fields, sub-storage
// button.
#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "ConsoleTrace.h"
#include "TavexDataChoice.h"
#include "TavexDataNumeric.h"
#include "TavexDataText.h"
#include "TavexDialog.h"
#include "TavexDialogKinds.h"
#include "TavexDialogList.h"
#include "TavexLang.h"
#include "WindowHelpers.h"

namespace {

// The custom colours of the colour picker, shared by every picker of the
// process and kept in memory only.
COLORREF g_acrCustomColors[16];

// A GDI object deleted with its scope.
template <typename T>
class GdiObject {
 public:
  explicit GdiObject(T hObject) : m_hObject(hObject) {}
  ~GdiObject() {
    if (m_hObject) DeleteObject(m_hObject);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  T get() const { return m_hObject; }

 private:
  T m_hObject;
};

int ItemInt(TavexData* lpTavexData) {
  int iValue = 0;
  TavexGetIntValue(lpTavexData, iValue);
  return iValue;
}

// The owner-drawn buttons' frame: pushed while selected; the rectangle
// comes back shrunk by 2 pixels.
RECT DrawButtonFrame(const DRAWITEMSTRUCT* lpDraw) {
  RECT rect = lpDraw->rcItem;
  UINT uState = DFCS_BUTTONPUSH;
  if (lpDraw->itemState & ODS_SELECTED) uState |= DFCS_PUSHED;
  DrawFrameControl(lpDraw->hDC, &rect, DFC_BUTTON, uState);
  InflateRect(&rect, -2, -2);
  return rect;
}

void DrawButtonFocus(const DRAWITEMSTRUCT* lpDraw, RECT rect) {
  if (!(lpDraw->itemState & ODS_FOCUS)) return;
  InflateRect(&rect, -2, -2);
  DrawFocusRect(lpDraw->hDC, &rect);
}

// The drawing order for the button of this child, or null.
const DRAWITEMSTRUCT* DrawOrderFor(TAVEXCONTROLCONTEXT* lpContext) {
  const DRAWITEMSTRUCT* lpDraw = reinterpret_cast<const DRAWITEMSTRUCT*>(lpContext->lParam);
  if (!lpDraw || lpDraw->CtlID != static_cast<UINT>(TAVEXID_CONTROL + lpContext->iIndex))
    return nullptr;
  return lpDraw;
}

// The owner-drawn buttons say "Modifier..." until the page's first fill
// gives them the item's text form, which they then carry.
bool ShowModifyText(HWND hWndControl) {
  CHECK_RETURN(hWndControl, false);
  SetWindowTextA(hWndControl, GetLangString("Modifier...").c_str());
  return true;
}

bool IsControlCommand(TAVEXCONTROLCONTEXT* lpContext) {
  return lpContext->dwCommandId == static_cast<DWORD>(TAVEXID_CONTROL + lpContext->iIndex);
}

// A font description with the fields both font operations fill.
LOGFONTA FontOf(TavexDataFont* lpFont) {
  LOGFONTA logFont;
  ZeroMemory(&logFont, sizeof logFont);
  const String sFace = lpFont->GetFont();
  std::strncpy(logFont.lfFaceName, sFace.c_str(), LF_FACESIZE - 1);
  logFont.lfHeight = lpFont->GetHeight();
  logFont.lfItalic = lpFont->GetItalic() ? 1 : 0;
  logFont.lfWeight = lpFont->GetBold() ? FW_BOLD : FW_NORMAL;
  logFont.lfQuality = PROOF_QUALITY;
  logFont.lfPitchAndFamily = DEFAULT_PITCH;
  return logFont;
}

// The read-only edit of the file and folder fields, then its "..." button.
bool CreateBrowseButton(TAVEXCONTROLCONTEXT* lpContext, int iToolId) {
  return tavexkinds::CreateChild(lpContext, "BUTTON", GetLangString("..."),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                 tavexkinds::ToolRect(lpContext, 0), iToolId) != nullptr;
}

}  // namespace

namespace tavexkinds {

RECT ControlRect(TAVEXCONTROLCONTEXT* lpContext) {
  const int i = lpContext->iIndex;
  const POINT pos = lpContext->lpLayout->GetControlPos(i);
  const SIZE size = lpContext->lpLayout->GetControlSize(i);
  return RECT{pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
}

RECT LabelRect(TAVEXCONTROLCONTEXT* lpContext) {
  const int i = lpContext->iIndex;
  const POINT pos = lpContext->lpLayout->GetLabelPos(i);
  const SIZE size = lpContext->lpLayout->GetLabelSize(i);
  return RECT{pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
}

RECT ToolRect(TAVEXCONTROLCONTEXT* lpContext, int iTool) {
  const int i = lpContext->iIndex;
  const POINT pos = lpContext->lpLayout->GetControlToolPos(i, iTool);
  const SIZE size = lpContext->lpLayout->GetControlToolSize(i, iTool);
  return RECT{pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
}

HWND CreateChild(TAVEXCONTROLCONTEXT* lpContext, const char* lpszClassName, const String& sText,
                 DWORD dwStyle, const RECT& rect, int iId) {
  HWND hWnd = CreateWindowExA(0, lpszClassName, sText.c_str(), dwStyle, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, lpContext->hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(iId)),
                              lpContext->hInstance, nullptr);
  if (hWnd) SendMessageA(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(lpContext->hFont), TRUE);
  return hWnd;
}

void MoveTo(HWND hWnd, const RECT& rect, BOOL bRepaint) {
  if (!hWnd) return;
  // A window already there is left alone: a move to the same place would
  // still go through the system and the window's own handling.
  RECT current = GetWindowRect(hWnd);
  MapWindowPoints(HWND_DESKTOP, GetParent(hWnd), reinterpret_cast<POINT*>(&current), 2);
  if (EqualRect(&current, &rect)) return;
  MoveWindow(hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
}

void SetText(HWND hWnd, const String& sText) {
  // The same text again would only repaint the window and send its
  // notifications.
  if (hWnd && GetWindowTextA(hWnd) != sText) SetWindowTextA(hWnd, sText.c_str());
}

}  // namespace tavexkinds

// --- Factory -----------------------------------------------------------------

TavexControl* NewTavexControl(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext) {
  CHECK_RETURN(lpTavexData && lpContext, nullptr);
  switch (lpTavexData->GetSubType()) {
    case TAVEXSUBTYPEINT:
      return new (std::nothrow)
          TavexControlEdit(lpTavexData, lpContext, TavexControlEdit::TAVEXEDIT_NUMERIC);
    case TAVEXSUBTYPEBOOL:
      return new (std::nothrow) TavexControlCheck(lpTavexData, lpContext);
    case TAVEXSUBTYPEBORNEDINT:
      return new (std::nothrow) TavexControlSpin(lpTavexData, lpContext);
    case TAVEXSUBTYPEPROGRESS:
      return new (std::nothrow) TavexControlProgress(lpTavexData, lpContext);
    case TAVEXSUBTYPERANGEDINT:
      return new (std::nothrow) TavexControlTrackBar(lpTavexData, lpContext);
    case TAVEXSUBTYPECHOICELIST:
    case TAVEXSUBTYPEREFERENCEINLIST:
      return new (std::nothrow) TavexControlCombo(lpTavexData, lpContext);
    case TAVEXSUBTYPECOLOR:
      return new (std::nothrow) TavexControlColor(lpTavexData, lpContext);
    case TAVEXSUBTYPEHOTKEY:
      return new (std::nothrow) TavexControlHotKey(lpTavexData, lpContext);
    case TAVEXSUBTYPEDOUBLE:
    case TAVEXSUBTYPESTRING:
      return new (std::nothrow)
          TavexControlEdit(lpTavexData, lpContext, TavexControlEdit::TAVEXEDIT_PLAIN);
    case TAVEXSUBTYPEFONT:
      return new (std::nothrow) TavexControlFont(lpTavexData, lpContext);
    case TAVEXSUBTYPEFILENAME:
      return new (std::nothrow) TavexControlFile(lpTavexData, lpContext);
    case TAVEXSUBTYPEFOLDER:
      return new (std::nothrow) TavexControlFolder(lpTavexData, lpContext);
    case TAVEXSUBTYPEDATE:
      return new (std::nothrow) TavexControlDate(lpTavexData, lpContext);
    case TAVEXSUBTYPEMULTILINETEXT:
      return new (std::nothrow)
          TavexControlEdit(lpTavexData, lpContext, TavexControlEdit::TAVEXEDIT_MULTILINE);
    case TAVEXSUBTYPERESULT:
      return new (std::nothrow)
          TavexControlEdit(lpTavexData, lpContext, TavexControlEdit::TAVEXEDIT_READONLY);
    case TAVEXSUBTYPESTORAGE:
      return new (std::nothrow) TavexControlStorage(lpTavexData, lpContext);
    case TAVEXSUBTYPELIST:
      return new (std::nothrow) TavexControlList(lpTavexData, lpContext);
  }
  switch (lpTavexData->GetType()) {
    case TAVEXTYPEINT:
      return new (std::nothrow)
          TavexControlEdit(lpTavexData, lpContext, TavexControlEdit::TAVEXEDIT_NUMERIC);
    case TAVEXTYPEDOUBLE:
    case TAVEXTYPESTRING:
      return new (std::nothrow)
          TavexControlEdit(lpTavexData, lpContext, TavexControlEdit::TAVEXEDIT_PLAIN);
    case TAVEXTYPESTORAGE:
      return new (std::nothrow) TavexControlStorage(lpTavexData, lpContext);
  }
  return new (std::nothrow) TavexControl(lpTavexData, lpContext);
}

// --- Edits -------------------------------------------------------------------

TavexControlEdit::TavexControlEdit(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext,
                                   EditKind eKind)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "EDIT";
  m_dwExStyle = WS_EX_CLIENTEDGE;
  switch (eKind) {
    case TAVEXEDIT_NUMERIC:
      m_dwStyle = ES_NUMBER | ES_AUTOHSCROLL;
      break;
    case TAVEXEDIT_PLAIN:
      m_dwStyle = ES_AUTOHSCROLL;
      break;
    case TAVEXEDIT_READONLY:
      m_dwStyle = ES_AUTOHSCROLL | ES_READONLY;
      break;
    case TAVEXEDIT_MULTILINE:
      m_dwStyle =
          WS_VSCROLL | WS_HSCROLL | ES_WANTRETURN | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
      break;
  }
}

// --- Check box ---------------------------------------------------------------

TavexControlCheck::TavexControlCheck(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "BUTTON";
  m_dwStyle = BS_AUTOCHECKBOX;
}

bool TavexControlCheck::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  CHECK_RETURN(m_hWndControl, false);
  SetWindowTextA(m_hWndControl, GetLangString(m_lpTavexData->GetName()).c_str());
  return true;
}

bool TavexControlCheck::CreateLabel() { return true; }

bool TavexControlCheck::DataToControl() {
  int iValue = 0;
  CHECK_RETURN(TavexGetIntValue(m_lpTavexData, iValue), false);
  // Any value but 0 is true (a boolean keeps the value it was given).
  SendMessageA(m_hWndControl, BM_SETCHECK, iValue ? BST_CHECKED : BST_UNCHECKED, 0);
  return true;
}

bool TavexControlCheck::ControlToData() {
  const int iValue = SendMessageA(m_hWndControl, BM_GETCHECK, 0, 0) != 0 ? 1 : 0;
  CHECK_RETURN(TavexSetIntValue(m_lpTavexData, iValue), false);
  return true;
}

// --- Spin edit ---------------------------------------------------------------

TavexControlSpin::TavexControlSpin(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "EDIT";
  m_dwStyle = ES_NUMBER | ES_AUTOHSCROLL;
  m_dwExStyle = WS_EX_CLIENTEDGE;
}

bool TavexControlSpin::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  // Without its edit the arrows would take another window as buddy.
  CHECK_RETURN(m_hWndControl, false);
  // UDS_AUTOBUDDY takes the edit just created as buddy and sits at its
  // right edge; the layout's tool rectangle is not used.
  HWND hWndUpDown =
      tavexkinds::CreateChild(m_lpContext, UPDOWN_CLASSA, String(),
                              WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                                  UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_HOTTRACK,
                              RECT{0, 0, 10, 10}, ToolId(0));
  CHECK_RETURN(hWndUpDown, false);
  // A step of 1 from the start of a press, of 10 after one second.
  UDACCEL aAccel[2] = {{0, 1}, {1, 10}};
  SendMessageA(hWndUpDown, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(aAccel));
  int iMin = 0, iMax = 0;
  CHECK_RETURN(TavexGetIntBounds(m_lpTavexData, iMin, iMax), false);
  SendMessageA(hWndUpDown, UDM_SETRANGE32, static_cast<WPARAM>(iMin), static_cast<LPARAM>(iMax));
  return true;
}

bool TavexControlSpin::MoveControls() {
  tavexkinds::MoveTo(m_hWndLabel, tavexkinds::LabelRect(m_lpContext));
  tavexkinds::MoveTo(m_hWndControl, tavexkinds::ControlRect(m_lpContext));
  // Setting the buddy again puts the arrows against the edit's new place.
  HWND hWndUpDown = GetTool(0);
  if (hWndUpDown && m_hWndControl)
    SendMessageA(hWndUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_hWndControl), 0);
  return true;
}

// --- Progress and track bars -------------------------------------------------
// The bounds go over whole: a bar limited to 16 bits would clamp a value
// above 65535 or below 0, and the copy back would store the clamped value.

TavexControlProgress::TavexControlProgress(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = PROGRESS_CLASSA;
}

bool TavexControlProgress::DataToControl() {
  int iMin = 0, iMax = 0;
  CHECK_RETURN(TavexGetIntBounds(m_lpTavexData, iMin, iMax), false);
  SendMessageA(m_hWndControl, PBM_SETRANGE32, static_cast<WPARAM>(iMin), static_cast<LPARAM>(iMax));
  SendMessageA(m_hWndControl, PBM_SETPOS, static_cast<WPARAM>(ItemInt(m_lpTavexData)), 0);
  return true;
}

bool TavexControlProgress::ControlToData() {
  const int iPos = static_cast<int>(SendMessageA(m_hWndControl, PBM_GETPOS, 0, 0));
  CHECK_RETURN(TavexSetIntValue(m_lpTavexData, iPos), false);
  return true;
}

TavexControlTrackBar::TavexControlTrackBar(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = TRACKBAR_CLASSA;
}

bool TavexControlTrackBar::DataToControl() {
  int iMin = 0, iMax = 0;
  CHECK_RETURN(TavexGetIntBounds(m_lpTavexData, iMin, iMax), false);
  SendMessageA(m_hWndControl, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(iMin));
  SendMessageA(m_hWndControl, TBM_SETRANGEMAX, FALSE, static_cast<LPARAM>(iMax));
  SendMessageA(m_hWndControl, TBM_SETPOS, TRUE, static_cast<LPARAM>(ItemInt(m_lpTavexData)));
  return true;
}

bool TavexControlTrackBar::ControlToData() {
  const int iPos = static_cast<int>(SendMessageA(m_hWndControl, TBM_GETPOS, 0, 0));
  CHECK_RETURN(TavexSetIntValue(m_lpTavexData, iPos), false);
  return true;
}

// --- Drop-down list ----------------------------------------------------------

namespace {

// The entries the combo box holds, in its order.
std::vector<std::pair<String, LRESULT>> ComboEntries(HWND hWndCombo) {
  std::vector<std::pair<String, LRESULT>> vEntries;
  const LRESULT lCount = SendMessageA(hWndCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT lPos = 0; lPos < lCount; ++lPos) {
    const LRESULT lLength = SendMessageA(hWndCombo, CB_GETLBTEXTLEN, lPos, 0);
    String sText(static_cast<size_t>(lLength > 0 ? lLength : 0) + 1, '\0');
    const LRESULT lGot =
        SendMessageA(hWndCombo, CB_GETLBTEXT, lPos, reinterpret_cast<LPARAM>(&sText[0]));
    sText.resize(static_cast<size_t>(lGot > 0 ? lGot : 0));
    vEntries.emplace_back(sText, SendMessageA(hWndCombo, CB_GETITEMDATA, lPos, 0));
  }
  return vEntries;
}

// Adds every choice with its value as item data, then selects the last
// entry that holds the item's value (none when no entry does). A combo box
// that holds these entries already (a refresh of a page shown again) keeps
// them: filling it anew would give the same entries in the same order.
template <TavexSubTypeId eSubType>
void FillChoices(HWND hWndCombo, TavexDataChoiceTemplate<eSubType>* lpChoice) {
  const int iSize = lpChoice->GetChoiceSize();
  std::vector<std::pair<String, LRESULT>> vChoices;
  for (int iIndex = 0; iIndex < iSize; ++iIndex) {
    const int iValue = lpChoice->GetChoiceValue(iIndex);
    vChoices.emplace_back(GetLangString(lpChoice->GetChoiceName(iValue)), iValue);
  }
  // With CBS_SORT the combo box orders the entries itself: so does the
  // comparison.
  std::vector<std::pair<String, LRESULT>> vExpected = vChoices;
  if (GetWindowLongA(hWndCombo, GWL_STYLE) & CBS_SORT)
    std::stable_sort(vExpected.begin(), vExpected.end(),
                     [](const std::pair<String, LRESULT>& a, const std::pair<String, LRESULT>& b) {
                       return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0;
                     });
  if (ComboEntries(hWndCombo) != vExpected) {
    SendMessageA(hWndCombo, CB_RESETCONTENT, 0, 0);
    for (const auto& choice : vChoices) {
      const LRESULT lPos =
          SendMessageA(hWndCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.first.c_str()));
      if (lPos >= 0) SendMessageA(hWndCombo, CB_SETITEMDATA, lPos, choice.second);
    }
  }
  const int iCurrent = lpChoice->Get();
  int iSelected = -1;
  for (int iPos = 0; iPos < iSize; ++iPos) {
    const LRESULT lData = SendMessageA(hWndCombo, CB_GETITEMDATA, iPos, 0);
    if (lData != CB_ERR && static_cast<int>(lData) == iCurrent) iSelected = iPos;
  }
  SendMessageA(hWndCombo, CB_SETCURSEL, static_cast<WPARAM>(iSelected), 0);
}

}  // namespace

TavexControlCombo::TavexControlCombo(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "COMBOBOX";
  m_dwStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_HSCROLL;
  if (lpTavexData && lpTavexData->IsFlagSet(1)) m_dwStyle |= CBS_SORT;
}

bool TavexControlCombo::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  // Made at the layout's size, which a relayout would give it after any
  // other height: the list it opens is the same.
  CHECK_RETURN(m_hWndControl, false);
  return true;
}

bool TavexControlCombo::DataToControl() {
  // A refresh gives the entries of a fill from an empty list, not the
  // previous fill's entries and the new ones after them.
  if (auto* lpChoiceList =
          dynamic_cast<TavexDataChoiceTemplate<TAVEXSUBTYPECHOICELIST>*>(m_lpTavexData)) {
    FillChoices(m_hWndControl, lpChoiceList);
    return true;
  }
  auto* lpReference =
      dynamic_cast<TavexDataChoiceTemplate<TAVEXSUBTYPEREFERENCEINLIST>*>(m_lpTavexData);
  CHECK_RETURN(lpReference, false);
  FillChoices(m_hWndControl, lpReference);
  return true;
}

bool TavexControlCombo::ControlToData() {
  // Without a selection both answers are CB_ERR: the item becomes -1.
  const LRESULT lPos = SendMessageA(m_hWndControl, CB_GETCURSEL, 0, 0);
  const LRESULT lData = SendMessageA(m_hWndControl, CB_GETITEMDATA, lPos, 0);
  CHECK_RETURN(TavexSetIntValue(m_lpTavexData, static_cast<int>(lData)), false);
  return true;
}

// --- Colour button -----------------------------------------------------------

TavexControlColor::TavexControlColor(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "BUTTON";
  m_dwStyle = BS_OWNERDRAW;
}

bool TavexControlColor::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  return ShowModifyText(m_hWndControl);
}

bool TavexControlColor::OnCommand() {
  if (!IsControlCommand(m_lpContext)) return true;
  CHOOSECOLORA chooseColor;
  ZeroMemory(&chooseColor, sizeof chooseColor);
  chooseColor.lStructSize = sizeof chooseColor;
  chooseColor.hwndOwner = m_lpContext->hWnd;
  chooseColor.rgbResult = static_cast<COLORREF>(ItemInt(m_lpTavexData));
  chooseColor.lpCustColors = g_acrCustomColors;
  chooseColor.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  if (ChooseColorA(&chooseColor))
    TavexSetIntValue(m_lpTavexData, static_cast<int>(chooseColor.rgbResult));
  SetWindowTextA(m_hWndControl, m_lpTavexData->ToString().c_str());
  return true;
}

bool TavexControlColor::DrawItem() {
  const DRAWITEMSTRUCT* lpDraw = DrawOrderFor(m_lpContext);
  if (!lpDraw) return true;
  const RECT rect = DrawButtonFrame(lpDraw);
  GdiObject<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ItemInt(m_lpTavexData))));
  if (brush.get()) FillRect(lpDraw->hDC, &rect, brush.get());
  DrawButtonFocus(lpDraw, rect);
  return true;
}

// --- Font button -------------------------------------------------------------

TavexControlFont::TavexControlFont(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "BUTTON";
  m_dwStyle = BS_OWNERDRAW;
}

bool TavexControlFont::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  return ShowModifyText(m_hWndControl);
}

bool TavexControlFont::OnCommand() {
  if (!IsControlCommand(m_lpContext)) return true;
  TavexDataFont* lpFont = dynamic_cast<TavexDataFont*>(m_lpTavexData);
  CHECK_RETURN(lpFont, false);
  LOGFONTA logFont = FontOf(lpFont);
  CHOOSEFONTA chooseFont;
  ZeroMemory(&chooseFont, sizeof chooseFont);
  chooseFont.lStructSize = sizeof chooseFont;
  chooseFont.hwndOwner = m_lpContext->hWnd;
  chooseFont.lpLogFont = &logFont;
  chooseFont.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
  chooseFont.nSizeMin = 1;
  chooseFont.nSizeMax = 20;
  if (ChooseFontA(&chooseFont)) {
    // Only a weight of exactly 700 is bold: semibold and black are not.
    lpFont->SetBold(logFont.lfWeight == FW_BOLD ? 1 : 0);
    lpFont->SetItalic(logFont.lfItalic);
    lpFont->SetUnderline(0);
    lpFont->SetHeight(logFont.lfHeight);
    lpFont->SetFont(String(logFont.lfFaceName));
  }
  SetWindowTextA(m_hWndControl, lpFont->ToString().c_str());
  return true;
}

bool TavexControlFont::DrawItem() {
  const DRAWITEMSTRUCT* lpDraw = DrawOrderFor(m_lpContext);
  if (!lpDraw) return true;
  TavexDataFont* lpFont = dynamic_cast<TavexDataFont*>(m_lpTavexData);
  CHECK_RETURN(lpFont, false);
  RECT rect = DrawButtonFrame(lpDraw);
  const LOGFONTA logFont = FontOf(lpFont);
  GdiObject<HFONT> font(CreateFontIndirectA(&logFont));
  HGDIOBJ hOldFont = font.get() ? SelectObject(lpDraw->hDC, font.get()) : nullptr;
  const int iOldMode = SetBkMode(lpDraw->hDC, TRANSPARENT);
  DrawTextA(lpDraw->hDC, logFont.lfFaceName, -1, &rect, DT_CENTER);
  SetBkMode(lpDraw->hDC, iOldMode);
  if (hOldFont) SelectObject(lpDraw->hDC, hOldFont);
  DrawButtonFocus(lpDraw, rect);
  return true;
}

// --- File and folder fields --------------------------------------------------

TavexControlBrowseField::TavexControlBrowseField(TavexData* lpTavexData,
                                                 TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "EDIT";
  m_dwStyle = ES_AUTOHSCROLL | ES_READONLY;
  m_dwExStyle = WS_EX_CLIENTEDGE;
}

bool TavexControlBrowseField::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  CHECK_RETURN(CreateBrowseButton(m_lpContext, ToolId(0)), false);
  return true;
}

bool TavexControlFile::OnCommand() {
  if (!IsToolCommand(0)) return true;
  TavexDataFileName* lpFileName = dynamic_cast<TavexDataFileName*>(m_lpTavexData);
  CHECK_RETURN(lpFileName, false);
  // 255 characters at most, and room for the two zero bytes that end the
  // filter even when its text fills the buffer.
  char szFile[256] = {0};
  char szFilter[256 + 1] = {0};
  std::strncpy(szFile, lpFileName->ToString().c_str(), 255);
  std::strncpy(szFilter, lpFileName->GetExtension().c_str(), 255);
  // "description|pattern|description|pattern": the zero-separated pairs
  // the file dialog reads.
  for (char* p = szFilter; *p; ++p)
    if (*p == '|') *p = '\0';
  OPENFILENAMEA openFile;
  ZeroMemory(&openFile, sizeof openFile);
  openFile.lStructSize = sizeof openFile;
  openFile.hwndOwner = m_lpContext->hWnd;
  openFile.hInstance = m_lpContext->hInstance;
  openFile.lpstrFilter = szFilter;
  openFile.lpstrFile = szFile;
  openFile.nMaxFile = sizeof szFile;
  if (GetOpenFileNameA(&openFile)) SetWindowTextA(m_hWndControl, szFile);
  return true;
}

bool TavexControlFile::UpdateEnable() {
  const BOOL bEnable = m_lpTavexData->Validate() ? TRUE : FALSE;
  if (m_hWndControl) EnableWindow(m_hWndControl, bEnable);
  if (HWND hWndBrowse = GetTool(0)) EnableWindow(hWndBrowse, bEnable);
  return true;
}

bool TavexControlFolder::OnCommand() {
  if (!IsToolCommand(0)) return true;
  BROWSEINFOA browseInfo;
  ZeroMemory(&browseInfo, sizeof browseInfo);
  browseInfo.hwndOwner = m_lpContext->hWnd;
  LPITEMIDLIST lpItemList = SHBrowseForFolderA(&browseInfo);
  if (!lpItemList) return true;
  char szPath[MAX_PATH] = {0};
  // An item with no file-system path leaves the edit as it is.
  if (SHGetPathFromIDListA(lpItemList, szPath)) SetWindowTextA(m_hWndControl, szPath);
  IMalloc* lpMalloc = nullptr;
  if (SUCCEEDED(SHGetMalloc(&lpMalloc)) && lpMalloc) {
    lpMalloc->Free(lpItemList);
    lpMalloc->Release();
  }
  return true;
}

// --- Sub-storage button ------------------------------------------------------

TavexControlStorage::TavexControlStorage(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = "BUTTON";
  m_dwStyle = BS_PUSHBUTTON;
}

bool TavexControlStorage::DataToControl() {
  SetWindowTextA(m_hWndControl, GetLangString("...").c_str());
  return true;
}

bool TavexControlStorage::OnCommand() {
  if (!IsControlCommand(m_lpContext)) return true;
  TavexDataStorage* lpStorage = dynamic_cast<TavexDataStorage*>(m_lpTavexData);
  CHECK_RETURN(lpStorage, false);
  // Its OK keeps the changes, its cancel restores the sub-storage; the
  // outer dialog's backup covers both.
  TavexDialog2(m_lpContext->lpTavexDialogInfos, m_lpContext->hWnd, lpStorage);
  return true;
}

bool TavexControlStorage::ControlToData() { return true; }
