// The plug-in as the file manager meets it: registered for the user, found
// and created by the shell host, handed a selection, asked for its menu;
// then commands invoked through the host.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <sstream>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoSettingsFixture.h"
#include "LumivoShell.h"
#include "PluginCopy.h"
#include "ShellHostCore.h"
#include "TavexDialog.h"

namespace {

using shelltest::PluginCopy;

std::string Photo(int iWidth, int iHeight) {
  return imagetest::MakeJpeg(iWidth, iHeight, [](int x, int y) {
    return imagetest::Rgba{static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 2), 90,
                           255};
  });
}

// A copy of the plug-in registered for the user, with a folder of sample
// files beside it; the registration goes with the object.
class RegisteredPlugin {
 public:
  explicit RegisteredPlugin(const std::string& sSettings = std::string()) {
    if (!m_plugin.Reload(sSettings)) return;
    auto install = m_plugin.Entry<shelltest::DllInstallFn>("DllInstall");
    m_bRegistered = install && install(TRUE, L"user") == S_OK;
  }
  ~RegisteredPlugin() {
    auto install = m_plugin.Entry<shelltest::DllInstallFn>("DllInstall");
    if (install) install(FALSE, L"user");
  }
  bool Registered() const { return m_bRegistered; }
  PluginCopy& Plugin() { return m_plugin; }
  std::string Sample(const std::string& sName, const std::string& sBytes) {
    // Joined as bytes of the ANSI code page, accents included.
    const std::string sPath = m_plugin.Dir().path() + "\\" + sName;
    EXPECT_TRUE(testsupport::WriteBytes(sPath, sBytes));
    return sPath;
  }

 private:
  PluginCopy m_plugin;
  bool m_bRegistered = false;
};

// The menu lines the plug-in's handler gave, the sub-menu's title line
// (the helpers') left out.
std::vector<std::string> MenuLines(const std::vector<std::string>& vPaths) {
  shellhost::ContextMenu menu;
  std::vector<std::string> lines;
  if (!menu.Build(vPaths)) return lines;
  std::istringstream text(menu.Describe());
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("  0 id=1 ", 0) == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// Builds the menu of the paths and runs the command of that verb, owned by
// hOwner: InvokeCommand's result, or E_FAIL when there is no such command.
HRESULT InvokeVerb(const std::vector<std::string>& vPaths, const char* lpszVerb,
                   HWND hOwner = nullptr) {
  shellhost::ContextMenu menu;
  UINT uId = 0;
  std::string sName;
  if (!menu.Build(vPaths) || !menu.FindCommand(lpszVerb, &uId, &sName)) return E_FAIL;
  return menu.Invoke(uId, hOwner);
}

const char kHandlerLine[] = "handler " LUMIVO_CLSID_TEXT " LumivoMenu ids 16";
const char kTitleItem[] = "0 id=3 string \"" LUMIVO_PRODUCT_TITLE "\" submenu";
const std::vector<std::string> kCommonHead = {
    "  1 id=4 string \"Copier le chemin complet\"",
    "  2 id=5 string \"Invite de commandes\"",
    "  3 id=6 string \"Renommer et remplacer...\"",
};
const std::vector<std::string> kImageRows = {
    "  4 id=7 separator",
    "  5 id=8 string \"R\xE9"
    "duire (.jpg)\" checked checkbitmaps",
    "  6 id=9 string \"D\xE9"
    "compresser (.bmp)\" checked checkbitmaps",
    "  7 id=10 string \"Rotation vers la droite (horaire)\" checked checkbitmaps",
    "  8 id=11 string \"Rotation vers la gauche (antihoraire)\" checked checkbitmaps",
    "  9 id=12 string \"Mettre en fond d'\xE9"
    "cran\"",
};

// The tail of the menu from the given position of its separator.
std::vector<std::string> Tail(int iPosition) {
  const char* const aTexts[] = {nullptr, "Options...\" checked checkbitmaps", "A propos...\"",
                                "Site Internet " LUMIVO_MAKER_NAME "\""};
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    std::string line = "  " + std::to_string(iPosition + i) + " id=" + std::to_string(13 + i);
    line += aTexts[i] ? std::string(" string \"") + aTexts[i] : std::string(" separator");
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The types of a first run, as a settings file to add options to.
const std::string kTypes = lumivotest::TypesFile({{"*.jpg;*.png", "5"}, {"*.txt", "2"}});

TEST(LumivoShellMenu, MenuOfEachKindOfSelection) {
  const std::string sNoThumbnails = kTypes + "[@Root]\r\nImageInMenu=0\r\n";
  const std::string sNoTypes = lumivotest::TypesFile({});
  struct Case {
    const char* lpszName;
    const std::string* lpSettings;  // null: the first run's settings
    std::vector<std::string> vNames;
    std::vector<std::string> vExpected;
  };
  const std::vector<std::string> kImageMenu =
      Join({{kHandlerLine, kTitleItem}, kCommonHead, kImageRows, Tail(10)});
  const std::vector<std::string> kPlainMenu =
      Join({{kHandlerLine, kTitleItem}, kCommonHead, Tail(4)});
  const Case cases[] = {
      {"one image",
       nullptr,
       {"photo.jpg"},
       Join({{kHandlerLine, "0 id=3 bitmap \"\" submenu bitmap=128x96"},
             kCommonHead,
             kImageRows,
             Tail(10)})},
      {"several images", nullptr, {"photo.jpg", "small.png"}, kImageMenu},
      {"thumbnails off", &sNoThumbnails, {"photo.jpg"}, kImageMenu},
      {"an image that cannot be read", nullptr, {"broken.jpg"}, kImageMenu},
      // Above 50 million pixels only a JPEG is decoded for a thumbnail.
      {"a huge picture that is no JPEG", nullptr, {"huge.png"}, kImageMenu},
      {"a folder", nullptr, {"folder"}, kPlainMenu},
      {"a text file", nullptr, {"notes.txt"}, kPlainMenu},
      {"a mixed selection", nullptr, {"photo.jpg", "notes.txt"}, kPlainMenu},
      {"no types at all", &sNoTypes, {"photo.jpg"}, kPlainMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    RegisteredPlugin plugin(c.lpSettings ? *c.lpSettings : std::string());
    ASSERT_TRUE(plugin.Registered());
    plugin.Sample("photo.jpg", Photo(640, 480));
    plugin.Sample("small.png", imagetest::MakePng(40, 30, 2, [](int, int) {
                    return imagetest::Rgba{10, 200, 10, 255};
                  }));
    plugin.Sample("broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture", 20));
    plugin.Sample("huge.png", imagetest::MakePlainPng(8000, 7000));
    plugin.Sample("notes.txt", "des notes\r\n");
    ASSERT_TRUE(testsupport::MakeFolder(plugin.Plugin().File("folder")));
    std::vector<std::string> vPaths;
    for (const std::string& sName : c.vNames) vPaths.push_back(plugin.Plugin().File(sName));
    EXPECT_EQ(MenuLines(vPaths), c.vExpected);
  }
}

TEST(LumivoShellMenu, ClipboardGetsThePathsOneALineWithTheirAccents) {
  RegisteredPlugin plugin;
  ASSERT_TRUE(plugin.Registered());
  const std::vector<std::string> vPaths = {plugin.Sample("un.txt", "1"),
                                           plugin.Sample("d\xE9j\xE0.txt", "2"),
                                           plugin.Sample("trois.jpg", Photo(32, 24))};
  EXPECT_EQ(InvokeVerb(vPaths, "MENU_COPYPATH"), S_OK);

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE hText = GetClipboardData(CF_TEXT);
  ASSERT_NE(hText, nullptr);
  const std::string sText = static_cast<const char*>(GlobalLock(hText));
  GlobalUnlock(hText);
  HANDLE hOem = GetClipboardData(CF_OEMTEXT);
  ASSERT_NE(hOem, nullptr);
  std::string sOem = static_cast<const char*>(GlobalLock(hOem));
  GlobalUnlock(hOem);
  HANDLE hWide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(hWide, nullptr);
  const std::wstring sWide = static_cast<const wchar_t*>(GlobalLock(hWide));
  GlobalUnlock(hWide);
  CloseClipboard();
  EXPECT_EQ(sText, vPaths[0] + "\r\n" + vPaths[1] + "\r\n" + vPaths[2]);
  EXPECT_NE(sWide.find(L"d\u00E9j\u00E0.txt"), std::wstring::npos);
  // The OEM form is the system's own from the text.
  std::string sOemExpected(sText.size(), '\0');
  CharToOemBuffA(sText.c_str(), &sOemExpected[0], static_cast<DWORD>(sText.size()));
  EXPECT_EQ(sOem, sOemExpected);
}

TEST(LumivoShellMenu, LogOfARightClickAndAReductionOfTwoFiles) {
  RegisteredPlugin plugin;
  const std::string sLog = plugin.Plugin().File("trace.log");
  // No profile chooser: the conversion runs at once.
  ASSERT_TRUE(plugin.Plugin().Reload(
      kTypes + "[@Root.Advanced]\r\nOptionLog=1\r\nOptionLogFileName=" + sLog +
      "\r\n[@Root.Profiles]\r\nPressShiftForProfile=1\r\n"));
  auto install = plugin.Plugin().Entry<shelltest::DllInstallFn>("DllInstall");
  ASSERT_TRUE(install && install(TRUE, L"user") == S_OK);
  const std::vector<std::string> vPaths = {plugin.Sample("a.jpg", Photo(200, 150)),
                                           plugin.Sample("b.jpg", Photo(160, 120))};
  {
    lumivotest::ErrorBoxes boxes;
    EXPECT_EQ(InvokeVerb(vPaths, "MENU_REDUCEHERE"), S_OK);
    EXPECT_TRUE(boxes.texts().empty());
  }
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadBytes(sLog, bytes));
  auto count = [&bytes](const std::string& sText) {
    int n = 0;
    for (std::size_t at = bytes.find(sText); at != std::string::npos;
         at = bytes.find(sText, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("CLumivoMenu::InvokeCommand(4) 4 MENU_REDUCEHERE"), 1);
  EXPECT_EQ(count("CLumivoMenu::InvokeCommand("), 1);
  EXPECT_EQ(count("ReduceFile(" + vPaths[0] + ")=="), 1);
  EXPECT_EQ(count("ReduceFile(" + vPaths[1] + ")=="), 1);
  EXPECT_EQ(count("ReduceFile("), 2);
}

// Runs a command of the menu of these paths, answering the window it opens
// (of that class, null: any, and a title holding the text) with the
// message given; true when the window showed and the command returned.
bool InvokeAnswering(const std::vector<std::string>& vPaths, const char* lpszVerb,
                     const char* lpszClass, const char* lpszTitle, UINT uMessage, WPARAM wParam) {
  HWND hOwner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  dialogtest::Watchdog watchdog;
  bool bShown = false;
  watchdog.OnWindow(lpszClass, lpszTitle, [&bShown, uMessage, wParam](HWND hWindow) {
    bShown = true;
    PostMessageA(hWindow, uMessage, wParam, 0);
  });
  const HRESULT hr = InvokeVerb(vPaths, lpszVerb, hOwner);
  DestroyWindow(hOwner);
  return hr == S_OK && bShown && !watchdog.TimedOut();
}

TEST(LumivoShellMenu, CommandsThatOpenWindowsReturnOnceTheyAreClosed) {
  RegisteredPlugin plugin(kTypes);
  ASSERT_TRUE(plugin.Registered());
  const std::vector<std::string> vPaths = {plugin.Sample("photo.jpg", Photo(64, 48))};
  EXPECT_TRUE(
      InvokeAnswering(vPaths, "MENU_ABOUT", "#32770", LUMIVO_PRODUCT_TITLE, WM_COMMAND, IDOK));
  EXPECT_TRUE(InvokeAnswering(vPaths, "MENU_PARAM", nullptr, "Vantoro", WM_TAVEXENDDIALOG, 2));
  EXPECT_TRUE(InvokeAnswering(vPaths, "MENU_RENAMEREPLACE", nullptr, "mode de remplacement",
                              WM_TAVEXENDDIALOG, 2));
  // Cancelled: the settings file is as it was, the file where it was.
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadBytes(plugin.Plugin().File("Lumivo.INI"), bytes));
  EXPECT_EQ(bytes, kTypes);
  EXPECT_TRUE(testsupport::FileExists(vPaths[0]));
}

TEST(LumivoShellMenu, WallpaperFromTheFirstSelectedImage) {
  RegisteredPlugin plugin(kTypes);
  ASSERT_TRUE(plugin.Registered());
  const std::vector<std::string> vPaths = {plugin.Sample("photo.jpg", Photo(64, 48)),
                                           plugin.Sample("other.jpg", Photo(32, 24))};
  lumivotest::ErrorBoxes boxes;
  EXPECT_EQ(InvokeVerb(vPaths, "MENU_SETWALLPAPER"), S_OK);
  EXPECT_TRUE(boxes.texts().empty());
  char szWallpaper[MAX_PATH] = "";
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szWallpaper, 0));
  const std::string sWallpaper = szWallpaper;
  EXPECT_NE(sWallpaper.find("LumivoWallpaper.bmp"), std::string::npos) << sWallpaper;
  EXPECT_TRUE(testsupport::FileExists(sWallpaper));
}

TEST(LumivoShellMenu, AThousandRightClicksLeakNothing) {
  RegisteredPlugin plugin;
  ASSERT_TRUE(plugin.Registered());
  const std::vector<std::string> vPaths = {plugin.Sample("photo.jpg", Photo(160, 120))};
  PROCESS_MEMORY_COUNTERS before, after;
  std::string sList;
  shellhost::ResourceCounts first, last;
  // A first round loads what stays for the module's life.
  ASSERT_TRUE(shellhost::RepeatCycle(vPaths, 20, &sList, &first, &last));
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  const DWORD dwGdi = dialogtest::GdiObjects(), dwUser = dialogtest::UserObjects();
  ASSERT_TRUE(shellhost::RepeatCycle(vPaths, 1000, &sList, &first, &last));
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  EXPECT_NE(sList.find("bitmap=128x96"), std::string::npos);
  EXPECT_EQ(dialogtest::GdiObjects(), dwGdi);
  EXPECT_EQ(dialogtest::UserObjects(), dwUser);
  EXPECT_LE(last.handles, first.handles + 2);
  EXPECT_LT(after.PagefileUsage, before.PagefileUsage + 4 * 1024 * 1024);
}

}  // namespace
