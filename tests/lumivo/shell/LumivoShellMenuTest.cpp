// The plug-in as the file manager meets it: registered for the user, found
// and created by the shell host, handed a selection, asked for its menu;
// then commands invoked through the host.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CxImage.h"
#include "DialogTestSupport.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoMenu.h"
#include "LumivoSettingsFixture.h"
#include "LumivoShell.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "PluginCopy.h"
#include "ShellHostCore.h"
#include "TavexDialog.h"

namespace {

using shelltest::PluginCopy;
using shelltest::RegisteredPlugin;

std::string Photo(int iWidth, int iHeight) {
  return imagetest::MakeJpeg(iWidth, iHeight, [](int x, int y) {
    return imagetest::Rgba{static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 2), 90,
                           255};
  });
}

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

const char kHandlerLine[] = "handler " LUMIVO_CLSID_TEXT " LumivoMenu ids 17";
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
  // Folders, with pictures or not: the conversions of their pictures, no
  // rotation, no wallpaper.
  const std::vector<std::string> kFolderMenu =
      Join({{kHandlerLine, kTitleItem},
            kCommonHead,
            std::vector<std::string>(kImageRows.begin(), kImageRows.begin() + 3),
            Tail(7)});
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
      {"a folder", nullptr, {"folder"}, kFolderMenu},
      {"two folders", nullptr, {"folder", "album"}, kFolderMenu},
      {"folders and pictures", nullptr, {"photo.jpg", "folder", "small.png"}, kFolderMenu},
      {"a folder and a text file", nullptr, {"folder", "notes.txt"}, kPlainMenu},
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
    plugin.Sample("broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture"));
    plugin.Sample("huge.png", imagetest::MakePlainPng(8000, 7000));
    plugin.Sample("notes.txt", "des notes\r\n");
    ASSERT_TRUE(testsupport::MakeFolder(plugin.Plugin().File("folder")));
    ASSERT_TRUE(testsupport::MakeFolder(plugin.Plugin().File("album")));
    std::vector<std::string> vPaths;
    for (const std::string& sName : c.vNames) vPaths.push_back(plugin.Plugin().File(sName));
    EXPECT_EQ(MenuLines(vPaths), c.vExpected);
  }
}

// The conversions' help texts speak of the folder's pictures when the
// selection holds a folder, of the selected pictures otherwise.
TEST(LumivoShellMenu, HelpTextsOfTheConversionsForFolders) {
  RegisteredPlugin plugin;
  ASSERT_TRUE(plugin.Registered());
  const std::string sPhoto = plugin.Sample("photo.jpg", Photo(64, 48));
  ASSERT_TRUE(testsupport::MakeFolder(plugin.Plugin().File("folder")));
  struct Case {
    std::vector<std::string> vPaths;
    const char* lpszReduce;
    const char* lpszExtract;
  } const cases[] = {
      {{sPhoto},
       "R\xE9"
       "duit la taille des images s\xE9lectionn\xE9"
       "es",
       "D\xE9"
       "compresse les images s\xE9lectionn\xE9"
       "es"},
      {{plugin.Plugin().File("folder"), sPhoto},
       "R\xE9"
       "duit la taille des images du dossier",
       "D\xE9"
       "compresse les images du dossier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszReduce);
    shellhost::ContextMenu menu;
    UINT uReduce = 0, uExtract = 0;
    std::string sName;
    ASSERT_TRUE(menu.Build(c.vPaths));
    ASSERT_TRUE(menu.FindCommand("MENU_REDUCEHERE", &uReduce, &sName));
    ASSERT_TRUE(menu.FindCommand("MENU_EXTRACTHERE", &uExtract, &sName));
    EXPECT_EQ(menu.HelpText(uReduce), c.lpszReduce);
    EXPECT_EQ(menu.HelpText(uExtract), c.lpszExtract);
  }
}

TEST(LumivoShellMenu, ClipboardGetsThePathsOneALineWithTheirAccents) {
  RegisteredPlugin plugin;
  ASSERT_TRUE(plugin.Registered());
  const std::vector<std::string> vPaths = {plugin.Sample("un.txt", "1"),
                                           plugin.Sample("d\xC3\xA9j\xC3\xA0.txt", "2"),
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
  // The code page's form of the text, the accents as they are there.
  EXPECT_EQ(sText, platform::Utf8ToCodePage(vPaths[0] + "\r\n" + vPaths[1] + "\r\n" + vPaths[2]));
  EXPECT_NE(sText.find("\\d\xE9j\xE0.txt\r\n"), std::string::npos);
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

// --- Conversions run by shell hosts, processes of their own, as several
// windows of the file manager would run them.

// The settings of a reduction in overwrite mode with no profile chooser.
std::string OverwriteSettings(bool bBackup) {
  return kTypes + "[@Root.Profiles]\r\nPressShiftForProfile=1\r\n[@Profile]\r\nWorkWithCopy=0\r\n" +
         "WorkWithCopyDoBackup=" + (bBackup ? "1" : "0") + "\r\n";
}

// shellhost.exe invoking one command on the paths, ended when the object
// goes if it has not ended by then.
class HostRun {
 public:
  // With an output file, the host's standard output and error go there.
  HostRun(const char* lpszVerb, const std::vector<std::string>& vPaths,
          const std::string& sOutput = std::string()) {
    char szHost[MAX_PATH] = "";
    GetFullPathNameA(SHELLHOST_EXE, MAX_PATH, szHost, nullptr);
    std::string sCommand = std::string("\"") + szHost + "\" --invoke " + lpszVerb;
    for (const std::string& sPath : vPaths) sCommand += " \"" + sPath + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    HANDLE hOutput = INVALID_HANDLE_VALUE;
    if (!sOutput.empty()) {
      SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
      hOutput = CreateFileA(sOutput.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (hOutput == INVALID_HANDLE_VALUE) return;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = hOutput;
      startup.hStdError = hOutput;
    }
    PROCESS_INFORMATION process = {};
    const BOOL bStarted =
        CreateProcessA(nullptr, &sCommand[0], nullptr, nullptr, hOutput != INVALID_HANDLE_VALUE, 0,
                       nullptr, nullptr, &startup, &process);
    if (hOutput != INVALID_HANDLE_VALUE) CloseHandle(hOutput);
    if (!bStarted) return;
    CloseHandle(process.hThread);
    m_hProcess = process.hProcess;
    m_dwId = process.dwProcessId;
  }
  ~HostRun() {
    Kill();
    if (m_hProcess) CloseHandle(m_hProcess);
  }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  DWORD Id() const { return m_dwId; }
  // True when it ended by itself within the time, with exit code 0.
  bool Ended(DWORD dwMilliseconds) {
    if (!m_hProcess || WaitForSingleObject(m_hProcess, dwMilliseconds) != WAIT_OBJECT_0)
      return false;
    DWORD dwCode = 1;
    GetExitCodeProcess(m_hProcess, &dwCode);
    return dwCode == 0;
  }
  void Kill() {
    if (m_hProcess && WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(m_hProcess, 3);
      WaitForSingleObject(m_hProcess, 30000);
    }
  }

 private:
  HANDLE m_hProcess = nullptr;
  DWORD m_dwId = 0;
};

// Answers the "Vantoro" boxes of the given processes while it lives: the
// replace question as given, any other box with Ignore.
class HostBoxes {
 public:
  HostBoxes(std::vector<DWORD> vProcesses, int iReplaceAnswer)
      : m_vProcesses(std::move(vProcesses)),
        m_iReplaceAnswer(iReplaceAnswer),
        m_thread([this] { Run(); }) {}
  ~HostBoxes() {
    m_bStop = true;
    m_thread.join();
  }
  HostBoxes(const HostBoxes&) = delete;
  HostBoxes& operator=(const HostBoxes&) = delete;

 private:
  void Run() {
    while (!m_bStop) {
      EnumWindows(
          [](HWND hWnd, LPARAM lParam) -> BOOL {
            const HostBoxes* self = reinterpret_cast<const HostBoxes*>(lParam);
            DWORD dwProcess = 0;
            GetWindowThreadProcessId(hWnd, &dwProcess);
            if (std::find(self->m_vProcesses.begin(), self->m_vProcesses.end(), dwProcess) ==
                    self->m_vProcesses.end() ||
                !IsWindowVisible(hWnd) || dialogtest::ClassName(hWnd) != "#32770" ||
                dialogtest::Text(hWnd) != "Vantoro")
              return TRUE;
            const bool bQuestion =
                dialogtest::MessageBoxText(hWnd).find("Le remplacer?") != std::string::npos;
            PostMessageA(hWnd, WM_COMMAND, bQuestion ? self->m_iReplaceAnswer : IDIGNORE, 0);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(this));
      Sleep(50);
    }
  }

  const std::vector<DWORD> m_vProcesses;
  const int m_iReplaceAnswer;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

// A whole JPEG of that size: its every pixel decodes.
bool WholeJpeg(const std::string& sPath, DWORD dwWidth, DWORD dwHeight) {
  CxImage image(sPath.c_str(), CXIMAGE_FORMAT_JPG);
  return image.IsValid() && image.GetWidth() == dwWidth && image.GetHeight() == dwHeight;
}

// Six hosts reducing the same twelve photos at once, in overwrite mode
// with backups: each photo is converted by one of them at a time; the
// others find its backup, ask, and (No for all) leave it. Every original
// is there afterwards as its ".bak". A photo's path never stands empty
// meanwhile: every host finds the reduction in its menu.
TEST(LumivoShellMenu, HostsReducingTheSamePhotosAtOnceLoseNoOriginal) {
  RegisteredPlugin plugin(OverwriteSettings(true));
  ASSERT_TRUE(plugin.Registered());
  std::vector<std::string> vPaths, originals;
  for (int i = 0; i < 12; ++i) {
    originals.push_back(Photo(1200 + i, 900));
    vPaths.push_back(plugin.Sample("photo" + std::to_string(i) + ".jpg", originals.back()));
  }
  {
    std::vector<std::unique_ptr<HostRun>> hosts;
    std::vector<DWORD> vIds;
    std::vector<std::string> vOutputs;
    for (int i = 0; i < 6; ++i) {
      vOutputs.push_back(plugin.Plugin().File("host" + std::to_string(i) + ".txt"));
      hosts.emplace_back(new HostRun("MENU_REDUCEHERE", vPaths, vOutputs.back()));
      vIds.push_back(hosts.back()->Id());
    }
    HostBoxes boxes(vIds, LUMIVOANSWER_NOTOALL);
    for (int i = 0; i < 6; ++i) {
      const bool bEnded = hosts[i]->Ended(120000);
      const std::string sOutput = testsupport::FileBytes(vOutputs[i]);
      EXPECT_TRUE(bEnded) << sOutput;
      EXPECT_NE(sOutput.find("invoked"), std::string::npos) << sOutput;
    }
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(testsupport::FileBytes(vPaths[i] + ".bak"), originals[i]) << i;
    EXPECT_TRUE(WholeJpeg(vPaths[i], 1200 + i, 900)) << i;
  }
}

// A host killed at any moment of a reduction of pictures to JPEG files
// leaves every source under its own name, under its ".bak" (only when
// backups are asked), or its whole output in its place; a host started
// afterwards converts what is left (the killed host's hold on the files
// counts for nothing).
TEST(LumivoShellMenu, AKilledHostLeavesEverySourceOrItsWholeOutput) {
  RegisteredPlugin plugin(OverwriteSettings(false));
  ASSERT_TRUE(plugin.Registered());
  const std::string png = imagetest::MakePng(1600, 1200, 2, imagetest::UniqueColour);
  const int kFiles = 24;
  auto Batch = [&](const std::string& sFolder) {
    EXPECT_TRUE(testsupport::MakeFolder(plugin.Plugin().File(sFolder)));
    std::vector<std::string> vPaths;
    for (int i = 0; i < kFiles; ++i)
      vPaths.push_back(plugin.Sample(sFolder + "\\p" + std::to_string(i) + ".png", png));
    return vPaths;
  };
  auto Base = [](const std::string& sPath) { return sPath.substr(0, sPath.size() - 4); };
  for (bool bBackup : {false, true}) {
    SCOPED_TRACE(bBackup);
    ASSERT_TRUE(
        testsupport::WriteBytes(plugin.Plugin().File("Lumivo.INI"), OverwriteSettings(bBackup)));
    // A whole run first: how long it takes.
    const std::vector<std::string> vWhole = Batch(bBackup ? "whole_bak" : "whole");
    const DWORD dwStart = GetTickCount();
    {
      HostRun host("MENU_REDUCEHERE", vWhole);
      ASSERT_TRUE(host.Ended(120000));
    }
    const DWORD dwWhole = GetTickCount() - dwStart;
    for (const std::string& sPath : vWhole)
      EXPECT_TRUE(WholeJpeg(Base(sPath) + ".jpg", 1600, 1200));
    for (int iMoment = 1; iMoment <= 4; ++iMoment) {
      SCOPED_TRACE(iMoment);
      const std::vector<std::string> vPaths =
          Batch((bBackup ? "killed_bak" : "killed") + std::to_string(iMoment));
      {
        HostRun host("MENU_REDUCEHERE", vPaths);
        Sleep(dwWhole * (iMoment * 2 + 1) / 10);
        host.Kill();
      }
      std::vector<std::string> vLeft;
      for (const std::string& sPath : vPaths) {
        const bool bSource = testsupport::FileExists(sPath) && testsupport::FileBytes(sPath) == png;
        const bool bKept = testsupport::FileExists(sPath + ".bak");
        const std::string sOutput = Base(sPath) + ".jpg";
        if (testsupport::FileExists(sOutput)) {
          EXPECT_TRUE(WholeJpeg(sOutput, 1600, 1200)) << sOutput;
        }
        EXPECT_TRUE(bSource || (bKept && testsupport::FileBytes(sPath + ".bak") == png) ||
                    WholeJpeg(sOutput, 1600, 1200))
            << sPath;
        if (!bBackup) {
          EXPECT_FALSE(bKept) << sPath;
        }
        if (bSource) vLeft.push_back(sPath);
      }
      // An output made just before the kill, its source not yet removed,
      // is asked about: Yes for all.
      HostRun again("MENU_REDUCEHERE", vLeft);
      HostBoxes boxes({again.Id()}, LUMIVOANSWER_YESTOALL);
      ASSERT_TRUE(vLeft.empty() || again.Ended(120000));
      for (const std::string& sPath : vLeft)
        EXPECT_TRUE(WholeJpeg(Base(sPath) + ".jpg", 1600, 1200)) << sPath;
    }
  }
}

// --- Names in any script and paths of any length -----------------------------

// The names of the samples, in UTF-8: Greek, Japanese, Arabic, a Latin
// letter with an accent beside a character no code page has, and a name
// that is only such a character.
const std::vector<std::string> kScriptNames = {
    "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.png",
    "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC.jpg",
    "\xD8\xB5\xD9\x88\xD8\xB1\xD8\xA9.jpg",
    "caf\xC3\xA9 \xE2\x98\x95.jpg",
    "\xE2\x98\x95.jpg",
};

// The length of a UTF-8 text in UTF-16 units.
std::size_t WideLength(const std::string& sText) {
  std::u16string sWide;
  EXPECT_TRUE(platform::WidenUtf8(sText.data(), sText.size(), sWide)) << sText;
  return sWide.size();
}

std::wstring Wide(const std::string& sText) {
  std::u16string sWide;
  EXPECT_TRUE(platform::WidenUtf8(sText.data(), sText.size(), sWide)) << sText;
  return std::wstring(sWide.begin(), sWide.end());
}

// A folder of the plug-in's sample folder whose names mix those scripts,
// nested until its own path is longer than 300 characters: made with the
// plug-in's own file layer, which takes UTF-8.
std::string DeepFolder(RegisteredPlugin& plugin) {
  std::string sFolder = plugin.Plugin().Dir().path();
  const std::string sPart =
      "\xCE\xA6\xCF\x89\xCF\x84\xCE\xBF \xE5\x86\x99\xE7\x9C\x9F "
      "\xD8\xB5\xD9\x88\xD8\xB1 photos de vacances";
  while (WideLength(sFolder) <= 300) {
    sFolder += "\\" + sPart;
    EXPECT_TRUE(platform::CreateFolder(sFolder.c_str())) << sFolder;
  }
  return sFolder;
}

// A picture of that name: a PNG for a ".png", else a JPEG.
std::string Picture(const std::string& sName) {
  if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".png") == 0)
    return imagetest::MakePng(64, 48, 2, imagetest::UniqueColour);
  return Photo(64, 48);
}

std::string Bytes(const std::string& sPath) {
  std::string sBytes;
  return platform::ReadWholeFile(sPath.c_str(), sBytes) == platform::FileReadStatus::Ok
             ? sBytes
             : std::string("(unreadable)");
}

bool Write(const std::string& sPath, const std::string& sBytes) {
  return platform::WriteFileAtomically(sPath.c_str(), sBytes.data(), sBytes.size());
}

// The settings of a conversion without the profile chooser: copy mode with
// a prefix and a suffix, or overwrite mode with backups.
std::string ConversionSettings(bool bCopy) {
  return kTypes + "[@Root.Profiles]\r\nPressShiftForProfile=1\r\n[@Profile]\r\nWorkWithCopy=" +
         (bCopy ? "1" : "0") +
         "\r\nWorkWithCopyPrefix=p_\r\nWorkWithCopySuffix=_s\r\nWorkWithCopyDoBackup=1\r\n";
}

// The output of a conversion in copy mode with those settings.
std::string CopyOutput(const std::string& sFolder, const std::string& sName,
                       const char* lpszExtension) {
  const std::string::size_type nDot = sName.rfind('.');
  return sFolder + "\\p_" + sName.substr(0, nDot) + "_s." +
         (lpszExtension ? lpszExtension : sName.substr(nDot + 1));
}

// Every conversion on names in any script, deep below a path longer than
// 300 characters: the outputs are named as the copy rules say and hold the
// pictures, the sources stay as they were (copy mode) or live on as their
// ".bak" (overwrite mode).
TEST(LumivoShellMenu, ConversionsKeepNamesInAnyScriptAndPathsOfAnyLength) {
  RegisteredPlugin plugin(ConversionSettings(true));
  ASSERT_TRUE(plugin.Registered());
  const std::string sDeep = DeepFolder(plugin);
  struct Case {
    const char* lpszVerb;
    const char* lpszExtension;  // of the output; null: the source's
    DWORD dwWidth, dwHeight;
  };
  const Case cases[] = {
      {"MENU_REDUCEHERE", "jpg", 64, 48},
      {"MENU_EXTRACTHERE", "bmp", 64, 48},
      {"MENU_ROTATERIGHT", nullptr, 48, 64},
      {"MENU_ROTATELEFT", nullptr, 48, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszVerb);
    const std::string sFolder = sDeep + "\\" + c.lpszVerb;
    ASSERT_TRUE(platform::CreateFolder(sFolder.c_str()));
    std::vector<std::string> vPaths;
    for (const std::string& sName : kScriptNames) {
      vPaths.push_back(sFolder + "\\" + sName);
      ASSERT_TRUE(Write(vPaths.back(), Picture(sName))) << vPaths.back();
    }
    lumivotest::ErrorBoxes boxes;
    ASSERT_EQ(InvokeVerb(vPaths, c.lpszVerb), S_OK);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>());
    for (const std::string& sName : kScriptNames) {
      const std::string sOutput = CopyOutput(sFolder, sName, c.lpszExtension);
      CxImage image(sOutput.c_str(), CXIMAGE_FORMAT_UNKNOWN);
      EXPECT_TRUE(image.IsValid()) << sOutput;
      EXPECT_EQ(image.GetWidth(), c.dwWidth) << sOutput;
      EXPECT_EQ(image.GetHeight(), c.dwHeight) << sOutput;
      EXPECT_EQ(Bytes(sFolder + "\\" + sName), Picture(sName)) << sName;
    }
  }
  // Overwrite mode with backups.
  ASSERT_TRUE(plugin.Plugin().Reload(ConversionSettings(false)));
  const std::string sFolder = sDeep + "\\MENU_ROTATERIGHT";
  std::vector<std::string> vPaths;
  for (const std::string& sName : kScriptNames) vPaths.push_back(sFolder + "\\" + sName);
  {
    lumivotest::ErrorBoxes boxes;
    ASSERT_EQ(InvokeVerb(vPaths, "MENU_ROTATELEFT"), S_OK);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>());
  }
  for (const std::string& sName : kScriptNames) {
    EXPECT_EQ(Bytes(sFolder + "\\" + sName + ".bak"), Picture(sName)) << sName;
    CxImage image((sFolder + "\\" + sName).c_str(), CXIMAGE_FORMAT_UNKNOWN);
    EXPECT_TRUE(image.IsValid()) << sName;
    EXPECT_EQ(image.GetWidth(), 48u) << sName;
    EXPECT_EQ(image.GetHeight(), 64u) << sName;
  }
}

// The rotate commands of the real plug-in on a JPEG: turned right, then
// the output turned left, the very coefficients of the source come back;
// an EXIF orientation is applied in the same step.
TEST(LumivoShellMenu, RotationsTurnAJpegWithoutLoss) {
  RegisteredPlugin plugin(ConversionSettings(true));
  ASSERT_TRUE(plugin.Registered());
  imagetest::JpegOptions options;
  options.quality = 83;
  const std::string sSource = imagetest::MakeJpeg(64, 48, imagetest::Scene, options);
  imagetest::ExifFields fields;
  fields.orientation = 8;
  options.exif = imagetest::MakeExif(fields);
  const std::string sTurned = imagetest::MakeJpeg(64, 48, imagetest::Scene, options);
  const std::string sPhoto = plugin.Sample("photo.jpg", sSource);
  const std::string sOriented = plugin.Sample("oriented.jpg", sTurned);
  lumivotest::ErrorBoxes boxes;
  ASSERT_EQ(InvokeVerb({sPhoto, sOriented}, "MENU_ROTATERIGHT"), S_OK);
  const std::string sRight = plugin.Plugin().Dir().path() + "\\p_photo_s.jpg";
  ASSERT_EQ(InvokeVerb({sRight}, "MENU_ROTATELEFT"), S_OK);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>());
  const std::string sBack = plugin.Plugin().Dir().path() + "\\p_p_photo_s_s.jpg";
  EXPECT_EQ("", imagetest::CoefficientDifference(imagetest::ReadCoefficients(sSource),
                                                 imagetest::ReadCoefficients(Bytes(sBack))));
  // Stored a quarter anticlockwise of upright, then turned right: the
  // stored picture as it is, its orientation now normal.
  const std::string sUpright = Bytes(plugin.Plugin().Dir().path() + "\\p_oriented_s.jpg");
  EXPECT_EQ("", imagetest::CoefficientDifference(imagetest::ReadCoefficients(sTurned),
                                                 imagetest::ReadCoefficients(sUpright)));
  EXPECT_EQ("1", imagetest::ReadExif(sUpright).tags.at(0x0112));
}

// The paths on the clipboard: every character as Unicode text, and the
// code page's form beside it ('?' for what it lacks).
TEST(LumivoShellMenu, CopiedPathsKeepEveryCharacterAsUnicodeText) {
  RegisteredPlugin plugin(kTypes);
  ASSERT_TRUE(plugin.Registered());
  const std::string sDeep = DeepFolder(plugin);
  std::vector<std::string> vPaths;
  std::string sJoined;
  for (const std::string& sName : kScriptNames) {
    vPaths.push_back(sDeep + "\\" + sName);
    ASSERT_TRUE(Write(vPaths.back(), "x"));
    sJoined += (sJoined.empty() ? "" : "\r\n") + vPaths.back();
  }
  ASSERT_EQ(InvokeVerb(vPaths, "MENU_COPYPATH"), S_OK);
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::wstring sUnicode;
  std::string sAnsi;
  if (HANDLE hData = GetClipboardData(CF_UNICODETEXT)) {
    sUnicode = static_cast<const wchar_t*>(GlobalLock(hData));
    GlobalUnlock(hData);
  }
  if (HANDLE hData = GetClipboardData(CF_TEXT)) {
    sAnsi = static_cast<const char*>(GlobalLock(hData));
    GlobalUnlock(hData);
  }
  CloseClipboard();
  EXPECT_TRUE(sUnicode == Wide(sJoined));
  // In the Western code page: "cafe" with its accent as it is, the rest
  // as '?'.
  EXPECT_EQ(sAnsi, platform::Utf8ToCodePage(sJoined));
  EXPECT_NE(sAnsi.find("\\caf\xE9 ?.jpg\r\n"), std::string::npos) << sAnsi;
  EXPECT_EQ(sAnsi.substr(sAnsi.size() - 6), "\\?.jpg");
}

// The wallpaper of a picture named in any script, deep in a long path; the
// menu's thumbnail item and its info line for it.
TEST(LumivoShellMenu, WallpaperAndThumbnailOfANameInAnyScript) {
  RegisteredPlugin plugin(kTypes);
  ASSERT_TRUE(plugin.Registered());
  const std::string sPath = DeepFolder(plugin) + "\\" + kScriptNames[1];
  const std::string sPhoto = Photo(64, 48);
  ASSERT_TRUE(Write(sPath, sPhoto));
  const std::vector<std::string> lines = MenuLines({sPath});
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "0 id=3 bitmap \"\" submenu bitmap=64x48");
  {
    CLumivoMenu* lpMenu = new CLumivoMenu();
    lpMenu->AddRef();
    shellhost::ComPtr<IDataObject> data;
    EXPECT_EQ(shellhost::CreateHDropDataObject(std::vector<std::string>{sPath}, data.Put()), S_OK);
    EXPECT_EQ(lpMenu->Initialize(nullptr, data.Get(), nullptr), S_OK);
    EXPECT_EQ(lpMenu->Paths(), std::vector<String>{sPath});
    lpMenu->Release();
  }
  lumivotest::ErrorBoxes boxes;
  EXPECT_EQ(InvokeVerb({sPath}, "MENU_SETWALLPAPER"), S_OK);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>());
  wchar_t szWallpaper[MAX_PATH] = L"";
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, szWallpaper, 0));
  std::string sWallpaper;
  ASSERT_TRUE(platform::WideToUtf8(szWallpaper, sWallpaper));
  EXPECT_NE(sWallpaper.find("LumivoWallpaper.bmp"), std::string::npos) << sWallpaper;
  CxImage image(sWallpaper.c_str(), CXIMAGE_FORMAT_BMP);
  EXPECT_TRUE(image.IsValid()) << sWallpaper;
  EXPECT_EQ(image.GetWidth(), static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN)));
}

// A name that is no UTF-16 (a lone surrogate, which the file system
// allows) is reported as a name that cannot be handled, a path of 32 000
// characters is kept as any other; the rest of the selection, a name that
// is only a character outside the code page, is converted.
TEST(LumivoShellMenu, ANameThatIsNoUnicodeIsReportedTheOthersConverted) {
  RegisteredPlugin plugin(ConversionSettings(true));
  ASSERT_TRUE(plugin.Registered());
  const std::string sGood = plugin.Plugin().Dir().path() + "\\" + kScriptNames[4];
  const std::string sPhoto = Photo(64, 48);
  ASSERT_TRUE(Write(sGood, sPhoto));
  const std::wstring sFolder = Wide(plugin.Plugin().Dir().path() + "\\");
  const std::wstring sBad = sFolder + L"bad\xD800name.jpg";
  const std::wstring sLong = sFolder + std::wstring(32000 - sFolder.size() - 4, L'x') + L".jpg";
  // The selection as the file manager hands it: in UTF-16, a lone
  // surrogate as it is.
  {
    shellhost::ComPtr<IDataObject> data;
    ASSERT_EQ(shellhost::CreateHDropDataObject(std::vector<std::wstring>{sBad, Wide(sGood), sLong},
                                               data.Put()),
              S_OK);
    CLumivoMenu* lpMenu = new CLumivoMenu();
    lpMenu->AddRef();
    EXPECT_EQ(lpMenu->Initialize(nullptr, data.Get(), nullptr), S_OK);
    ASSERT_EQ(lpMenu->Paths().size(), 2u);
    EXPECT_EQ(std::string(lpMenu->Paths()[0]), sGood);
    EXPECT_EQ(lpMenu->BadNames(),
              std::vector<String>{shellhost::NarrowHostText(sFolder + L"bad\xFFFDname.jpg")});
    lpMenu->Release();
  }
  // The same through the plug-in registered, invoked: the host keeps the
  // surrogate (WTF-8) and hands it on in UTF-16.
  lumivotest::ErrorBoxes boxes;
  EXPECT_EQ(InvokeVerb({shellhost::NarrowHostText(sBad), sGood}, "MENU_REDUCEHERE"), S_OK);
  const std::vector<std::string> texts = boxes.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Impossible de traiter le nom de fichier ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("bad?name.jpg"), std::string::npos) << texts[0];
  EXPECT_EQ(Bytes(sGood), sPhoto);
  CxImage image(CopyOutput(plugin.Plugin().Dir().path(), kScriptNames[4], "jpg").c_str(),
                CXIMAGE_FORMAT_JPG);
  EXPECT_TRUE(image.IsValid());
}

// The shell host program takes UTF-16 names on its command line and hands
// them on whole.
TEST(LumivoShellMenu, TheHostProgramTakesNamesInAnyScript) {
  RegisteredPlugin plugin(ConversionSettings(true));
  ASSERT_TRUE(plugin.Registered());
  wchar_t szHost[MAX_PATH] = L"";
  GetFullPathNameW(L"" SHELLHOST_EXE, MAX_PATH, szHost, nullptr);
  std::wstring sCommand = std::wstring(L"\"") + szHost + L"\" --invoke MENU_REDUCEHERE";
  for (const std::string& sName : kScriptNames) {
    const std::string sPath = plugin.Plugin().Dir().path() + "\\" + sName;
    ASSERT_TRUE(Write(sPath, Picture(sName)));
    sCommand += L" \"" + Wide(sPath) + L"\"";
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  CloseHandle(process.hThread);
  // Any box would be a failure: answered, so that the host ends.
  HostBoxes boxes({process.dwProcessId}, IDNO);
  const bool bEnded = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
  if (!bEnded) TerminateProcess(process.hProcess, 3);
  DWORD dwCode = 1;
  GetExitCodeProcess(process.hProcess, &dwCode);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(bEnded);
  EXPECT_EQ(dwCode, 0u);
  for (const std::string& sName : kScriptNames) {
    const std::string sOutput = CopyOutput(plugin.Plugin().Dir().path(), sName, "jpg");
    CxImage image(sOutput.c_str(), CXIMAGE_FORMAT_JPG);
    EXPECT_TRUE(image.IsValid()) << sOutput;
  }
}

// The current folder of a process of ours, read from its process block
// (as a debugger reads it): "" when it cannot be read.
std::wstring CurrentFolderOf(HANDLE hProcess) {
  typedef LONG(WINAPI * QueryFn)(HANDLE, int, PVOID, ULONG, PULONG);
  const QueryFn query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  struct BASICINFO {
    PVOID pExitStatus;
    PBYTE pPeb;
    PVOID pRest[4];
  } info = {};
  if (!query || query(hProcess, 0, &info, sizeof info, nullptr) != 0 || !info.pPeb) return L"";
  // The x64 layouts: the parameters at 0x20 of the block, the current
  // folder's text (length, then its buffer at 8) at 0x38 of those.
  PBYTE pParameters = nullptr;
  struct TEXT {
    USHORT uLength, uMaximum;
    DWORD dwPad;
    PWSTR pBuffer;
  } text = {};
  if (!ReadProcessMemory(hProcess, info.pPeb + 0x20, &pParameters, sizeof pParameters, nullptr) ||
      !ReadProcessMemory(hProcess, pParameters + 0x38, &text, sizeof text, nullptr))
    return L"";
  std::wstring sFolder(text.uLength / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(hProcess, text.pBuffer, &sFolder[0], text.uLength, nullptr)) return L"";
  return sFolder;
}

// The command prompt opens in the folder of the selected file whatever its
// name's script: started with that folder as its current one.
TEST(LumivoShellMenu, TheCommandPromptOpensInAFolderNamedInAnyScript) {
  RegisteredPlugin plugin(kTypes);
  ASSERT_TRUE(plugin.Registered());
  const std::string sFolder = plugin.Plugin().Dir().path() + "\\" + kScriptNames[1] + " " +
                              kScriptNames[2] + " caf\xC3\xA9 \xE2\x98\x95";
  ASSERT_TRUE(platform::CreateFolder(sFolder.c_str()));
  const std::string sPath = sFolder + "\\" + kScriptNames[0];
  ASSERT_TRUE(Write(sPath, Picture(kScriptNames[0])));
  lumivotest::ErrorBoxes boxes;
  EXPECT_EQ(InvokeVerb({sPath}, "MENU_CMDPROMPT"), S_OK);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>());
  // The prompt started: a child of this process.
  std::vector<std::wstring> vFolders;
  HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(hSnapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL bMore = Process32FirstW(hSnapshot, &entry); bMore;
       bMore = Process32NextW(hSnapshot, &entry)) {
    if (entry.th32ParentProcessID != GetCurrentProcessId() ||
        lstrcmpiW(entry.szExeFile, L"cmd.exe") != 0)
      continue;
    HANDLE hProcess =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE,
                    FALSE, entry.th32ProcessID);
    if (!hProcess) continue;
    vFolders.push_back(CurrentFolderOf(hProcess));
    TerminateProcess(hProcess, 0);
    WaitForSingleObject(hProcess, 10000);
    CloseHandle(hProcess);
  }
  CloseHandle(hSnapshot);
  ASSERT_EQ(vFolders.size(), 1u);
  EXPECT_TRUE(vFolders[0] == Wide(sFolder + "\\")) << platform::Utf8ToCodePage(sFolder);
}

}  // namespace

// A HEIC whose EXIF orientation turns it, reduced by the menu's command in
// copy mode: a JPEG of the upright picture beside it. Without the HEIF
// libraries beside the plug-in, one error box and no output.
TEST(LumivoShellMenu, HeicReducedToAJpegOfTheUprightPicture) {
  const std::string sSettings =
      lumivotest::TypesFile({{"*.jpg;*.png;*.heic", "5"}}) +
      "[@Root.Profiles]\r\nPressShiftForProfile=1\r\n[@Profile]\r\nWorkWithCopy=1\r\n"
      "WorkWithCopyPrefix=p_\r\nWorkWithCopySuffix=_s\r\nWorkWithCopyDoBackup=1\r\n";
  std::string heic;
  ASSERT_TRUE(testsupport::ReadBytes(VANTORO_HEIF_FIXTURES "/exif6.heic", heic));
  std::string pam;
  ASSERT_TRUE(testsupport::ReadBytes(VANTORO_HEIF_FIXTURES "/exif6.heic.pam", pam));
  for (bool bLibraries : {true, false}) {
    SCOPED_TRACE(bLibraries);
    RegisteredPlugin plugin(sSettings);
    ASSERT_TRUE(plugin.Registered());
    if (!bLibraries) {
      ASSERT_TRUE(DeleteFileA(plugin.Plugin().File("libheif.dll").c_str()));
    }
    const std::string sFolder = plugin.Plugin().Dir().path();
    const std::vector<std::string> vPaths = {plugin.Sample("photo.heic", heic)};
    lumivotest::ErrorBoxes boxes;
    ASSERT_EQ(InvokeVerb(vPaths, "MENU_REDUCEHERE"), S_OK);
    const std::string sOutput = CopyOutput(sFolder, "photo.heic", "jpg");
    if (!bLibraries) {
      EXPECT_EQ(boxes.texts().size(), 1u);
      EXPECT_FALSE(testsupport::FileExists(sOutput));
      continue;
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>());
    CxImage image(sOutput.c_str(), CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(image.IsValid()) << sOutput;
    ASSERT_EQ(image.GetWidth(), 48u);
    ASSERT_EQ(image.GetHeight(), 64u);
    // Its pixels against heif-convert's decode, turned.
    const std::string sBmp = plugin.Plugin().File("out.bmp");
    ASSERT_TRUE(image.Save(sBmp.c_str(), CXIMAGE_FORMAT_BMP));
    imagetest::Picture got, reference;
    ASSERT_TRUE(imagetest::ReadBmp(testsupport::FileBytes(sBmp), got));
    const std::size_t data = pam.find("ENDHDR\n") + 7;
    ASSERT_EQ(pam.size(), data + 48u * 64u * 3u);
    reference.width = 48;
    reference.height = 64;
    for (std::size_t i = data; i + 2 < pam.size(); i += 3)
      reference.pixels.push_back({static_cast<std::uint8_t>(pam[i]),
                                  static_cast<std::uint8_t>(pam[i + 1]),
                                  static_cast<std::uint8_t>(pam[i + 2]), 255});
    // The profile's JPEG quality on a small sharp picture; a wrong turn
    // (upside down) scores far below.
    EXPECT_GE(imagetest::Psnr(got, reference), 25.0);
    imagetest::Picture upsideDown = reference;
    std::reverse(upsideDown.pixels.begin(), upsideDown.pixels.end());
    EXPECT_LT(imagetest::Psnr(got, upsideDown), 20.0);
  }
}
