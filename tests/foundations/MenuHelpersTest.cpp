// The menu helpers on real menus and device contexts (Windows only).
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "MenuHelpers.h"
#include "WindowHelpers.h"

namespace {

const UINT kFirstId = 500;
// A colour that marks pixels no drawing has reached. The counts below hold only while the system
// colours being painted differ from it.
const COLORREF kUntouched = RGB(1, 2, 3);

// Lives as long as the module, as the plug-in's record does.
SHOWMENU2ITEM g_records[2] = {{2, 0, 0, "Vantoro v1.3.0.5 - menu.test"}, {2, 0, 0, "Second title"}};
SHOWMENU2ITEM g_stranger = {2, 0, 0, "Not one of the data's"};

// Owns one set-up of the helpers from creation to destruction; copying is off because two owners
// would destroy the same pointer twice. Creation can give null, so the tests check get() before
// they use the arrow.
class Data {
 public:
  explicit Data(int iCount = 1, HINSTANCE hInstance = GetModuleHandleA(nullptr),
                SHOWMENU2ITEM* pItems = g_records)
      : m_pData(MenuWindowUserDataCreate(hInstance, nullptr, pItems, iCount)) {}
  ~Data() { MenuWindowUserDataDestroy(m_pData); }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  MENUWINDOWUSERDATA* get() const { return m_pData; }
  MENUWINDOWUSERDATA* operator->() const { return m_pData; }

 private:
  MENUWINDOWUSERDATA* m_pData;
};

// Owns a menu handle, which DestroyMenu releases together with the items. Where a test also has a
// Data, the menu is declared after it and so goes first, while the title bitmap still exists.
class Menu {
 public:
  explicit Menu(HMENU hMenu) : m_hMenu(hMenu) {}
  ~Menu() {
    if (m_hMenu) DestroyMenu(m_hMenu);
  }
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  HMENU get() const { return m_hMenu; }

 private:
  HMENU m_hMenu;
};

// What position 0 of a menu holds.
struct TitleItem {
  UINT uId = 0;
  UINT fType = 0;
  UINT fState = 0;
  ULONG_PTR dwItemData = 0;
  HBITMAP hBitmap = nullptr;
  std::string sText;
};

// Reads position 0 in one call, then sorts out what came back by type: with MIIM_TYPE the same
// member carries a bitmap handle's low word or points at the text. A bitmap title therefore needs
// a second query with MIIM_BITMAP for the full handle, and an owner-drawn one leaves both hBitmap
// and sText empty.
TitleItem ReadTitle(HMENU hMenu) {
  TitleItem title;
  char text[256] = "";
  MENUITEMINFOA item;
  ZeroMemory(&item, sizeof item);
  item.cbSize = sizeof item;
  item.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_DATA;
  item.dwTypeData = text;
  item.cch = sizeof text;
  EXPECT_TRUE(GetMenuItemInfoA(hMenu, 0, TRUE, &item)) << GetLastError();
  title.uId = item.wID;
  title.fType = item.fType;
  title.fState = item.fState;
  title.dwItemData = item.dwItemData;
  if (item.fType & MFT_BITMAP) {
    MENUITEMINFOA bitmap;
    ZeroMemory(&bitmap, sizeof bitmap);
    bitmap.cbSize = sizeof bitmap;
    bitmap.fMask = MIIM_BITMAP;
    EXPECT_TRUE(GetMenuItemInfoA(hMenu, 0, TRUE, &bitmap)) << GetLastError();
    title.hBitmap = bitmap.hbmpItem;
    // The low word that MIIM_TYPE gives names the same bitmap.
    EXPECT_EQ(LOWORD(reinterpret_cast<ULONG_PTR>(item.dwTypeData)),
              LOWORD(reinterpret_cast<ULONG_PTR>(bitmap.hbmpItem)));
  } else if (!(item.fType & MFT_OWNERDRAW)) {
    title.sText = text;
  }
  return title;
}

// A 32-bit top-down DIB section in a memory device context, filled with
// kUntouched.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height) {
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height makes row 0 the top row, so y * m_width + x addresses pixels from the
    // top left as GDI does. At 32 bits a pixel a row needs no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_hDC = CreateCompatibleDC(nullptr);
    m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_pBits, nullptr, 0);
    if (m_hDC && m_hBitmap) m_hOld = SelectObject(m_hDC, m_hBitmap);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, kUntouched);
  }
  ~Canvas() {
    // A bitmap cannot be deleted properly while a context holds it, so the old one is put back
    // first, then bitmap and context are freed.
    if (m_hOld) SelectObject(m_hDC, m_hOld);
    if (m_hBitmap) DeleteObject(m_hBitmap);
    if (m_hDC) DeleteDC(m_hDC);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool ok() const { return m_hOld != nullptr; }
  HDC dc() const { return m_hDC; }
  COLORREF At(int x, int y) const {
    // GDI may still hold drawing calls in its batch; reading the bits without flushing could show
    // the state before them.
    GdiFlush();
    const std::uint32_t pixel = static_cast<const std::uint32_t*>(m_pBits)[y * m_width + x];
    // The pixel is 0x00RRGGBB and a COLORREF 0x00BBGGRR, so red and blue change places: RGB(1, 2,
    // 3) is stored as 0x00010203 and compared as 0x00030201.
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }
  // Right and bottom are exclusive, as usual for a RECT. There is no clipping, so the rectangle
  // must lie within the canvas.
  int Count(const RECT& rect, COLORREF color) const {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) count += At(x, y) == color;
    return count;
  }
  int CountOutside(const RECT& rect, COLORREF color) const {
    const RECT all = {0, 0, m_width, m_height};
    RECT inside;
    // Clipping keeps Count within the bits when the rectangle reaches past the edge. The result is
    // the total less what lies inside, so a 10 by 10 canvas of one colour with a 4 by 5 rectangle
    // gives 80.
    IntersectRect(&inside, &rect, &all);
    return Count(all, color) - Count(inside, color);
  }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  void Set(int x, int y, COLORREF color) {
    static_cast<std::uint32_t*>(m_pBits)[y * m_width + x] =
        (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  }
  int m_width;
  int m_height;
  HDC m_hDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hOld = nullptr;
  void* m_pBits = nullptr;
};

std::string Hex(COLORREF color) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06lX", static_cast<unsigned long>(color));
  return text;
}

MEASUREITEMSTRUCT Measure(UINT uType, UINT uId, const void* pData) {
  MEASUREITEMSTRUCT measure;
  ZeroMemory(&measure, sizeof measure);
  measure.CtlType = uType;
  measure.itemID = uId;
  // Odd sizes as markers: if they are still there after the call, the helper did not write to the
  // structure.
  measure.itemWidth = 7777;
  measure.itemHeight = 8888;
  measure.itemData = reinterpret_cast<ULONG_PTR>(pData);
  return measure;
}

DRAWITEMSTRUCT Draw(HDC hDC, const RECT& rect, UINT uType, UINT uId, const void* pData,
                    UINT uState) {
  DRAWITEMSTRUCT draw;
  ZeroMemory(&draw, sizeof draw);
  draw.CtlType = uType;
  draw.itemID = uId;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = uState;
  draw.hDC = hDC;
  draw.rcItem = rect;
  draw.itemData = reinterpret_cast<ULONG_PTR>(pData);
  return draw;
}

// Proves that the two counters react to a new object before the leak test further down relies on
// them; counters that stood still would let that test pass whatever was left behind.
TEST(MenuHelpers, ObjectCountsSeeNewObjects) {
  const DWORD gdi = dialogtest::GdiObjects();
  const DWORD user = dialogtest::UserObjects();
  ASSERT_GT(gdi, 0u);
  HBRUSH hBrush = CreateSolidBrush(RGB(1, 2, 3));
  HMENU hMenu = CreatePopupMenu();
  EXPECT_EQ(dialogtest::GdiObjects(), gdi + 1);
  EXPECT_EQ(dialogtest::UserObjects(), user + 1);
  DeleteObject(hBrush);
  DestroyMenu(hMenu);
  EXPECT_EQ(dialogtest::GdiObjects(), gdi);
  EXPECT_EQ(dialogtest::UserObjects(), user);
}

// The first icon group of a module with an integer id, 0 when none.
int FirstIconId(HMODULE hModule) {
  int found = 0;
  EnumResourceNamesA(
      hModule, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */,
      [](HMODULE, LPCSTR, LPSTR lpszName, LONG_PTR lParam) -> BOOL {
        // An integer id travels in the pointer itself with the upper bits zero; a real string is
        // passed over and the search goes on.
        if (!IS_INTRESOURCE(lpszName)) return TRUE;
        *reinterpret_cast<int*>(lParam) = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpszName));
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

TEST(MenuHelpers, CreateRejectsBadArguments) {
  struct Case {
    SHOWMENU2ITEM* pItems;
    int iCount;
  };
  for (const Case& c : {Case{nullptr, 1}, Case{g_records, 0}, Case{g_records, -1}}) {
    EXPECT_EQ(MenuWindowUserDataCreate(GetModuleHandleA(nullptr), nullptr, c.pItems, c.iCount),
              nullptr)
        << c.iCount;
    EXPECT_EQ(CreateSubMenu(GetModuleHandleA(nullptr), nullptr, c.pItems, c.iCount, kFirstId),
              nullptr)
        << c.iCount;
  }
  MenuWindowUserDataDestroy(nullptr);
  MEASUREITEMSTRUCT measure = Measure(ODT_MENU, 0, g_records);
  EXPECT_EQ(OnMenu2MeasureItem(nullptr, &measure), 0);
  Data data;
  ASSERT_NE(data.get(), nullptr);
  EXPECT_EQ(OnMenu2MeasureItem(data.get(), nullptr), 0);
  EXPECT_EQ(OnMenu2DrawItem(data.get(), nullptr), 0);
  EXPECT_EQ(OnMenu2DrawItem(nullptr, nullptr), 0);
}

TEST(MenuHelpers, CreateMeasuresTheTitleAndPaintsItsBitmap) {
  Data data(2);
  ASSERT_NE(data.get(), nullptr);
  EXPECT_EQ(data->dwSize, sizeof(MENUWINDOWUSERDATA));
  EXPECT_EQ(data->dwCount, 2u);
  EXPECT_EQ(data->dwCommandBase, 0u);
  EXPECT_EQ(data->pItems, g_records);
  // The command base is the sixth 32-bit field.
  EXPECT_EQ(reinterpret_cast<const DWORD*>(data.get())[5], data->dwCommandBase);
  ASSERT_NE(data->hTitleFont, nullptr);
  LOGFONTA font;
  ASSERT_TRUE(GetObjectA(data->hTitleFont, sizeof font, &font));
  EXPECT_GE(font.lfWeight, FW_BOLD);

  // At least the text in the bold font.
  HDC hDC = CreateCompatibleDC(nullptr);
  // Text is measured in whichever font the context holds, so the title font is selected first. It
  // belongs to data and is taken out again before the context goes.
  HGDIOBJ hOld = SelectObject(hDC, data->hTitleFont);
  SIZE text;
  GetTextExtentPoint32A(hDC, g_records[0].sText.c_str(), int(g_records[0].sText.size()), &text);
  SelectObject(hDC, hOld);
  DeleteDC(hDC);
  EXPECT_GT(data->dwTitleWidth, DWORD(text.cx));
  EXPECT_GT(data->dwTitleHeight, DWORD(text.cy));

  // The bitmap is the banner of record 0, at the measured size.
  ASSERT_NE(data->hTitleBitmap, nullptr);
  BITMAP bitmap;
  ASSERT_TRUE(GetObjectA(data->hTitleBitmap, sizeof bitmap, &bitmap));
  EXPECT_EQ(DWORD(bitmap.bmWidth), data->dwTitleWidth);
  EXPECT_EQ(DWORD(bitmap.bmHeight), data->dwTitleHeight);
  HDC hRead = CreateCompatibleDC(nullptr);
  hOld = SelectObject(hRead, data->hTitleBitmap);
  EXPECT_EQ(Hex(GetPixel(hRead, 0, 0)), Hex(GetSysColor(COLOR_ACTIVECAPTION)));
  SelectObject(hRead, hOld);
  DeleteDC(hRead);
}

TEST(MenuHelpers, AnIconWidensTheTitle) {
  HMODULE hShell = LoadLibraryA("shell32.dll");
  ASSERT_NE(hShell, nullptr);
  const int iIcon = FirstIconId(hShell);
  ASSERT_NE(iIcon, 0);
  // Equal texts and different icon ids, so a difference in size or pixels can come only from the
  // icon. noInstance has the id but no module to load it from and must measure like the record
  // without an icon.
  SHOWMENU2ITEM records[2] = {{2, iIcon, 0, g_records[0].sText}, {2, 0, 0, g_records[0].sText}};
  Data withIcon(1, hShell, &records[0]);
  Data withoutIcon(1, hShell, &records[1]);
  Data noInstance(1, nullptr, &records[0]);
  ASSERT_TRUE(withIcon.get() && withoutIcon.get() && noInstance.get());
  EXPECT_GE(withIcon->dwTitleWidth, withoutIcon->dwTitleWidth + GetSystemMetrics(SM_CXSMICON));
  EXPECT_GE(withIcon->dwTitleHeight, DWORD(GetSystemMetrics(SM_CYSMICON)));
  EXPECT_EQ(noInstance->dwTitleWidth, withoutIcon->dwTitleWidth);

  // Drawn: the icon's pixels differ from the banner's at the same place.
  RECT rect = {0, 0, LONG(withIcon->dwTitleWidth), LONG(withIcon->dwTitleHeight)};
  Canvas a(rect.right, rect.bottom), b(rect.right, rect.bottom);
  // Id 0 is answered because a new Data has a command base of 0 and nothing here changes it.
  DRAWITEMSTRUCT draw = Draw(a.dc(), rect, ODT_MENU, 0, &records[0], 0);
  ASSERT_EQ(OnMenu2DrawItem(withIcon.get(), &draw), 1);
  draw = Draw(b.dc(), rect, ODT_MENU, 0, &records[1], 0);
  ASSERT_EQ(OnMenu2DrawItem(withoutIcon.get(), &draw), 1);
  int differing = 0;
  const int size = GetSystemMetrics(SM_CXSMICON);
  for (int y = 0; y < rect.bottom; ++y)
    for (int x = 0; x < size + 6; ++x) differing += a.At(x, y) != b.At(x, y);
  EXPECT_GT(differing, 0);
  FreeLibrary(hShell);
}

TEST(MenuHelpers, SubMenuStartsWithTheTitleItem) {
  // The answer selects which form of title is expected below: owner-drawn, or else a bitmap while
  // matching data exists and bold text otherwise.
  const bool ownerDraw = UseOwnerDrawItems() != 0;
  {
    Data data;
    ASSERT_NE(data.get(), nullptr);
    // No argument carries data, yet the title is expected to use its bitmap: the helpers must find
    // the living set-up from the records. That makes the lifetime of data part of the input.
    Menu menu(CreateSubMenu(GetModuleHandleA(nullptr), nullptr, g_records, 1, kFirstId));
    ASSERT_NE(menu.get(), nullptr);
    EXPECT_EQ(GetMenuItemCount(menu.get()), 1);
    EXPECT_EQ(GetMenuItemID(menu.get(), 0), kFirstId);
    TitleItem title = ReadTitle(menu.get());
    EXPECT_EQ(title.uId, kFirstId);
    // The record's address is stored with the item and comes back as itemData in measure and draw
    // messages, where the helpers use it to recognise their own.
    EXPECT_EQ(title.dwItemData, reinterpret_cast<ULONG_PTR>(&g_records[0]));
    if (ownerDraw) {
      EXPECT_TRUE(title.fType & MFT_OWNERDRAW) << title.fType;
    } else {
      EXPECT_TRUE(title.fType & MFT_BITMAP) << title.fType;
      EXPECT_EQ(title.hBitmap, data->hTitleBitmap);
    }
    // The plug-in's rows go in from position 1 on.
    ASSERT_TRUE(InsertMenuA(menu.get(), 1, MF_BYPOSITION | MF_STRING, kFirstId + 3, "Row"));
    EXPECT_EQ(GetMenuItemID(menu.get(), 0), kFirstId);
    EXPECT_EQ(GetMenuItemID(menu.get(), 1), kFirstId + 3);

    // Records the data was not made from get the text title.
    SHOWMENU2ITEM other[1] = {{2, 0, 0, "Other title"}};
    Menu plain(CreateSubMenu(GetModuleHandleA(nullptr), nullptr, other, 1, kFirstId));
    ASSERT_NE(plain.get(), nullptr);
    title = ReadTitle(plain.get());
    if (!ownerDraw) {
      EXPECT_FALSE(title.fType & (MFT_BITMAP | MFT_OWNERDRAW)) << title.fType;
      EXPECT_EQ(title.sText, "Other title");
      EXPECT_TRUE(title.fState & MFS_DEFAULT);
    }
  }
  // Without data the title is a bold text item.
  if (!ownerDraw) {
    // The block above has destroyed data, so the very records that gave a bitmap now give text.
    // The other id shows that it comes from the argument.
    Menu menu(CreateSubMenu(GetModuleHandleA(nullptr), nullptr, g_records, 1, kFirstId + 10));
    ASSERT_NE(menu.get(), nullptr);
    TitleItem title = ReadTitle(menu.get());
    EXPECT_EQ(title.uId, kFirstId + 10);
    EXPECT_FALSE(title.fType & (MFT_BITMAP | MFT_OWNERDRAW)) << title.fType;
    EXPECT_EQ(title.sText, g_records[0].sText);
    EXPECT_TRUE(title.fState & MFS_DEFAULT);
  }
}

// Which items the helpers answer: their two ids, of menus, for their own
// records.
struct ItemCase {
  const char* name;
  UINT uType;
  int iOffset;  // from the command base
  const SHOWMENU2ITEM* pRecord;
  bool bHandled;
};
// With a base of 1000 and two records, ids 1000 and 1001 are answered while 999 and 1002 are not.
// The rejected rows break one condition at a time, so a failure names the check that went missing.
const ItemCase kItemCases[] = {
    {"title", ODT_MENU, 0, &g_records[0], true},
    {"second id", ODT_MENU, 1, &g_records[0], true},
    {"second record", ODT_MENU, 0, &g_records[1], true},
    {"next id", ODT_MENU, 2, &g_records[0], false},
    {"id before", ODT_MENU, -1, &g_records[0], false},
    {"a button", ODT_BUTTON, 0, &g_records[0], false},
    {"a list box", ODT_LISTBOX, 1, &g_records[0], false},
    {"a stranger record", ODT_MENU, 0, &g_stranger, false},
    {"no record", ODT_MENU, 0, nullptr, false},
};

TEST(MenuHelpers, MeasureAnswersOnlyItsOwnItems) {
  Data data(2);
  ASSERT_NE(data.get(), nullptr);
  data->dwCommandBase = 1000;
  // A set-up made from the second record alone supplies the reference size: the title size kept in
  // data describes record 0, and data must still answer correctly for the other.
  const Data second(1, GetModuleHandleA(nullptr), &g_records[1]);
  ASSERT_NE(second.get(), nullptr);
  for (const ItemCase& c : kItemCases) {
    MEASUREITEMSTRUCT measure = Measure(c.uType, UINT(1000 + c.iOffset), c.pRecord);
    EXPECT_EQ(OnMenu2MeasureItem(data.get(), &measure), c.bHandled ? 1 : 0) << c.name;
    if (!c.bHandled) {
      EXPECT_EQ(measure.itemWidth, 7777u) << c.name;
      EXPECT_EQ(measure.itemHeight, 8888u) << c.name;
    } else if (c.pRecord == &g_records[0]) {
      EXPECT_EQ(measure.itemWidth, data->dwTitleWidth) << c.name;
      EXPECT_EQ(measure.itemHeight, data->dwTitleHeight) << c.name;
    } else {
      EXPECT_EQ(measure.itemWidth, second->dwTitleWidth) << c.name;
      EXPECT_EQ(measure.itemHeight, second->dwTitleHeight) << c.name;
    }
  }
}

TEST(MenuHelpers, DrawAnswersOnlyItsOwnItems) {
  Data data(2);
  ASSERT_NE(data.get(), nullptr);
  data->dwCommandBase = 1000;
  const RECT rect = {4, 3, 4 + LONG(data->dwTitleWidth), 3 + LONG(data->dwTitleHeight)};
  for (const ItemCase& c : kItemCases) {
    Canvas canvas(rect.right + 4, rect.bottom + 3);
    ASSERT_TRUE(canvas.ok());
    DRAWITEMSTRUCT draw = Draw(canvas.dc(), rect, c.uType, UINT(1000 + c.iOffset), c.pRecord, 0);
    EXPECT_EQ(OnMenu2DrawItem(data.get(), &draw), c.bHandled ? 1 : 0) << c.name;
    const RECT all = {0, 0, canvas.width(), canvas.height()};
    const int untouched = canvas.Count(all, kUntouched);
    if (c.bHandled) {
      // Equal counts mean that no marked pixel is left inside the item, so it was painted in full.
      // Paint outside would lower both sides alike and is caught in the next test.
      EXPECT_EQ(untouched, canvas.CountOutside(rect, kUntouched)) << c.name;
    } else {
      EXPECT_EQ(untouched, canvas.width() * canvas.height()) << c.name;
    }
  }
}

TEST(MenuHelpers, DrawPaintsTheBannerAndRestoresTheContext) {
  Data data;
  ASSERT_NE(data.get(), nullptr);
  data->dwCommandBase = kFirstId;
  struct Case {
    UINT uState;
    COLORREF background;
    COLORREF text;
  };
  const Case cases[] = {
      {0, GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_CAPTIONTEXT)},
      {ODS_SELECTED, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)},
  };
  // 30 pixels wider than measured, since a menu can give an item more room than it asked for; the
  // selected case checks that the background reaches the right end.
  const RECT rect = {10, 5, 10 + LONG(data->dwTitleWidth) + 30, 5 + LONG(data->dwTitleHeight)};
  for (const Case& c : cases) {
    Canvas canvas(rect.right + 10, rect.bottom + 5);
    ASSERT_TRUE(canvas.ok());
    HGDIOBJ hFont = GetCurrentObject(canvas.dc(), OBJ_FONT);
    HGDIOBJ hBrush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    // Known odd values go in first, so a colour or mode the helper leaves changed shows up in the
    // checks at the end of the round.
    SetTextColor(canvas.dc(), RGB(9, 8, 7));
    SetBkColor(canvas.dc(), RGB(7, 8, 9));
    SetBkMode(canvas.dc(), OPAQUE);

    DRAWITEMSTRUCT draw = Draw(canvas.dc(), rect, ODT_MENU, kFirstId, &g_records[0], c.uState);
    ASSERT_EQ(OnMenu2DrawItem(data.get(), &draw), 1);
    EXPECT_EQ(Hex(canvas.At(rect.left, rect.top)), Hex(c.background)) << c.uState;
    EXPECT_EQ(Hex(canvas.At(rect.left + 1, rect.bottom - 1)), Hex(c.background)) << c.uState;
    if (c.uState & ODS_SELECTED) {
      EXPECT_EQ(Hex(canvas.At(rect.right - 1, rect.top)), Hex(c.background));
    }
    // The text shows in its colour; nothing outside the item is painted.
    EXPECT_GT(canvas.Count(rect, c.text), 10) << c.uState;
    // The canvas area less the item area is the size of the margins, so one pixel painted there
    // breaks the equality.
    EXPECT_EQ(
        canvas.CountOutside(rect, kUntouched),
        canvas.width() * canvas.height() - (rect.right - rect.left) * (rect.bottom - rect.top));

    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), hFont);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), hBrush);
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(9, 8, 7));
    EXPECT_EQ(GetBkColor(canvas.dc()), RGB(7, 8, 9));
    EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
  }
}

TEST(MenuHelpers, ManyMenusAndDrawingsLeaveNoObjectsBehind) {
  // One cycle first: whatever the system sets up once is not ours.
  {
    Data data;
    Menu menu(CreateSubMenu(GetModuleHandleA(nullptr), nullptr, g_records, 1, kFirstId));
  }
  const DWORD gdi = dialogtest::GdiObjects();
  const DWORD user = dialogtest::UserObjects();
  {
    Data data;
    ASSERT_NE(data.get(), nullptr);
    Canvas canvas(int(data->dwTitleWidth), int(data->dwTitleHeight));
    ASSERT_TRUE(canvas.ok());
    // A second baseline, taken with data and canvas alive, isolates the loop: menus, measuring and
    // drawing must add nothing. The first one is compared after they are destroyed.
    const DWORD gdiWithData = dialogtest::GdiObjects();
    const RECT rect = {0, 0, canvas.width(), canvas.height()};
    for (int i = 0; i < 1000; ++i) {
      // The first id moves through 500, 516 up to 596 and back. The data's base has to follow it,
      // or item 516 against base 500 would be 16 away and go unanswered.
      const UINT uFirst = kFirstId + UINT(i % 7) * 16;
      HMENU hMenu = CreateSubMenu(GetModuleHandleA(nullptr), nullptr, g_records, 1, uFirst);
      ASSERT_NE(hMenu, nullptr) << i;
      data->dwCommandBase = uFirst;
      if (i % 100 == 0 && !UseOwnerDrawItems()) {
        EXPECT_EQ(ReadTitle(hMenu).hBitmap, data->hTitleBitmap);
      }
      MEASUREITEMSTRUCT measure = Measure(ODT_MENU, uFirst, &g_records[0]);
      ASSERT_EQ(OnMenu2MeasureItem(data.get(), &measure), 1);
      DRAWITEMSTRUCT draw =
          Draw(canvas.dc(), rect, ODT_MENU, uFirst, &g_records[0], i % 2 ? ODS_SELECTED : 0);
      ASSERT_EQ(OnMenu2DrawItem(data.get(), &draw), 1);
      ASSERT_TRUE(DestroyMenu(hMenu));
    }
    EXPECT_EQ(dialogtest::GdiObjects(), gdiWithData);
  }
  for (int i = 0; i < 1000; ++i)
    MenuWindowUserDataDestroy(
        MenuWindowUserDataCreate(GetModuleHandleA(nullptr), nullptr, g_records, 2));
  EXPECT_EQ(dialogtest::GdiObjects(), gdi);
  EXPECT_EQ(dialogtest::UserObjects(), user);
}

// A window that hands its owner-draw messages to the helpers, as the
// plug-in does, and a menu shown through TrackPopupMenuEx.
struct Forwarding {
  MENUWINDOWUSERDATA* pData = nullptr;
  int iMeasured = 0;
  int iDrawn = 0;
};
// Global because a window procedure has no argument for test data; the test fills it before the
// menu is shown and clears it afterwards.
Forwarding g_forwarding;

// Returns TRUE early only for messages a helper has answered, and counts those; whatever the
// helpers decline falls through to the default procedure, so the counters show work done, not
// messages received.
LRESULT CALLBACK ForwardingProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  if (uMessage == WM_MEASUREITEM &&
      OnMenu2MeasureItem(g_forwarding.pData, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) {
    ++g_forwarding.iMeasured;
    return TRUE;
  }
  if (uMessage == WM_DRAWITEM &&
      OnMenu2DrawItem(g_forwarding.pData, reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) {
    ++g_forwarding.iDrawn;
    return TRUE;
  }
  return DefWindowProcA(hWnd, uMessage, wParam, lParam);
}

TEST(MenuHelpers, AShownOwnerDrawnMenuIsMeasuredAndDrawnByTheHelpers) {
  Data data;
  ASSERT_NE(data.get(), nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ForwardingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MenuHelpersTestOwner";
  RegisterClassA(&wc);
  HWND hOwner = CreateWindowExA(0, wc.lpszClassName, "menu owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hOwner, nullptr);
  Menu menu(CreateSubMenu(wc.hInstance, nullptr, g_records, 1, kFirstId));
  ASSERT_NE(menu.get(), nullptr);
  data->dwCommandBase = kFirstId;
  // Owner-drawn whatever this system prefers.
  MENUITEMINFOA item;
  ZeroMemory(&item, sizeof item);
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE | MIIM_DATA;
  item.fType = MFT_OWNERDRAW;
  item.dwItemData = reinterpret_cast<ULONG_PTR>(&g_records[0]);
  // Type and record pointer are set together: without the pointer in the item data the helpers
  // would not recognise the item.
  ASSERT_TRUE(SetMenuItemInfoA(menu.get(), 0, TRUE, &item));
  ASSERT_TRUE(InsertMenuA(menu.get(), 1, MF_BYPOSITION | MF_STRING, kFirstId + 3, "Row"));

  g_forwarding = Forwarding{data.get(), 0, 0};
  SetForegroundWindow(hOwner);
  {
    dialogtest::Watchdog watchdog;
    // TrackPopupMenuEx does not return while the menu is open, so the handler is installed
    // beforehand; "#32768" is the system's class for menu windows, and Escape closes the menu.
    watchdog.OnWindow("#32768", nullptr, [](HWND hMenuWindow) {
      PostMessageA(hMenuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, 150, 150, hOwner, nullptr);
  }
  EXPECT_GE(g_forwarding.iMeasured, 1);
  EXPECT_GE(g_forwarding.iDrawn, 1);
  // Cleared while data still exists, so the global never outlives the set-up it points to, and the
  // window is destroyed without it.
  g_forwarding = Forwarding{};
  DestroyWindow(hOwner);
}

}  // namespace

#endif  // _WIN32
