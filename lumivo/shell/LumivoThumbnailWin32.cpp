// The thumbnail item at the head of the sub-menu for one image: measured
// and drawn by the object when menus are owner-drawn, with a framed
// picture above a line giving its size, depth and file size.
#include "LumivoLang.h"
#include "LumivoMenu.h"
#include "LumivoShell.h"
#include "LumivoTavex.h"
#include "Tavex.h"
#include "TavexLang.h"

namespace {

// The frame's thickness, read again at each use.
int Sunken() {
  const int iSunken = ReadMenuOptions().iSunken;
  return iSunken < 0 ? 0 : iSunken > 64 ? 64 : iSunken;
}

}  // namespace

MENUWINDOWUSERDATA* CLumivoMenu::HelpersData(MENUWINDOWUSERDATA& data) const {
  if (!LumivoMenuUserData) return nullptr;
  data = *LumivoMenuUserData;
  data.dwCommandBase = m_uFirstId;
  return &data;
}

String CLumivoMenu::GetInfoText() const {
  double v = static_cast<double>(m_nFileSize);
  const char* lpszUnit = kTextSizeUnits[0];
  bool bScaled = false;
  for (int iUnit = 1; iUnit < 5; ++iUnit) {
    if (v > 2048.0) {
      v /= 1024.0;
      lpszUnit = kTextSizeUnits[iUnit];
      bScaled = true;
    }
  }
  const String sUnit = GetLangString(lpszUnit);
  String sText;
  sText.format(bScaled ? "%dx%dx%d (%.2f %s)" : "%dx%dx%d (%.0f %s)",
               static_cast<int>(m_bmSource.bmWidth), static_cast<int>(m_bmSource.bmHeight),
               static_cast<int>(m_bmSource.bmBitsPixel), v, sUnit.c_str());
  return sText;
}

HRESULT CLumivoMenu::OnMeasureItem(MEASUREITEMSTRUCT* lpMeasure, LRESULT* plResult) {
  if (!lpMeasure) return S_OK;
  if (lpMeasure->itemID != m_uTopItemId || m_vPaths.empty()) {
    MENUWINDOWUSERDATA data;
    if (OnMenu2MeasureItem(HelpersData(data), lpMeasure) && plResult) *plResult = 1;
    return S_OK;
  }
  const int iSunken = Sunken();
  LONG lWidth = iSunken + m_bmThumbnail.bmWidth;
  LONG lHeight = iSunken + m_bmThumbnail.bmHeight;

  SIZE text = {0, 0};
  const String sInfo = GetInfoText();
  HDC hScreen = GetDC(nullptr);
  HDC hMemory = hScreen ? CreateCompatibleDC(hScreen) : nullptr;
  if (hMemory) {
    HGDIOBJ hOld = SelectObject(hMemory, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32A(hMemory, sInfo, static_cast<int>(sInfo.size()), &text);
    SelectObject(hMemory, hOld);
    DeleteDC(hMemory);
  }
  if (hScreen) ReleaseDC(nullptr, hScreen);

  if (text.cx > lWidth) lWidth = text.cx;
  lHeight += text.cy + 4;
  lpMeasure->itemWidth = static_cast<UINT>(lWidth);
  lpMeasure->itemHeight = static_cast<UINT>(lHeight);
  if (plResult) *plResult = 1;
  return S_OK;
}

HRESULT CLumivoMenu::OnDrawItem(DRAWITEMSTRUCT* lpDraw, LRESULT* plResult) {
  if (!lpDraw) return S_OK;
  if (lpDraw->itemID != m_uTopItemId || m_vPaths.empty()) {
    MENUWINDOWUSERDATA data;
    if (OnMenu2DrawItem(HelpersData(data), lpDraw) && plResult) *plResult = 1;
    return S_OK;
  }
  HDC hDC = lpDraw->hDC;
  const bool bSelected = (lpDraw->itemState & ODS_SELECTED) != 0;
  HBRUSH hBrush = CreateSolidBrush(GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (hBrush) {
    FillRect(hDC, &lpDraw->rcItem, hBrush);
    DeleteObject(hBrush);
  }

  const int iSunken = Sunken();
  RECT picture;
  picture.left = (lpDraw->rcItem.left + lpDraw->rcItem.right - m_bmThumbnail.bmWidth) / 2;
  picture.top = lpDraw->rcItem.top + iSunken + 1;
  picture.right = picture.left + m_bmThumbnail.bmWidth;
  picture.bottom = picture.top + m_bmThumbnail.bmHeight;
  InflateRect(&picture, iSunken, iSunken);
  for (int i = 0; i < iSunken; ++i) {
    Rectangle(hDC, picture.left, picture.top, picture.right, picture.bottom);
    InflateRect(&picture, -1, -1);
  }
  if (m_lpThumbnail && m_lpThumbnail->IsValid()) m_lpThumbnail->Stretch(hDC, picture, SRCCOPY);

  const String sInfo = GetInfoText();
  RECT text = lpDraw->rcItem;
  const int iOldMode = SetBkMode(hDC, TRANSPARENT);
  const COLORREF crOld =
      SetTextColor(hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  DrawTextA(hDC, sInfo, static_cast<int>(sInfo.size()), &text,
            DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
  SetTextColor(hDC, crOld);
  SetBkMode(hDC, iOldMode);
  if (plResult) *plResult = 1;
  return S_OK;
}
