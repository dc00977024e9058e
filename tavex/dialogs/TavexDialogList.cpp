// The list editor kind: the list view, its three buttons, the nested
// dialogs of add and modify, the confirmation of delete and the sort.
#include "TavexDialogList.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ConsoleTrace.h"
#include "TavexDialogKinds.h"
#include "TavexDllResource.h"
#include "TavexLang.h"
#include "WindowHelpers.h"

// The module this code is linked into: the settings library.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

enum { kToolAdd = 0, kToolModify = 1, kToolDelete = 2 };

// The two arrows, loaded once and kept for the process: a header shows a
// bitmap only while it exists, and every sort sets them again.
class SortArrows {
 public:
  SortArrows() : m_hDown(Load(IDB_TAVEX_SORTDOWN)), m_hUp(Load(IDB_TAVEX_SORTUP)) {}
  ~SortArrows() {
    if (m_hDown) DeleteObject(m_hDown);
    if (m_hUp) DeleteObject(m_hUp);
  }
  SortArrows(const SortArrows&) = delete;
  SortArrows& operator=(const SortArrows&) = delete;
  // Up for an ascending (positive) sort, down otherwise; null when the
  // bitmap could not be loaded.
  HBITMAP For(int iDirection) const { return iDirection > 0 ? m_hUp : m_hDown; }

 private:
  static HBITMAP Load(int iId) {
    return static_cast<HBITMAP>(LoadImageA(reinterpret_cast<HINSTANCE>(&__ImageBase),
                                           MAKEINTRESOURCEA(iId), IMAGE_BITMAP, 0, 0,
                                           LR_LOADMAP3DCOLORS));
  }
  HBITMAP m_hDown;
  HBITMAP m_hUp;
};

const SortArrows& Arrows() {
  static const SortArrows arrows;
  return arrows;
}

// Alignment of a column from its flags: the last of left, right, centred
// that is present wins; none is left.
int ColumnFormat(unsigned int fFlags) {
  int iFormat = LVCFMT_LEFT;
  if (fFlags & 0x1) iFormat = LVCFMT_LEFT;
  if (fFlags & 0x2) iFormat = LVCFMT_RIGHT;
  if (fFlags & 0x4) iFormat = LVCFMT_CENTER;
  return iFormat;
}

}  // namespace

TavexControlList::TavexControlList(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext), m_lpList(dynamic_cast<TavexDataList*>(lpTavexData)) {
  m_lpszClassName = WC_LISTVIEWA;
  m_dwStyle = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  if (lpTavexData && !lpTavexData->IsFlagSet(2)) m_dwStyle |= LVS_NOSORTHEADER;
  m_dwExStyle = WS_EX_CLIENTEDGE;
}

bool TavexControlList::CreateControl() {
  if (!TavexControl::CreateControl()) return false;
  CHECK_RETURN(m_hWndControl, false);
  const LRESULT lStyles = SendMessageA(m_hWndControl, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  SendMessageA(m_hWndControl, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               lStyles | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  return true;
}

bool TavexControlList::CreateLabel() {
  if (!TavexControl::CreateLabel()) return false;
  // A list only shown has no buttons.
  if (m_lpList && m_lpList->IsFlagSet(kListReadOnly)) return true;
  static const char* const s_aszButtons[] = {"Ajouter...", "Modifier...", "Supprimer..."};
  for (int iTool = kToolAdd; iTool <= kToolDelete; ++iTool) {
    CHECK_RETURN(tavexkinds::CreateChild(m_lpContext, "BUTTON", GetLangString(s_aszButtons[iTool]),
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                         tavexkinds::ToolRect(m_lpContext, iTool), ToolId(iTool)),
                 false);
  }
  UpdateButtons();
  return true;
}

bool TavexControlList::DataToControl() {
  CHECK_RETURN(m_lpList && m_hWndControl, false);
  // A refresh builds the columns again from nothing. The lines go first:
  // each column deleted would otherwise be taken out of every line.
  SendMessageA(m_hWndControl, LVM_DELETEALLITEMS, 0, 0);
  while (SendMessageA(m_hWndControl, LVM_DELETECOLUMN, 0, 0)) {
  }
  const int iNbColumns = m_lpList->GetNbColumns();
  for (int iCol = 0; iCol < iNbColumns; ++iCol) {
    LISTCOLUMN column;
    if (!m_lpList->GetColumn(iCol, column)) continue;
    String sText = GetLangString(column.sName);
    LVCOLUMNA lvColumn;
    ZeroMemory(&lvColumn, sizeof lvColumn);
    lvColumn.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    lvColumn.fmt = ColumnFormat(column.fFlags);
    lvColumn.cx = static_cast<int>(SendMessageA(m_hWndControl, LVM_GETSTRINGWIDTHA, 0,
                                                reinterpret_cast<LPARAM>(sText.c_str())));
    sText.push_back('\0');
    lvColumn.pszText = &sText[0];
    lvColumn.cchTextMax = static_cast<int>(sText.size());
    lvColumn.iSubItem = iCol;
    SendMessageA(m_hWndControl, LVM_INSERTCOLUMNA, iCol, reinterpret_cast<LPARAM>(&lvColumn));
  }
  FillRows();
  Sort(false, m_lpList->GetSortColumn());
  return true;
}

namespace {

// How many of the widest texts of a column the list view itself measures.
const int kWidestKept = 4;

// The rows whose texts are the widest of each column, measured with the
// list view's font: the list view's own autosizing of a column over these
// lines gives the width it gives over every line, since the text of one of
// them is the widest. A few per column, so that a text the list view
// measures a little differently from the font's extent still counts.
class WidestTexts {
 public:
  WidestTexts(HWND hWndList, int iNbColumns)
      : m_hdc(GetDC(hWndList)), m_vWidest(static_cast<size_t>(iNbColumns)) {
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageA(hWndList, WM_GETFONT, 0, 0));
    m_hOldFont = m_hdc && hFont ? SelectObject(m_hdc, hFont) : nullptr;
    m_hWndList = hWndList;
  }
  ~WidestTexts() {
    if (!m_hdc) return;
    if (m_hOldFont) SelectObject(m_hdc, m_hOldFont);
    ReleaseDC(m_hWndList, m_hdc);
  }
  WidestTexts(const WidestTexts&) = delete;
  WidestTexts& operator=(const WidestTexts&) = delete;

  void Measure(int iRow, int iCol, const String& sText) {
    SIZE size = {0, 0};
    if (m_hdc) GetTextExtentPoint32A(m_hdc, sText.c_str(), static_cast<int>(sText.size()), &size);
    std::vector<std::pair<LONG, int>>& vWidest = m_vWidest[static_cast<size_t>(iCol)];
    // The widest first; of equal widths the first row.
    auto it = std::find_if(vWidest.begin(), vWidest.end(),
                           [&](const std::pair<LONG, int>& w) { return w.first < size.cx; });
    if (it == vWidest.end() && vWidest.size() >= static_cast<size_t>(kWidestKept)) return;
    vWidest.insert(it, {size.cx, iRow});
    if (vWidest.size() > static_cast<size_t>(kWidestKept)) vWidest.pop_back();
  }
  // The rows to measure, each once, in row order.
  std::vector<int> Rows() const {
    std::vector<int> vRows;
    for (const auto& vWidest : m_vWidest)
      for (const auto& w : vWidest) vRows.push_back(w.second);
    std::sort(vRows.begin(), vRows.end());
    vRows.erase(std::unique(vRows.begin(), vRows.end()), vRows.end());
    return vRows;
  }

 private:
  HWND m_hWndList;
  HDC m_hdc;
  HGDIOBJ m_hOldFont;
  std::vector<std::vector<std::pair<LONG, int>>> m_vWidest;  // per column: width, row
};

}  // namespace

bool TavexControlList::FillRows() {
  CHECK_RETURN(m_lpList && m_hWndControl, false);
  SendMessageA(m_hWndControl, WM_SETREDRAW, FALSE, 0);
  const int iSelection = GetSelection();
  SendMessageA(m_hWndControl, LVM_DELETEALLITEMS, 0, 0);
  const int iNbItems = m_lpList->GetNbItems();
  const int iNbColumns = m_lpList->GetNbColumns();

  // One pass over the rows: their texts, and the widest of each column.
  std::vector<String> vTexts;
  vTexts.reserve(static_cast<size_t>(iNbItems) * static_cast<size_t>(iNbColumns));
  WidestTexts widest(m_hWndControl, iNbColumns);
  for (int iRow = 0; iRow < iNbItems; ++iRow) {
    for (int iCol = 0; iCol < iNbColumns; ++iCol) {
      vTexts.push_back(m_lpList->GetUserItem(iRow, iCol));
      widest.Measure(iRow, iCol, vTexts.back());
    }
  }
  const auto Text = [&](int iRow, int iCol) -> const String& {
    return vTexts[static_cast<size_t>(iRow) * static_cast<size_t>(iNbColumns) +
                  static_cast<size_t>(iCol)];
  };

  // The columns take the width that fits their header and every text,
  // measured by the list view over the widest lines alone: over every line
  // it would measure each text again.
  const std::vector<int> vWidestRows = widest.Rows();
  for (size_t i = 0; i < vWidestRows.size(); ++i)
    for (int iCol = 0; iCol < iNbColumns; ++iCol)
      WriteCell(static_cast<int>(i), iCol, vWidestRows[i], Text(vWidestRows[i], iCol), false);
  LVCOLUMNA lvColumn;
  ZeroMemory(&lvColumn, sizeof lvColumn);
  lvColumn.mask = LVCF_WIDTH;
  for (int iCol = 0;
       SendMessageA(m_hWndControl, LVM_GETCOLUMNA, iCol, reinterpret_cast<LPARAM>(&lvColumn));
       ++iCol)
    SendMessageA(m_hWndControl, LVM_SETCOLUMNWIDTH, iCol, LVSCW_AUTOSIZE_USEHEADER);
  SendMessageA(m_hWndControl, LVM_DELETEALLITEMS, 0, 0);

  // Room for every line at once, then the lines in the order of their
  // positions: with flag 0x1 each row's line goes to the top, so that the
  // last row's line comes first.
  SendMessageA(m_hWndControl, LVM_SETITEMCOUNT, iNbItems, 0);
  const bool bAtTop = m_lpList->IsFlagSet(1);
  for (int iPos = 0; iPos < iNbItems; ++iPos) {
    const int iRow = bAtTop ? iNbItems - 1 - iPos : iPos;
    for (int iCol = 0; iCol < iNbColumns; ++iCol)
      WriteCell(iPos, iCol, iRow, Text(iRow, iCol), false);
  }

  const int iCount = static_cast<int>(SendMessageA(m_hWndControl, LVM_GETITEMCOUNT, 0, 0));
  if (iSelection >= 0 && iSelection < iCount) {
    Select(iSelection);
    SendMessageA(m_hWndControl, LVM_ENSUREVISIBLE, iSelection, FALSE);
  }
  SendMessageA(m_hWndControl, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hWndControl, nullptr, FALSE);
  return true;
}

bool TavexControlList::OnCommand() {
  if (!m_lpList) return true;
  const int iSelection = GetSelection();
  if (IsToolCommand(kToolAdd)) return Add(iSelection);
  if (IsToolCommand(kToolModify)) return Modify(iSelection);
  if (IsToolCommand(kToolDelete)) return Delete(iSelection);
  return true;
}

bool TavexControlList::OnNotify() {
  if (!m_lpList || !m_hWndControl) return true;
  if (m_lpContext->dwCommandId != static_cast<DWORD>(TAVEXID_CONTROL + m_lpContext->iIndex))
    return true;
  const NMHDR* lpHeader = reinterpret_cast<const NMHDR*>(m_lpContext->lParam);
  if (!lpHeader) return true;
  const int iSelection = GetSelection();
  switch (lpHeader->code) {
    case LVN_COLUMNCLICK:
      Sort(true, reinterpret_cast<const NMLISTVIEW*>(lpHeader)->iSubItem);
      break;
    case LVN_ITEMCHANGED:
      UpdateButtons();
      break;
    case NM_DBLCLK:
      if (m_lpList->IsFlagSet(kListReadOnly)) break;
      return Modify(iSelection);
  }
  return true;
}

bool TavexControlList::UpdateEnable() {
  const bool bEnabled = m_lpTavexData && m_lpTavexData->Validate();
  const bool bSelected = bEnabled && GetSelection() >= 0;
  if (m_hWndControl) EnableWindow(m_hWndControl, bEnabled);
  if (HWND hWnd = GetTool(kToolAdd)) EnableWindow(hWnd, bEnabled);
  if (HWND hWnd = GetTool(kToolModify)) EnableWindow(hWnd, bSelected);
  if (HWND hWnd = GetTool(kToolDelete)) EnableWindow(hWnd, bSelected);
  return true;
}

bool TavexControlList::ControlToData() { return true; }

int TavexControlList::GetSelection() {
  if (!m_hWndControl) return -1;
  return static_cast<int>(
      SendMessageA(m_hWndControl, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TavexControlList::WriteCell(int iPos, int iCol, int iRow, const String& sText, bool bReplace) {
  String sBuffer = sText;
  sBuffer.push_back('\0');
  LVITEMA lvItem;
  ZeroMemory(&lvItem, sizeof lvItem);
  lvItem.mask = LVIF_TEXT;
  lvItem.iItem = iPos;
  lvItem.iSubItem = iCol;
  lvItem.pszText = &sBuffer[0];
  if (iCol == 0) {
    lvItem.mask |= LVIF_PARAM;
    lvItem.lParam = iRow;
  }
  const UINT uMessage = (iCol == 0 && !bReplace) ? LVM_INSERTITEMA : LVM_SETITEMA;
  SendMessageA(m_hWndControl, uMessage, 0, reinterpret_cast<LPARAM>(&lvItem));
}

void TavexControlList::WriteLine(int iPos, int iRow, bool bReplace) {
  const int iNbColumns = m_lpList->GetNbColumns();
  for (int iCol = 0; iCol < iNbColumns; ++iCol)
    WriteCell(iPos, iCol, iRow, m_lpList->GetUserItem(iRow, iCol), bReplace);
}

int CALLBACK TavexControlList::CompareLines(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  TavexControlList* lpControl = reinterpret_cast<TavexControlList*>(lParamSort);
  if (!lpControl || !lpControl->m_lpList) return 0;
  TavexDataList* lpList = lpControl->m_lpList;
  const int iColumn = lpList->GetSortColumn();
  if (iColumn < 0 || iColumn >= lpList->GetNbColumns()) return 0;
  return lpList->CompareItems(iColumn, static_cast<int>(lParam1), static_cast<int>(lParam2)) *
         lpList->GetSortDirection();
}

void TavexControlList::Sort(bool bToggle, int iColumn) {
  if (bToggle && iColumn == m_lpList->GetSortColumn()) m_lpList->SwapSortDirection();
  m_lpList->SetSortColumn(iColumn);
  const int iSelection = GetSelection();
  SendMessageA(m_hWndControl, LVM_SORTITEMS, reinterpret_cast<WPARAM>(this),
               reinterpret_cast<LPARAM>(&TavexControlList::CompareLines));
  if (iSelection >= 0) SendMessageA(m_hWndControl, LVM_ENSUREVISIBLE, iSelection, FALSE);
  UpdateHeaderArrows();
}

void TavexControlList::UpdateHeaderArrows() {
  if (!m_lpList->IsFlagSet(2)) return;
  HWND hHeader = reinterpret_cast<HWND>(SendMessageA(m_hWndControl, LVM_GETHEADER, 0, 0));
  if (!hHeader) return;
  const int iSortColumn = m_lpList->GetSortColumn();
  const int iDirection = m_lpList->GetSortDirection();
  const bool bComctl60 = UseComctl60() != 0;
  const int iNbColumns = static_cast<int>(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < iNbColumns; ++i) {
    HDITEMA Item;
    ZeroMemory(&Item, sizeof Item);
    Item.mask = HDI_FORMAT;
    SendMessageA(hHeader, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&Item));
    Item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
    if (i == iSortColumn) {
      if (bComctl60) {
        Item.fmt |= iDirection > 0 ? HDF_SORTUP : HDF_SORTDOWN;
      } else if (HBITMAP hArrow = Arrows().For(iDirection)) {
        Item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
        Item.mask |= HDI_BITMAP;
        Item.hbm = hArrow;
      }
    }
    if (!SendMessageA(hHeader, HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&Item))) {
      CONSOLETRACE_FAILED("Header_SetItem(hHeader, i, &Item)");
      return;
    }
  }
}

void TavexControlList::UpdateButtons() {
  const BOOL bSelected = GetSelection() >= 0 ? TRUE : FALSE;
  if (HWND hWnd = GetTool(kToolModify)) EnableWindow(hWnd, bSelected);
  if (HWND hWnd = GetTool(kToolDelete)) EnableWindow(hWnd, bSelected);
}

void TavexControlList::Select(int iPos) {
  LVITEMA lvItem;
  ZeroMemory(&lvItem, sizeof lvItem);
  lvItem.stateMask = LVIS_SELECTED;
  lvItem.state = LVIS_SELECTED;
  SendMessageA(m_hWndControl, LVM_SETITEMSTATE, iPos, reinterpret_cast<LPARAM>(&lvItem));
}

int TavexControlList::RowOfLine(int iPos) {
  LVITEMA lvItem;
  ZeroMemory(&lvItem, sizeof lvItem);
  lvItem.mask = LVIF_PARAM;
  lvItem.iItem = iPos;
  lvItem.lParam = -1;
  if (!SendMessageA(m_hWndControl, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lvItem))) return -1;
  return static_cast<int>(lvItem.lParam);
}

bool TavexControlList::Add(int iSelection) {
  m_lpList->ResetModel();
  if (!TavexDialog2(m_lpContext->lpTavexDialogInfos, m_lpContext->hWnd, m_lpList->GetModel()))
    return true;
  CHECK_RETURN(m_lpList->AddModel(), false);
  const int iRow = m_lpList->GetNbItems() - 1;
  // Above the selected line, or where a fill would put it.
  int iPos = iSelection;
  if (iPos < 0) iPos = m_lpList->IsFlagSet(1) ? 0 : iRow;
  WriteLine(iPos, iRow, false);
  Select(iPos);
  SendMessageA(m_hWndControl, LVM_ENSUREVISIBLE, iPos, FALSE);
  UpdateButtons();
  Sort(false, m_lpList->GetSortColumn());
  return true;
}

bool TavexControlList::Modify(int iSelection) {
  if (iSelection < 0) return true;
  const int iRow = RowOfLine(iSelection);
  TavexDataStorage* lpRow = m_lpList->GetStorage(iRow);
  CHECK_RETURN(lpRow, false);
  if (!TavexDialog2(m_lpContext->lpTavexDialogInfos, m_lpContext->hWnd, lpRow)) return true;
  WriteLine(iSelection, iRow, true);
  Sort(false, m_lpList->GetSortColumn());
  return true;
}

bool TavexControlList::Delete(int iSelection) {
  if (iSelection < 0) return true;
  const String sText = GetLangString("Etes-vous s\xFBr de vouloir supprimer cet \xE9lement?");
  const String sCaption = GetLangString("Confirmation");
  if (MessageBoxA(m_lpContext->hWnd, sText.c_str(), sCaption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return true;
  const int iRow = RowOfLine(iSelection);
  SendMessageA(m_hWndControl, LVM_DELETEITEM, iSelection, 0);
  if (iRow < 0 || iRow >= m_lpList->GetNbItems()) {
    CONSOLETRACE_FAILED("LviDelete.lParam < lpList->GetNbItems()");
    return false;
  }
  m_lpList->DeleteItem(iRow);
  // The rows after the deleted one moved down by one: so do their lines'
  // parameters.
  const int iCount = static_cast<int>(SendMessageA(m_hWndControl, LVM_GETITEMCOUNT, 0, 0));
  for (int iPos = 0; iPos < iCount; ++iPos) {
    const int iLineRow = RowOfLine(iPos);
    if (iLineRow < iRow) continue;
    LVITEMA lvItem;
    ZeroMemory(&lvItem, sizeof lvItem);
    lvItem.mask = LVIF_PARAM;
    lvItem.iItem = iPos;
    lvItem.lParam = iLineRow - 1;
    SendMessageA(m_hWndControl, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lvItem));
  }
  if (iCount > 0) Select(iSelection < iCount ? iSelection : iCount - 1);
  UpdateButtons();
  return true;
}
