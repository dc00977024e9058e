// The plug-in's first-level menu entry as the file manager meets it: the
// class registered for the user, created by the shell host, handed the
// selection as an item array, its commands read; the same rows, texts,
// help texts and icons as the classic menu for the same selection, and the
// same effects when a command runs.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoMenu.h"
#include "LumivoSettingsFixture.h"
#include "LumivoShell.h"
#include "PluginCopy.h"
#include "ShellHostCore.h"
#include "TavexDialog.h"
#include "TestFiles.h"

namespace {

using shelltest::RegisteredPlugin;

std::string Picture(int iWidth, int iHeight) {
  return imagetest::MakeJpeg(iWidth, iHeight, [](int x, int y) {
    return imagetest::Rgba{static_cast<std::uint8_t>(x * 5), 120, static_cast<std::uint8_t>(y * 4),
                           255};
  });
}

const std::string kTypes = lumivotest::TypesFile({{"*.jpg;*.png", "5"}, {"*.txt", "2"}});

// No profile chooser: a conversion runs at once; its copies beside the
// sources, p_NAME_s.
const std::string kCopySettings =
    kTypes +
    "[@Root.Profiles]\r\nPressShiftForProfile=1\r\n[@Profile]\r\nWorkWithCopy=1\r\n"
    "WorkWithCopyPrefix=p_\r\nWorkWithCopySuffix=_s\r\n";

// The English language file of the sources, as the tests' folder reaches it.
std::string EnglishLanguage() {
  std::string bytes;
  EXPECT_TRUE(testsupport::ReadBytes(VANTORO_ENGLISH_LNG, bytes));
  return bytes;
}

// The rows the classic menu shows, one text each: kind, text, whether an
// icon shows, help text.
std::vector<std::string> ClassicRows(const std::vector<std::string>& vPaths) {
  shellhost::ContextMenu menu;
  std::vector<std::string> rows;
  if (!menu.Build(vPaths)) return rows;
  std::istringstream text(menu.Describe());
  std::string line;
  while (std::getline(text, line)) {
    // The sub-menu's rows, the title item (the helpers' first id) left out.
    if (line.rfind("  ", 0) != 0 || line.rfind("  0 id=1 ", 0) == 0) continue;
    std::istringstream fields(line);
    std::string sPosition, sId, sKind;
    fields >> sPosition >> sId >> sKind;
    const UINT uId = static_cast<UINT>(std::stoul(sId.substr(3)));
    std::string row = sKind;
    if (sKind != "separator") {
      const std::string::size_type uOpen = line.find('"');
      const std::string::size_type uClose = line.find('"', uOpen + 1);
      row += " \"" + line.substr(uOpen + 1, uClose - uOpen - 1) + "\"";
      if (line.find(" checkbitmaps") != std::string::npos) row += " icon";
      row += " help=" + menu.HelpText(uId);
    }
    rows.push_back(row);
  }
  return rows;
}

// The same of the first-level menu's shown sub-commands; *pnRows gets the
// count of every sub-command, hidden or not.
std::vector<std::string> ModernRows(const std::vector<std::string>& vPaths, int* pnRows) {
  shellhost::ExplorerMenu menu;
  std::vector<std::string> rows;
  *pnRows = 0;
  if (!menu.Build(vPaths)) return rows;
  for (const shellhost::ExplorerItem& item : menu.Items()) {
    if (item.depth == 0) {
      EXPECT_EQ(item.title, LUMIVO_PRODUCT_NAME);
      EXPECT_TRUE(item.flags & ECF_HASSUBCOMMANDS);
      EXPECT_EQ(item.state, static_cast<EXPCMDSTATE>(ECS_ENABLED));
      continue;
    }
    ++*pnRows;
    if (item.state & ECS_HIDDEN) continue;
    if (item.flags & ECF_ISSEPARATOR) {
      rows.push_back("separator");
      continue;
    }
    std::string row = "string \"" + item.title + "\"";
    if (!item.icon.empty()) row += " icon";
    row += " help=" + menu.ToolTip(item.id);
    rows.push_back(row);
  }
  return rows;
}

TEST(LumivoExplorerCommand, SameRowsAsTheClassicMenuForEveryKindOfSelection) {
  const std::string sNoTypes = lumivotest::TypesFile({});
  struct Case {
    const char* lpszName;
    const std::string* lpTypes;  // null: the first run's
    const char* lpszRoot;        // options of the main tree
    std::vector<std::string> vNames;
  };
  const Case cases[] = {
      {"one image", nullptr, "", {"photo.jpg"}},
      {"several images", nullptr, "", {"photo.jpg", "small.png"}},
      {"thumbnails off", &kTypes, "ImageInMenu=0\r\n", {"photo.jpg"}},
      {"an image that cannot be read", nullptr, "", {"broken.jpg"}},
      {"a folder", nullptr, "", {"folder"}},
      {"two folders", nullptr, "", {"folder", "album"}},
      {"folders and pictures", nullptr, "", {"photo.jpg", "folder", "small.png"}},
      {"a folder and a text file", nullptr, "", {"folder", "notes.txt"}},
      {"a text file", nullptr, "", {"notes.txt"}},
      {"a mixed selection", nullptr, "", {"photo.jpg", "notes.txt"}},
      {"no types at all", &sNoTypes, "", {"photo.jpg"}},
  };
  const std::string sEnglish = EnglishLanguage();
  for (const bool bEnglish : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.lpszName) + (bEnglish ? " (English)" : " (French)"));
      RegisteredPlugin plugin;
      std::string sRoot = c.lpszRoot;
      if (bEnglish) {
        ASSERT_TRUE(testsupport::WriteBytes(plugin.Plugin().File("english.lng"), sEnglish));
        sRoot += "LanguageFile=" + plugin.Plugin().File("english.lng") + "\r\n";
      }
      const std::string sSettings = (c.lpTypes ? *c.lpTypes : std::string()) +
                                    (sRoot.empty() ? std::string() : "[@Root]\r\n" + sRoot);
      ASSERT_TRUE(plugin.Plugin().Reload(sSettings));
      auto install = plugin.Plugin().Entry<shelltest::DllInstallFn>("DllInstall");
      ASSERT_TRUE(install && install(TRUE, L"user") == S_OK);
      plugin.Sample("photo.jpg", Picture(320, 240));
      plugin.Sample("small.png", imagetest::MakePng(40, 30, 2, [](int, int) {
                      return imagetest::Rgba{10, 200, 10, 255};
                    }));
      plugin.Sample("broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture"));
      plugin.Sample("notes.txt", "des notes\r\n");
      ASSERT_TRUE(testsupport::MakeFolder(plugin.Plugin().File("folder")));
      ASSERT_TRUE(testsupport::MakeFolder(plugin.Plugin().File("album")));
      std::vector<std::string> vPaths;
      for (const std::string& sName : c.vNames) vPaths.push_back(plugin.Plugin().File(sName));

      const std::vector<std::string> vClassic = ClassicRows(vPaths);
      ASSERT_GE(vClassic.size(), 6u);
      // The language file reached both: the first row in its language.
      EXPECT_EQ(
          vClassic[0].rfind(bEnglish ? "string \"Copy path\"" : "string \"Copier le chemin", 0), 0u)
          << vClassic[0];
      int nRows = 0;
      EXPECT_EQ(ModernRows(vPaths, &nRows), vClassic);
      // Every row of the table is a sub-command; those that do not apply
      // are hidden.
      EXPECT_EQ(nRows, kLumivoMenuEntryCount);
    }
  }
}

// Every icon location names an icon of the module: the entry's the product
// icon, each row's the icon form of its menu bitmap.
TEST(LumivoExplorerCommand, IconsAreIconsOfTheModule) {
  RegisteredPlugin plugin(kTypes);
  ASSERT_TRUE(plugin.Registered());
  const std::string sPhoto = plugin.Sample("photo.jpg", Picture(64, 48));
  shellhost::ExplorerMenu menu;
  ASSERT_TRUE(menu.Build({sPhoto}));
  std::set<std::string> icons;
  for (const shellhost::ExplorerItem& item : menu.Items())
    if (!item.icon.empty()) icons.insert(item.icon);
  // The entry's, and one for each row with a menu bitmap.
  std::size_t nIcons = 1;
  for (int iRow = 0; iRow < kLumivoMenuEntryCount; ++iRow)
    if (LumivoMenuEntries[iRow].iBitmap) ++nIcons;
  ASSERT_EQ(icons.size(), nIcons);
  for (const std::string& sIcon : icons) {
    SCOPED_TRACE(sIcon);
    const std::string::size_type uComma = sIcon.rfind(",-");
    ASSERT_NE(uComma, std::string::npos);
    const std::string sModule = sIcon.substr(0, uComma);
    EXPECT_EQ(lstrcmpiA(sModule.c_str(), plugin.Plugin().Path().c_str()), 0);
    const int iResource = std::stoi(sIcon.substr(uComma + 2));
    HICON hIcon = static_cast<HICON>(
        LoadImageA(plugin.Plugin().Module(), MAKEINTRESOURCEA(iResource), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(hIcon, nullptr);
    ICONINFO info = {};
    EXPECT_TRUE(GetIconInfo(hIcon, &info));
    BITMAP bm = {};
    if (info.hbmColor) GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(hIcon);
  }
}

// --- Commands ------------------------------------------------------------------

// The file names and contents of a folder, and its sub-folders', one line
// each.
std::string FolderContents(const std::string& sFolder) {
  std::string out;
  WIN32_FIND_DATAA find = {};
  HANDLE hFind = FindFirstFileA((sFolder + "\\*").c_str(), &find);
  if (hFind == INVALID_HANDLE_VALUE) return out;
  std::vector<std::string> names;
  do {
    const std::string sName = find.cFileName;
    if (sName != "." && sName != "..") names.push_back(sName);
  } while (FindNextFileA(hFind, &find));
  FindClose(hFind);
  std::sort(names.begin(), names.end());
  for (const std::string& sName : names) {
    const std::string sPath = sFolder + "\\" + sName;
    std::string bytes;
    if (testsupport::ReadBytes(sPath, bytes))
      out += sName + " " + std::to_string(std::hash<std::string>()(bytes)) + "\n";
    else
      out += sName + "/\n" + FolderContents(sPath);
  }
  return out;
}

void EndProcess(DWORD dwProcess) {
  HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, dwProcess);
  if (!hProcess) return;
  TerminateProcess(hProcess, 0);
  WaitForSingleObject(hProcess, 10000);
  CloseHandle(hProcess);
}

// The processes running now.
std::vector<PROCESSENTRY32W> Processes() {
  std::vector<PROCESSENTRY32W> processes;
  HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnapshot == INVALID_HANDLE_VALUE) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL bMore = Process32FirstW(hSnapshot, &entry); bMore;
       bMore = Process32NextW(hSnapshot, &entry))
    processes.push_back(entry);
  CloseHandle(hSnapshot);
  return processes;
}

// The command prompts this process started, ended, and the console hosts
// they started for themselves (one left behind would keep the test run's
// output open, and a prompt ended while it starts one may still do so):
// the number of prompts.
int EndPrompts() {
  std::set<DWORD> prompts;
  for (const PROCESSENTRY32W& entry : Processes()) {
    if (entry.th32ParentProcessID != GetCurrentProcessId() ||
        lstrcmpiW(entry.szExeFile, L"cmd.exe") != 0)
      continue;
    prompts.insert(entry.th32ProcessID);
    EndProcess(entry.th32ProcessID);
  }
  for (int iRound = 0; iRound < 10 && !prompts.empty(); ++iRound) {
    for (const PROCESSENTRY32W& entry : Processes())
      if (prompts.count(entry.th32ParentProcessID) ||
          (entry.th32ParentProcessID == GetCurrentProcessId() &&
           lstrcmpiW(entry.szExeFile, L"conhost.exe") == 0))
        EndProcess(entry.th32ProcessID);
    Sleep(50);
  }
  return static_cast<int>(prompts.size());
}

std::string ClipboardText() {
  std::string sText;
  if (!OpenClipboard(nullptr)) return sText;
  HANDLE hText = GetClipboardData(CF_TEXT);
  if (hText) {
    sText = static_cast<const char*>(GlobalLock(hText));
    GlobalUnlock(hText);
  }
  EmptyClipboard();
  CloseClipboard();
  return sText;
}

// Where the wallpaper is, taken away so that a command must make it anew.
std::string ForgetWallpaper() {
  char szWallpaper[MAX_PATH] = "";
  SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szWallpaper, 0);
  if (szWallpaper[0]) DeleteFileA(szWallpaper);
  return szWallpaper;
}

// One run of a command on a folder of samples, through one of the menus,
// and what it did: the window it opened (answered), the boxes, the
// clipboard (the folder's path as <folder>), the prompts started, the
// wallpaper, the folder afterwards.
struct CommandRun {
  const char* lpszClass;  // the window it opens (null: any class)
  const char* lpszTitle;  // null: none
  UINT uMessage;
  WPARAM wParam;
};

std::string EffectOf(const CommandRun& run, const std::string& sFolder,
                     const std::function<HRESULT(HWND)>& invoke) {
  ClipboardText();
  ForgetWallpaper();
  HWND hOwner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  bool bShown = false;
  HRESULT hr = E_FAIL;
  std::vector<std::string> boxes;
  {
    lumivotest::ErrorBoxes errors;
    dialogtest::Watchdog watchdog;
    if (run.lpszTitle)
      watchdog.OnWindow(run.lpszClass, run.lpszTitle, [&bShown, &run](HWND hWindow) {
        bShown = true;
        PostMessageA(hWindow, run.uMessage, run.wParam, 0);
      });
    hr = invoke(hOwner);
    EXPECT_FALSE(watchdog.TimedOut());
    // Gone before the box watcher stops: it reads the titles of this
    // thread's windows, which this thread answers only while it pumps.
    DestroyWindow(hOwner);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    boxes = errors.texts();
  }
  std::string out = "result " + std::to_string(hr) + (bShown ? " window shown\n" : "\n");
  for (const std::string& sBox : boxes) out += "box " + sBox + "\n";
  std::string sClipboard = ClipboardText();
  for (std::string::size_type at = sClipboard.find(sFolder); at != std::string::npos;
       at = sClipboard.find(sFolder))
    sClipboard.replace(at, sFolder.size(), "<folder>");
  out += "clipboard " + sClipboard + "\n";
  out += "prompts " + std::to_string(EndPrompts()) + "\n";
  char szWallpaper[MAX_PATH] = "";
  SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szWallpaper, 0);
  std::string wallpaper;
  if (szWallpaper[0] && testsupport::ReadBytes(szWallpaper, wallpaper))
    out += "wallpaper " + std::to_string(std::hash<std::string>()(wallpaper)) + "\n";
  return out + FolderContents(sFolder);
}

TEST(LumivoExplorerCommand, EveryCommandDoesWhatTheClassicMenusDoes) {
  RegisteredPlugin plugin(kCopySettings);
  ASSERT_TRUE(plugin.Registered());
  struct Case {
    const char* lpszVerb;  // the classic menu's
    CommandRun run;
    const char* lpszDone;  // in the effect when the command did its work
  };
  const Case cases[] = {
      {"MENU_COPYPATH", {nullptr, nullptr, 0, 0}, "clipboard <folder>\\a.jpg\r\n<folder>\\b.jpg\n"},
      {"MENU_CMDPROMPT", {nullptr, nullptr, 0, 0}, "prompts 1\n"},
      {"MENU_RENAMEREPLACE",
       {nullptr, "mode de remplacement", WM_TAVEXENDDIALOG, 2},
       "window shown"},
      {"MENU_REDUCEHERE", {nullptr, nullptr, 0, 0}, "p_a_s.jpg"},
      {"MENU_EXTRACTHERE", {nullptr, nullptr, 0, 0}, "p_b_s.bmp"},
      {"MENU_ROTATERIGHT", {nullptr, nullptr, 0, 0}, "p_a_s.jpg"},
      {"MENU_ROTATELEFT", {nullptr, nullptr, 0, 0}, "p_b_s.jpg"},
      {"MENU_SETWALLPAPER", {nullptr, nullptr, 0, 0}, "wallpaper "},
      {"MENU_PARAM", {nullptr, "Vantoro", WM_TAVEXENDDIALOG, 2}, "window shown"},
      {"MENU_ABOUT", {"#32770", LUMIVO_PRODUCT_TITLE, WM_COMMAND, IDOK}, "window shown"},
  };
  int iCase = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszVerb);
    // Each menu on a folder of its own holding the same pictures.
    std::string sEffects[2];
    std::string sText;  // the classic menu's text of the command
    for (int iMenu = 0; iMenu < 2; ++iMenu) {
      const std::string sFolder =
          plugin.Plugin().File("run" + std::to_string(iCase) + (iMenu ? "modern" : "classic"));
      ASSERT_TRUE(testsupport::MakeFolder(sFolder));
      const std::vector<std::string> vPaths = {sFolder + "\\a.jpg", sFolder + "\\b.jpg"};
      ASSERT_TRUE(testsupport::WriteBytes(vPaths[0], Picture(96, 64)));
      ASSERT_TRUE(testsupport::WriteBytes(vPaths[1], Picture(40, 60)));
      sEffects[iMenu] = EffectOf(c.run, sFolder, [&](HWND hOwner) -> HRESULT {
        if (iMenu == 0) {
          shellhost::ContextMenu menu;
          UINT uId = 0;
          std::string sVerb;
          if (!menu.Build(vPaths) || !menu.FindCommand(c.lpszVerb, &uId, &sVerb) ||
              !shellhost::MenuHasId(menu.Menu(), uId, &sText))
            return E_FAIL;
          return menu.Invoke(uId, hOwner);
        }
        shellhost::ExplorerMenu menu;
        UINT uId = 0;
        std::string sName;
        if (!menu.Build(vPaths) || !menu.FindCommand(sText, &uId, &sName)) return E_FAIL;
        return menu.Invoke(uId, hOwner);
      });
    }
    EXPECT_EQ(sEffects[1], sEffects[0]);
    // The command did its work.
    EXPECT_NE(sEffects[0].find("result 0"), std::string::npos) << sEffects[0];
    EXPECT_NE(sEffects[0].find(c.lpszDone), std::string::npos) << sEffects[0];
    ++iCase;
  }
}

}  // namespace

// The host program: a command found by its title; one that opens a modal
// dialog has it owned by the host's window (the site it gives), which
// --answer-ok answers.
TEST(LumivoExplorerCommand, TheHostProgramInvokesByTitleWithItsWindowAsOwner) {
  RegisteredPlugin plugin(kCopySettings);
  ASSERT_TRUE(plugin.Registered());
  const std::string sPhoto = plugin.Sample("photo.jpg", Picture(96, 64));
  char szHost[MAX_PATH] = "";
  GetFullPathNameA(SHELLHOST_EXE, MAX_PATH, szHost, nullptr);
  for (const char* lpszTitle : {"Rotation vers la droite (horaire)", "Options..."}) {
    SCOPED_TRACE(lpszTitle);
    std::string sCommand = std::string("\"") + szHost + "\" --answer-ok --modern --invoke \"" +
                           lpszTitle + "\" \"" + sPhoto + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    const bool bEnded = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!bEnded) TerminateProcess(process.hProcess, 3);
    DWORD dwCode = 1;
    GetExitCodeProcess(process.hProcess, &dwCode);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(dwCode, 0u);
  }
  EXPECT_TRUE(testsupport::FileExists(plugin.Plugin().File("p_photo_s.jpg")));
  // The options' OK wrote the settings file.
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadBytes(plugin.Plugin().File("Lumivo.INI"), bytes));
  EXPECT_NE(bytes, kCopySettings);
}
