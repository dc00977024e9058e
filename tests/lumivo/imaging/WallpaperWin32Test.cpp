// The wallpaper: the picture stretched to the screen, written as a bitmap
// in the user's own folder and installed; the error box when it cannot be.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CxImage.h"
#include "ImageTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "PlatformFiles.h"
#include "TestSupport.h"

using testsupport::FileBytes;
using testsupport::WriteBytes;

namespace {

const char kError[] =
    "Impossible de d\xE9"
    "finir le papier peint du bureau";

std::string Installed() {
  char szPath[MAX_PATH] = "";
  SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szPath, 0);
  return szPath;
}

// The wallpaper setting and file as they were before each test.
class Wallpaper : public lumivotest::PluginSettings {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitWith(""));
    m_sPrevious = Installed();
    m_sFile = platform::LocalAppDataFolder() + "\\Vantoro\\LumivoWallpaper.bmp";
    ASSERT_GT(m_sFile.size(), std::string("\\Vantoro\\LumivoWallpaper.bmp").size());
    RemoveDirectoryA(m_sFile.c_str());
    platform::RemoveFile(m_sFile.c_str());
  }
  void TearDown() override {
    RemoveDirectoryA(m_sFile.c_str());
    platform::RemoveFile(m_sFile.c_str());
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(m_sPrevious.c_str()), 0);
  }
  std::string Picture(const char* lpszName, int iWidth, int iHeight) {
    const std::string sPath = m_files.file(lpszName);
    EXPECT_TRUE(WriteBytes(sPath, imagetest::MakePng(iWidth, iHeight, 2, imagetest::UniqueColour)));
    return sPath;
  }

  std::string m_sPrevious, m_sFile;
  testsupport::TempDir m_files;
};

// A portrait picture fills the landscape screen; a second one replaces the
// same file.
TEST_F(Wallpaper, StretchesThePictureToTheScreen) {
  const std::string sScreen = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                              std::to_string(GetSystemMetrics(SM_CYSCREEN));
  lumivotest::ErrorBoxes boxes;
  std::string first;
  for (const auto& picture : {Picture("portrait.png", 30, 60), Picture("other.png", 50, 20)}) {
    EXPECT_TRUE(SetWallpaper(nullptr, picture));
    CXIMAGESOURCEINFO info = {};
    ASSERT_TRUE(CxImage::ReadInfo(m_sFile.c_str(), CXIMAGE_FORMAT_BMP, info));
    EXPECT_EQ(std::to_string(info.dwWidth) + "x" + std::to_string(info.dwHeight), sScreen);
    EXPECT_TRUE(String(Installed()).strcmpi(m_sFile.c_str())) << Installed();
    EXPECT_NE(FileBytes(m_sFile), first);
    first = FileBytes(m_sFile);
  }
  EXPECT_TRUE(boxes.texts().empty());
}

// A palette picture stretched to the screen keeps the colours the
// stretching gives: the wallpaper is a true-colour bitmap.
TEST_F(Wallpaper, IsTrueColourForPalettePictures) {
  const std::string sPath = m_files.file("line.png");
  ASSERT_TRUE(
      WriteBytes(sPath, imagetest::MakePng(
                            8, 6, 3,
                            [](int x, int) {
                              return imagetest::Rgba{static_cast<std::uint8_t>(x % 2), 0, 0, 0};
                            },
                            {{0, 0, 0, 255}, {255, 255, 255, 255}}, 1)));
  EXPECT_TRUE(SetWallpaper(nullptr, sPath));
  CXIMAGESOURCEINFO info = {};
  ASSERT_TRUE(CxImage::ReadInfo(m_sFile.c_str(), CXIMAGE_FORMAT_BMP, info));
  EXPECT_EQ(info.wBpp, 24);
}

// Not a picture, or a file that cannot be written: the error box, and the
// wallpaper stays what it was.
TEST_F(Wallpaper, FailuresShowTheErrorBox) {
  const std::string sText = m_files.file("notes.txt");
  ASSERT_TRUE(WriteBytes(sText, "not a picture"));
  const std::string sPicture = Picture("photo.png", 40, 30);
  std::vector<std::string> texts;
  {
    lumivotest::ErrorBoxes boxes;
    EXPECT_FALSE(SetWallpaper(nullptr, sText));
    EXPECT_FALSE(testsupport::FileExists(m_sFile));
    // A folder holds the file's name.
    ASSERT_TRUE(CreateDirectoryA(m_sFile.c_str(), nullptr));
    EXPECT_FALSE(SetWallpaper(nullptr, sPicture));
    texts = boxes.texts();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{kError, kError}));
  EXPECT_EQ(Installed(), m_sPrevious);
}

}  // namespace
#endif  // _WIN32
