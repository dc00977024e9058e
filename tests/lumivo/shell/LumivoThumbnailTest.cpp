// The thumbnail item: its description line, its size, and its drawing
// (frame, centred picture, text), on the handler's own object.
#include <gtest/gtest.h>

#include <string>

#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoMenu.h"
#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "ShellHostCore.h"

namespace {

const std::string kTypes = lumivotest::TypesFile({{"*.jpg", "5"}});

std::string RedPhoto(int iWidth, int iHeight) {
  return imagetest::MakeJpeg(iWidth, iHeight, [](int, int) {
    return imagetest::Rgba{230, 20, 20, 255};
  });
}

class Thumbnail : public lumivotest::PluginSettings {
 protected:
  ~Thumbnail() override {
    if (m_lpMenu) m_lpMenu->Release();
    if (m_hMenu) DestroyMenu(m_hMenu);
  }
  // The object initialised with one file and its menu built.
  CLumivoMenu* Menu(const std::string& sFile) {
    IDataObject* lpData = nullptr;
    EXPECT_EQ(shellhost::CreateHDropDataObject({sFile}, &lpData), S_OK);
    m_lpMenu = new CLumivoMenu();
    m_lpMenu->AddRef();
    EXPECT_EQ(m_lpMenu->Initialize(nullptr, lpData, nullptr), S_OK);
    lpData->Release();
    if (m_hMenu) DestroyMenu(m_hMenu);
    m_hMenu = CreatePopupMenu();
    EXPECT_EQ(HRESULT_CODE(m_lpMenu->QueryContextMenu(m_hMenu, 0, 100, 200, CMF_NORMAL)),
              kLumivoMenuIdCount);
    return m_lpMenu;
  }
  std::string File(const std::string& sName, const std::string& sBytes) {
    const std::string sPath = m_dir.file(sName);
    EXPECT_TRUE(testsupport::WriteBytes(sPath, sBytes));
    return sPath;
  }

  CLumivoMenu* m_lpMenu = nullptr;
  HMENU m_hMenu = nullptr;
};

TEST_F(Thumbnail, DescriptionGivesTheFileSizeInItsUnit) {
  ASSERT_TRUE(InitWith(kTypes));
  struct Case {
    std::size_t size;
    const char* lpszText;
  };
  // Files that are no pictures: the size is still read.
  const Case cases[] = {
      {1024, "0x0x0 (1024 Octets)"}, {2048, "0x0x0 (2048 Octets)"}, {2049, "0x0x0 (2.00 Ko)"},
      {3145728, "0x0x0 (3.00 Mo)"},  {5000000, "0x0x0 (4.77 Mo)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CLumivoMenu* lpMenu = Menu(File("file.jpg", std::string(c.size, '\0')));
    EXPECT_EQ(std::string(lpMenu->GetInfoText()), c.lpszText);
    EXPECT_FALSE(lpMenu->HasThumbnail());
    m_lpMenu->Release();
    m_lpMenu = nullptr;
  }
}

TEST_F(Thumbnail, TranslatedUnitAndTheSourcesSize) {
  const std::string sLanguage = File("english.lng", "[LanguageFile]\r\nMo=MB\r\n");
  ASSERT_TRUE(InitWith(kTypes + "[@Root]\r\nLanguageFile=" + sLanguage + "\r\n"));
  std::string photo = RedPhoto(640, 480);
  // Padded past 2 MB so that the unit is Mo.
  photo.append(3 * 1024 * 1024 - photo.size(), '\0');
  CLumivoMenu* lpMenu = Menu(File("photo.jpg", photo));
  EXPECT_EQ(std::string(lpMenu->GetInfoText()), "640x480x24 (3.00 MB)");
  ASSERT_TRUE(lpMenu->HasThumbnail());
  EXPECT_EQ(lpMenu->ThumbnailInfo().bmWidth, 128);
  EXPECT_EQ(lpMenu->ThumbnailInfo().bmHeight, 96);
}

// Pictures decoded by the image layer's libraries (the fixtures the build
// makes with Debian's tools): the line gives the size as the probe reads
// it, upright.
TEST_F(Thumbnail, WebpAndJpegTwoThousandShowTheirPictureAndSize) {
  ASSERT_TRUE(InitWith(lumivotest::TypesFile({{"*.webp;*.jp2;*.j2k", "5"}})));
  struct Case {
    const char* lpszName;
    const char* lpszSize;
    LONG width, height;  // the thumbnail's
  } const cases[] = {
      {"lossy.webp", "70x46x24", 70, 46}, {"turned.webp", "46x70x24", 46, 70},
      {"alpha.webp", "70x46x32", 70, 46}, {"rgb.jp2", "70x46x24", 70, 46},
      {"lossy.j2k", "70x46x24", 70, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    CLumivoMenu* lpMenu =
        Menu(File(c.lpszName, testsupport::FileBytes(std::string("codec-fixtures/") + c.lpszName)));
    // The file's size follows in its unit.
    EXPECT_EQ(std::string(lpMenu->GetInfoText()).rfind(std::string(c.lpszSize) + " (", 0), 0u)
        << lpMenu->GetInfoText();
    ASSERT_TRUE(lpMenu->HasThumbnail());
    EXPECT_EQ(lpMenu->ThumbnailInfo().bmWidth, c.width);
    EXPECT_EQ(lpMenu->ThumbnailInfo().bmHeight, c.height);
    m_lpMenu->Release();
    m_lpMenu = nullptr;
  }
}

// The thumbnail item and its line for a picture named in another script,
// deep below a path longer than 300 characters, with the language file in
// a folder whose name has an accent, named in the settings as they keep
// their texts (in the code page).
TEST_F(Thumbnail, ANameInAnyScriptInALongPathAndALanguageFileInAnAccentedFolder) {
  const std::string sLanguageFolder = m_dir.path() +
                                      "\\Donn\xE9"
                                      "es";
  ASSERT_TRUE(CreateDirectoryA(sLanguageFolder.c_str(), nullptr));
  const std::string sLanguage = sLanguageFolder + "\\english.lng";
  ASSERT_TRUE(testsupport::WriteBytes(sLanguage, "[LanguageFile]\r\nMo=MB\r\n"));
  ASSERT_TRUE(InitWith(kTypes + "[@Root]\r\nLanguageFile=" + sLanguage + "\r\n"));
  std::string sFolder = m_dir.path();
  while (sFolder.size() < 400) {
    sFolder += "\\\xE6\x9D\xB1\xE4\xBA\xAC \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 photos";
    ASSERT_TRUE(platform::CreateFolder(sFolder.c_str())) << sFolder;
  }
  const std::string sPath =
      sFolder + "\\\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC.jpg";
  std::string photo = RedPhoto(640, 480);
  photo.append(3 * 1024 * 1024 - photo.size(), '\0');
  ASSERT_TRUE(platform::WriteFileAtomically(sPath.c_str(), photo.data(), photo.size()));
  CLumivoMenu* lpMenu = Menu(sPath);
  EXPECT_EQ(std::string(lpMenu->GetInfoText()), "640x480x24 (3.00 MB)");
  ASSERT_TRUE(lpMenu->HasThumbnail());
  EXPECT_EQ(lpMenu->ThumbnailInfo().bmWidth, 128);
  EXPECT_EQ(lpMenu->ThumbnailInfo().bmHeight, 96);
}

// A drawing surface with the menu's colour, and the item drawn on it.
struct Surface {
  explicit Surface(int iWidth, int iHeight) : width(iWidth) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = iWidth;
    info.bmiHeader.biHeight = -iHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    hDC = CreateCompatibleDC(nullptr);
    hBitmap =
        CreateDIBSection(hDC, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&lpBits), nullptr, 0);
    hOld = SelectObject(hDC, hBitmap);
  }
  ~Surface() {
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
  }
  COLORREF At(int x, int y) const {
    const DWORD dw = lpBits[y * width + x];
    return RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
  }
  int width;
  HDC hDC = nullptr;
  HBITMAP hBitmap = nullptr;
  HGDIOBJ hOld = nullptr;
  DWORD* lpBits = nullptr;
};

bool Reddish(COLORREF cr) { return GetRValue(cr) > 180 && GetGValue(cr) < 80; }

TEST_F(Thumbnail, FrameOfSunkenOutlinesAroundTheCentredPicture) {
  for (int iSunken : {0, 3}) {
    SCOPED_TRACE(iSunken);
    ASSERT_TRUE(InitWith(kTypes + "[@Root]\r\nSunken=" + std::to_string(iSunken) + "\r\n"));
    CLumivoMenu* lpMenu = Menu(File("photo.jpg", RedPhoto(640, 480)));
    ASSERT_TRUE(lpMenu->HasThumbnail());
    const UINT uTop = lpMenu->TopItemId();
    ASSERT_EQ(uTop, 102u);

    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemID = uTop;
    LRESULT lResult = 0;
    ASSERT_EQ(
        lpMenu->HandleMenuMsg2(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &lResult),
        S_OK);
    EXPECT_EQ(lResult, 1);
    EXPECT_GE(measure.itemWidth, static_cast<UINT>(128 + iSunken));
    EXPECT_GT(measure.itemHeight, static_cast<UINT>(96 + iSunken + 4));

    // Wider than the item: the picture stays centred in the rectangle given.
    const int iWidth = 300, iHeight = static_cast<int>(measure.itemHeight);
    Surface surface(iWidth, iHeight);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = uTop;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hDC = surface.hDC;
    draw.rcItem = RECT{0, 0, iWidth, iHeight};
    lResult = 0;
    ASSERT_EQ(lpMenu->HandleMenuMsg(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), S_OK);
    ASSERT_EQ(lpMenu->OnDrawItem(&draw, &lResult), S_OK);
    EXPECT_EQ(lResult, 1);

    const COLORREF crMenu = GetSysColor(COLOR_MENU);
    const int iLeft = (iWidth - 128) / 2, iTop = iSunken + 1;
    EXPECT_TRUE(Reddish(surface.At(iLeft, iTop + 40)));
    EXPECT_TRUE(Reddish(surface.At(iLeft + 127, iTop + 95)));
    EXPECT_EQ(surface.At(iLeft + 60, iTop - iSunken - 1), crMenu);
    for (int i = 1; i <= iSunken; ++i) {
      // The outlines: the context's black pen, none of the menu's colour.
      EXPECT_EQ(surface.At(iLeft - i, iTop + 40), RGB(0, 0, 0)) << i;
      EXPECT_EQ(surface.At(iLeft + 60, iTop - i), RGB(0, 0, 0)) << i;
    }
    EXPECT_EQ(surface.At(iLeft - iSunken - 1, iTop + 40), crMenu);
    StorageExit();
    m_lpMenu->Release();
    m_lpMenu = nullptr;
  }
}

TEST_F(Thumbnail, OtherItemsGoToTheMenuHelpers) {
  ASSERT_TRUE(InitWith(kTypes));
  CLumivoMenu* lpMenu = Menu(File("photo.jpg", RedPhoto(64, 48)));
  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_MENU;
  measure.itemID = 150;
  LRESULT lResult = 0;
  EXPECT_EQ(lpMenu->HandleMenuMsg2(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &lResult),
            S_OK);
  EXPECT_EQ(lResult, 0);
  EXPECT_EQ(measure.itemWidth, 0u);
  // A message it does not handle, and no result to fill.
  EXPECT_EQ(lpMenu->HandleMenuMsg2(WM_INITMENUPOPUP, 0, 0, nullptr), S_OK);
  EXPECT_EQ(lpMenu->HandleMenuMsg2(WM_MEASUREITEM, 0, 0, nullptr), S_OK);
}

}  // namespace
