// The title items of the pop-up menus: measuring, drawing and the shared
// bitmap of bitmap-item menus.
//
// The banner: a band that runs from the active caption colour to its
// gradient partner (solid COLOR_HIGHLIGHT when the item is selected), the
// record's small icon at the left, then the text in the bold menu font
// (COLOR_CAPTIONTEXT, COLOR_HIGHLIGHTTEXT when selected). Bitmap-item
// menus show the same banner, painted once into the data's title bitmap.
//
// All of it runs on the user-interface thread, as menus do.
#include <new>

#include "MenuHelpers.h"
#include "WindowHelpers.h"

namespace {

// Inside the banner: kMarginX pixels left and right, kMarginY above and
// below the taller of the text and the icon, kIconGap between the icon
// and the text.
const int kMarginX = 6;
const int kMarginY = 3;
const int kIconGap = 4;
// The gradient is painted in at most this many bands.
const int kMaxBands = 64;

// dwFlags: record 0's icon was found in the instance.
const DWORD kFlagTitleIcon = 0x0001;

// The data CreateSubMenu finds the title bitmap in: the one created last
// and not destroyed yet.
MENUWINDOWUSERDATA* g_pLiveData = nullptr;

// A GDI object deleted with the wrapper.
template <typename Handle>
class GdiObject {
 public:
  explicit GdiObject(Handle handle = nullptr) : m_handle(handle) {}
  ~GdiObject() {
    if (m_handle) DeleteObject(m_handle);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  Handle get() const { return m_handle; }
  Handle release() {
    Handle handle = m_handle;
    m_handle = nullptr;
    return handle;
  }

 private:
  Handle m_handle;
};

// An icon destroyed with the wrapper.
class Icon {
 public:
  Icon(HINSTANCE hInstance, int iIcon) {
    if (hInstance && iIcon != 0)
      m_hIcon = static_cast<HICON>(LoadImageA(hInstance, MAKEINTRESOURCEA(iIcon), IMAGE_ICON,
                                              IconSize(), IconSize(), LR_DEFAULTCOLOR));
  }
  ~Icon() {
    if (m_hIcon) DestroyIcon(m_hIcon);
  }
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;
  HICON get() const { return m_hIcon; }
  static int IconSize() {
    const int size = GetSystemMetrics(SM_CXSMICON);
    return size > 0 ? size : 16;
  }

 private:
  HICON m_hIcon = nullptr;
};

// A memory device context compatible with the screen, with SaveDC taken:
// everything selected into it is undone before it is deleted.
class MemoryDC {
 public:
  MemoryDC() : m_hDC(CreateCompatibleDC(nullptr)) {
    if (m_hDC) m_iSaved = SaveDC(m_hDC);
  }
  ~MemoryDC() {
    if (!m_hDC) return;
    if (m_iSaved) RestoreDC(m_hDC, m_iSaved);
    DeleteDC(m_hDC);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return m_hDC; }

 private:
  HDC m_hDC;
  int m_iSaved = 0;
};

// Restores the state of a device context that is not ours on leaving.
class SavedDC {
 public:
  explicit SavedDC(HDC hDC) : m_hDC(hDC), m_iSaved(SaveDC(hDC)) {}
  ~SavedDC() {
    if (m_iSaved) RestoreDC(m_hDC, m_iSaved);
  }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;
  bool ok() const { return m_iSaved != 0; }

 private:
  HDC m_hDC;
  int m_iSaved;
};

// The menu font made bold; the GUI font's face when the menu's cannot be
// read.
HFONT CreateTitleFont() {
  LOGFONTA font;
  ZeroMemory(&font, sizeof font);
  NONCLIENTMETRICSA metrics;
  ZeroMemory(&metrics, sizeof metrics);
  metrics.cbSize = sizeof metrics;
  bool found = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) != 0;
  if (!found) {
    // Systems before Vista know the record without its last field.
    metrics.cbSize = sizeof metrics - sizeof metrics.iPaddedBorderWidth;
    found = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) != 0;
  }
  if (found)
    font = metrics.lfMenuFont;
  else if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font))
    return nullptr;
  font.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&font);
}

// Whether the record is one of the data's, and which.
int RecordIndex(const MENUWINDOWUSERDATA* pData, const SHOWMENU2ITEM* pRecord) {
  if (!pData->pItems || !pRecord) return -1;
  for (DWORD i = 0; i < pData->dwCount; ++i)
    if (&pData->pItems[i] == pRecord) return static_cast<int>(i);
  return -1;
}

bool IsHelpersId(const MENUWINDOWUSERDATA* pData, UINT uId) {
  return uId == pData->dwCommandBase || uId == pData->dwCommandBase + 1;
}

// The banner size of a record: its text in the title font, its icon when
// the instance has it, and the margins.
SIZE MeasureTitle(HINSTANCE hInstance, HFONT hFont, const SHOWMENU2ITEM& record, bool* pbIcon) {
  SIZE text = {0, 0};
  MemoryDC dc;
  if (dc.get()) {
    if (hFont) SelectObject(dc.get(), hFont);
    const char* lpszText = record.sText.c_str();
    if (!GetTextExtentPoint32A(dc.get(), lpszText, static_cast<int>(record.sText.size()), &text))
      text = SIZE{0, 0};
    if (text.cy == 0) {
      TEXTMETRICA metrics;
      if (GetTextMetricsA(dc.get(), &metrics)) text.cy = metrics.tmHeight;
    }
  }
  Icon icon(hInstance, record.iIcon);
  if (pbIcon) *pbIcon = icon.get() != nullptr;
  SIZE size = {kMarginX + text.cx + kMarginX, text.cy};
  if (icon.get()) {
    size.cx += Icon::IconSize() + kIconGap;
    if (size.cy < Icon::IconSize()) size.cy = Icon::IconSize();
  }
  size.cy += 2 * kMarginY;
  return size;
}

SIZE TitleSize(const MENUWINDOWUSERDATA* pData, int iRecord) {
  if (iRecord == 0) {
    SIZE size = {static_cast<LONG>(pData->dwTitleWidth), static_cast<LONG>(pData->dwTitleHeight)};
    return size;
  }
  return MeasureTitle(pData->hInstance, pData->hTitleFont, pData->pItems[iRecord], nullptr);
}

// Fills a rectangle with a colour without creating a brush.
void FillSolid(HDC hDC, const RECT& rect, COLORREF color) {
  SetBkColor(hDC, color);
  ExtTextOutA(hDC, rect.left, rect.top, ETO_OPAQUE, &rect, "", 0, nullptr);
}

BYTE Blend(BYTE from, BYTE to, int step, int steps) {
  return static_cast<BYTE>(from + (static_cast<int>(to) - from) * step / steps);
}

// Paints the banner of a record into rect; the caller keeps the context's
// state.
void PaintBanner(HDC hDC, const RECT& rect, HINSTANCE hInstance, HFONT hFont,
                 const SHOWMENU2ITEM& record, bool bSelected) {
  const int width = rect.right - rect.left;
  if (width <= 0 || rect.bottom <= rect.top) return;
  if (bSelected) {
    FillSolid(hDC, rect, GetSysColor(COLOR_HIGHLIGHT));
  } else {
    const COLORREF from = GetSysColor(COLOR_ACTIVECAPTION);
    const COLORREF to = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
    const int bands = width < kMaxBands ? width : kMaxBands;
    for (int band = 0; band < bands; ++band) {
      RECT part = rect;
      part.left = rect.left + width * band / bands;
      part.right = rect.left + width * (band + 1) / bands;
      const int last = bands > 1 ? bands - 1 : 1;
      FillSolid(hDC, part,
                RGB(Blend(GetRValue(from), GetRValue(to), band, last),
                    Blend(GetGValue(from), GetGValue(to), band, last),
                    Blend(GetBValue(from), GetBValue(to), band, last)));
    }
  }

  RECT text = rect;
  text.left += kMarginX;
  text.right -= kMarginX;
  Icon icon(hInstance, record.iIcon);
  if (icon.get()) {
    const int size = Icon::IconSize();
    const int top = rect.top + (rect.bottom - rect.top - size) / 2;
    DrawIconEx(hDC, text.left, top, icon.get(), size, size, 0, nullptr, DI_NORMAL);
    text.left += size + kIconGap;
  }
  if (hFont) SelectObject(hDC, hFont);
  SetBkMode(hDC, TRANSPARENT);
  SetTextColor(hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_CAPTIONTEXT));
  DrawTextA(hDC, record.sText.c_str(), static_cast<int>(record.sText.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The banner of record 0 as a bitmap compatible with the screen.
HBITMAP CreateTitleBitmap(const MENUWINDOWUSERDATA& data) {
  if (data.dwTitleWidth == 0 || data.dwTitleHeight == 0) return nullptr;
  HDC hScreen = GetDC(nullptr);
  if (!hScreen) return nullptr;
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(hScreen, static_cast<int>(data.dwTitleWidth),
                                                   static_cast<int>(data.dwTitleHeight)));
  ReleaseDC(nullptr, hScreen);
  if (!bitmap.get()) return nullptr;
  MemoryDC dc;
  if (!dc.get() || !SelectObject(dc.get(), bitmap.get())) return nullptr;
  const RECT rect = {0, 0, static_cast<LONG>(data.dwTitleWidth),
                     static_cast<LONG>(data.dwTitleHeight)};
  PaintBanner(dc.get(), rect, data.hInstance, data.hTitleFont, data.pItems[0], false);
  GdiFlush();
  return bitmap.release();
}

}  // namespace

MENUWINDOWUSERDATA* MenuWindowUserDataCreate(HINSTANCE hInstance, HWND hWnd, SHOWMENU2ITEM* pItems,
                                             int iCount) {
  if (!pItems || iCount <= 0) return nullptr;
  MENUWINDOWUSERDATA* pData = new (std::nothrow) MENUWINDOWUSERDATA();
  if (!pData) return nullptr;
  pData->dwSize = sizeof(MENUWINDOWUSERDATA);
  pData->dwCount = static_cast<DWORD>(iCount);
  pData->dwCommandBase = 0;
  pData->hInstance = hInstance;
  pData->hWnd = hWnd;
  pData->pItems = pItems;
  pData->hTitleFont = CreateTitleFont();
  if (!pData->hTitleFont) {
    delete pData;
    return nullptr;
  }
  bool bIcon = false;
  const SIZE size = MeasureTitle(hInstance, pData->hTitleFont, pItems[0], &bIcon);
  pData->dwTitleWidth = static_cast<DWORD>(size.cx);
  pData->dwTitleHeight = static_cast<DWORD>(size.cy);
  pData->dwFlags = bIcon ? kFlagTitleIcon : 0;
  pData->hTitleBitmap = CreateTitleBitmap(*pData);
  if (!pData->hTitleBitmap) {
    DeleteObject(pData->hTitleFont);
    delete pData;
    return nullptr;
  }
  g_pLiveData = pData;
  return pData;
}

void MenuWindowUserDataDestroy(MENUWINDOWUSERDATA* pData) {
  if (!pData) return;
  if (g_pLiveData == pData) g_pLiveData = nullptr;
  if (pData->hTitleBitmap) DeleteObject(pData->hTitleBitmap);
  if (pData->hTitleFont) DeleteObject(pData->hTitleFont);
  delete pData;
}

HMENU CreateSubMenu(HINSTANCE hInstance, HWND hWnd, SHOWMENU2ITEM* pItems, int iCount,
                    UINT uFirstId) {
  (void)hInstance;
  (void)hWnd;
  if (!pItems || iCount <= 0) return nullptr;
  HMENU hMenu = CreatePopupMenu();
  if (!hMenu) return nullptr;

  MENUITEMINFOA item;
  ZeroMemory(&item, sizeof item);
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STATE;
  item.wID = uFirstId;
  item.dwItemData = reinterpret_cast<ULONG_PTR>(&pItems[0]);
  item.fState = MFS_ENABLED;
  const MENUWINDOWUSERDATA* pLive = g_pLiveData;
  if (UseOwnerDrawItems()) {
    item.fType = MFT_OWNERDRAW;
  } else if (pLive && pLive->pItems == pItems && pLive->hTitleBitmap) {
    // The menu does not own the bitmap: DestroyMenu leaves it to the data.
    // MFT_BITMAP takes its handle in dwTypeData, which MIIM_TYPE sets.
    item.fMask = (item.fMask & ~MIIM_FTYPE) | MIIM_TYPE;
    item.fType = MFT_BITMAP;
    item.dwTypeData = reinterpret_cast<LPSTR>(pLive->hTitleBitmap);
  } else {
    item.fMask |= MIIM_STRING;
    item.fType = MFT_STRING;
    item.fState |= MFS_DEFAULT;
    item.dwTypeData = const_cast<LPSTR>(pItems[0].sText.c_str());
  }
  if (!InsertMenuItemA(hMenu, 0, TRUE, &item)) {
    DestroyMenu(hMenu);
    return nullptr;
  }
  if (item.fType == MFT_BITMAP) {
    SetMenuItemBitmapHandle(hMenu, 0, pLive->hTitleBitmap);
  }
  return hMenu;
}

void SetMenuItemBitmapHandle(HMENU hMenu, UINT uPosition, HBITMAP hBitmap) {
  // MIIM_TYPE may keep only the low word of the handle (its historical
  // contract); the item's bitmap field holds the whole one.
  MENUITEMINFOA bitmap;
  ZeroMemory(&bitmap, sizeof bitmap);
  bitmap.cbSize = sizeof bitmap;
  bitmap.fMask = MIIM_BITMAP;
  bitmap.hbmpItem = hBitmap;
  SetMenuItemInfoA(hMenu, uPosition, TRUE, &bitmap);
}

int OnMenu2MeasureItem(MENUWINDOWUSERDATA* pData, MEASUREITEMSTRUCT* lpMeasure) {
  if (!pData || !lpMeasure || lpMeasure->CtlType != ODT_MENU) return 0;
  if (!IsHelpersId(pData, lpMeasure->itemID)) return 0;
  const int iRecord =
      RecordIndex(pData, reinterpret_cast<const SHOWMENU2ITEM*>(lpMeasure->itemData));
  if (iRecord < 0) return 0;
  const SIZE size = TitleSize(pData, iRecord);
  lpMeasure->itemWidth = static_cast<UINT>(size.cx);
  lpMeasure->itemHeight = static_cast<UINT>(size.cy);
  return 1;
}

int OnMenu2DrawItem(MENUWINDOWUSERDATA* pData, DRAWITEMSTRUCT* lpDraw) {
  if (!pData || !lpDraw || lpDraw->CtlType != ODT_MENU || !lpDraw->hDC) return 0;
  if (!IsHelpersId(pData, lpDraw->itemID)) return 0;
  const int iRecord = RecordIndex(pData, reinterpret_cast<const SHOWMENU2ITEM*>(lpDraw->itemData));
  if (iRecord < 0) return 0;
  SavedDC saved(lpDraw->hDC);
  if (!saved.ok()) return 0;
  PaintBanner(lpDraw->hDC, lpDraw->rcItem, pData->hInstance, pData->hTitleFont,
              pData->pItems[iRecord], (lpDraw->itemState & ODS_SELECTED) != 0);
  return 1;
}
