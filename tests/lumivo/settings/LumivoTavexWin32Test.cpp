// What needs Windows itself: the real Lumivo.dll started in a process of
// its own, the settings file named after the module, and the error box.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "LumivoErrorBoxes.h"
#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

using lumivotest::PluginSettings;
using testsupport::FileBytes;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

bool CopyInto(const char* lpszFile, const TempDir& dir) {
  std::string bytes;
  return ReadBytes(lpszFile, bytes) && WriteBytes(dir.file(lpszFile), bytes);
}

// Runs the loader on the DLL from another folder, without a console, with
// its optional last argument; its exit code, or -1 when it had to be
// stopped.
int RunLoader(const std::string& sDll, const std::string& sReport,
              const std::string& sMode = std::string()) {
  TempDir elsewhere;
  char szExe[MAX_PATH];
  if (!GetFullPathNameA("tests\\lumivo_load.exe", MAX_PATH, szExe, nullptr)) return -1;
  std::string sCommand = std::string("\"") + szExe + "\" \"" + sDll + "\" \"" + sReport + "\"";
  if (!sMode.empty()) sCommand += " " + sMode;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(szExe, &sCommand[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      elsewhere.path().c_str(), &si, &pi))
    return -1;
  DWORD dwCode = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &dwCode);
  else
    TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(dwCode);
}

// The DLL loads in a process, finds the settings library beside it, and at
// its first use reads the settings file beside it and traces its start
// and end; it opens a console only when asked.
TEST(LumivoDll, StartsBesideTheSettingsLibrary) {
  for (const char* lpszConsole : {"0", "1"}) {
    SCOPED_TRACE(std::string("ShowConsole=") + lpszConsole);
    TempDir folder;
    ASSERT_TRUE(CopyInto("Lumivo.dll", folder));
    ASSERT_TRUE(CopyInto("TavexDll.dll", folder));
    const std::string sLog = folder.file("trace.log");
    ASSERT_TRUE(WriteBytes(folder.file("Lumivo.INI"),
                           std::string("[@Root.Advanced]\r\nShowConsole=") + lpszConsole +
                               "\r\nOptionLog=1\r\nOptionLogFileName=" + sLog + "\r\n"));
    const std::string sReport = folder.file("report.txt");
    ASSERT_EQ(RunLoader(folder.file("Lumivo.dll"), sReport), 0) << FileBytes(sReport);
    const std::string expected =
        folder.file("TavexDll.dll") + "\n" + (lpszConsole[0] == '1' ? "console" : "no console");
    EXPECT_TRUE(String(FileBytes(sReport)).strcmpi(expected.c_str())) << FileBytes(sReport);
    const std::string log = FileBytes(sLog);
    EXPECT_NE(log.find(" LoadTypeExtensionInfos\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" StorageExit\r\n"), std::string::npos) << log;
  }
}

// Unloaded by the program, the DLL runs its whole end (its log's last
// lines); left loaded when the process ends, it runs nothing: the other
// threads are gone and the loader's lock is held, so nothing is freed, and
// the process ends at once.
TEST(LumivoDll, EndsOnlyWhenUnloadedNotWhenTheProcessEnds) {
  struct Case {
    const char* lpszMode;
    bool bEndTraced;
  };
  const Case cases[] = {{"", true}, {"exit", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszMode);
    TempDir folder;
    ASSERT_TRUE(CopyInto("Lumivo.dll", folder));
    ASSERT_TRUE(CopyInto("TavexDll.dll", folder));
    const std::string sLog = folder.file("trace.log");
    ASSERT_TRUE(WriteBytes(folder.file("Lumivo.INI"),
                           "[@Root.Advanced]\r\nOptionLog=1\r\n"
                           "OptionLogFileName=" +
                               sLog + "\r\n"));
    const std::string sReport = folder.file("report.txt");
    ASSERT_EQ(RunLoader(folder.file("Lumivo.dll"), sReport, c.lpszMode), 0) << FileBytes(sReport);
    const std::string log = FileBytes(sLog);
    EXPECT_NE(log.find(" InitInstance "), std::string::npos) << log;
    for (const char* lpszLine : {" Exiting Instance\r\n", " ExitInstance\r\n", " StorageExit\r\n"})
      EXPECT_EQ(log.find(lpszLine) != std::string::npos, c.bEndTraced) << lpszLine << log;
  }
}

// The console the plug-in opens for its trace (ShowConsole) takes Ctrl+C
// and Ctrl+Break for itself: the host process lives on; its window has no
// close command (where the system menu of the window can be had).
TEST(LumivoDll, ItsConsoleLeavesTheHostAliveOnCtrlC) {
  TempDir folder;
  ASSERT_TRUE(CopyInto("Lumivo.dll", folder));
  ASSERT_TRUE(CopyInto("TavexDll.dll", folder));
  ASSERT_TRUE(WriteBytes(folder.file("Lumivo.INI"), "[@Root.Advanced]\r\nShowConsole=1\r\n"));
  const std::string sReport = folder.file("report.txt");
  EXPECT_EQ(RunLoader(folder.file("Lumivo.dll"), sReport, "ctrl"), 0);
  const std::string report = FileBytes(sReport);
  EXPECT_NE(report.find("\nconsole\nalive\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("\nclose"), std::string::npos) << report;
}

// Without its settings library beside it, the DLL does not load: the one
// found is the one beside it.
TEST(LumivoDll, DoesNotLoadWithoutTheSettingsLibrary) {
  TempDir folder;
  ASSERT_TRUE(CopyInto("Lumivo.dll", folder));
  const std::string sReport = folder.file("report.txt");
  EXPECT_EQ(RunLoader(folder.file("Lumivo.dll"), sReport), 1);
  EXPECT_EQ(FileBytes(sReport), "error 126");  // ERROR_MOD_NOT_FOUND
}

// The settings file of a module is named after the module.
TEST_F(PluginSettings, SettingsFileIsNamedAfterTheModule) {
  ASSERT_TRUE(StorageInit(GetModuleHandleA(nullptr)));
  const std::string sProgram = platform::ModuleFileName(nullptr);
  ASSERT_GT(sProgram.size(), 4u);
  EXPECT_EQ(StorageFileName(), sProgram.substr(0, sProgram.size() - 4) + ".INI");
  EXPECT_EQ(StString(RootStorage, "SetupDirectory"), sProgram);
  // A module without a path to read gives no trees.
  StorageExit();
  EXPECT_FALSE(StorageInit(reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(0x10))));
  EXPECT_FALSE(StorageIsReady());
}

TEST(ShowErrorBox, ShowsTheTranslatedTextTitledVantoro) {
  {
    lumivotest::ErrorBoxes boxes;
    ShowError(nullptr, "Impossible d'ouvrir le fichier");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Impossible d'ouvrir le fichier"});
  }
  TempDir dir;
  ASSERT_TRUE(
      WriteBytes(dir.file("en.ini"),
                 "[LanguageFile]\r\nImpossible d'ouvrir le fichier=Cannot open the file\r\n"));
  SetUserLanguageFile(dir.file("en.ini"));
  {
    lumivotest::ErrorBoxes boxes;
    ShowError(nullptr, "Impossible d'ouvrir le fichier");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot open the file"});
  }
  SetUserLanguageFile("");
}

// The replace question: a box like the others (titled "Vantoro", the
// exclamation icon, the text where message boxes hold it) with four
// answers side by side under the text, translated; Enter, Escape and the
// close box answer No.
TEST(ReplaceBox, AsksWithFourAnswersLikeTheOtherBoxes) {
  const char kText[] = "Le fichier C:\\Photos\\Plage.jpg existe d\xE9j\xE0.\nLe remplacer?";
  struct Case {
    WORD wCommand;  // sent to the box
    int iAnswer;
    bool bEnglish;
  } const cases[] = {
      {LUMIVOANSWER_YES, LUMIVOANSWER_YES, false},
      {LUMIVOANSWER_YESTOALL, LUMIVOANSWER_YESTOALL, false},
      {LUMIVOANSWER_NO, LUMIVOANSWER_NO, false},
      {LUMIVOANSWER_NOTOALL, LUMIVOANSWER_NOTOALL, true},
      {IDOK, LUMIVOANSWER_NO, false},
      {IDCANCEL, LUMIVOANSWER_NO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wCommand);
    SetUserLanguageFile(c.bEnglish ? VANTORO_ENGLISH_LNG : "");
    std::vector<std::string> labels;
    std::string sText;
    bool bIcon = false, bLaidOut = true;
    int iAnswer = 0;
    {
      dialogtest::Watchdog watchdog;
      watchdog.OnWindow("#32770", "Vantoro", [&](HWND hBox) {
        sText = dialogtest::MessageBoxText(hBox);
        bIcon = SendDlgItemMessageA(hBox, 100, STM_GETICON, 0, 0) != 0;
        RECT client, text, previous = {0, 0, 0, 0};
        GetClientRect(hBox, &client);
        MapWindowPoints(hBox, nullptr, reinterpret_cast<POINT*>(&client), 2);
        GetWindowRect(GetDlgItem(hBox, 0xFFFF), &text);
        for (int iId :
             {LUMIVOANSWER_YES, LUMIVOANSWER_YESTOALL, LUMIVOANSWER_NO, LUMIVOANSWER_NOTOALL}) {
          HWND hButton = GetDlgItem(hBox, iId);
          labels.push_back(dialogtest::Text(hButton));
          RECT button;
          GetWindowRect(hButton, &button);
          RECT inside;
          bLaidOut = bLaidOut && IsWindowVisible(hButton) && button.top >= text.bottom &&
                     button.left >= previous.right && IntersectRect(&inside, &button, &client) &&
                     EqualRect(&inside, &button);
          previous = button;
        }
        PostMessageA(hBox, WM_COMMAND, c.wCommand, 0);
      });
      iAnswer = AskReplace(nullptr, kText);
      EXPECT_FALSE(watchdog.TimedOut());
    }
    EXPECT_EQ(iAnswer, c.iAnswer);
    EXPECT_EQ(sText, kText);
    EXPECT_TRUE(bIcon);
    EXPECT_TRUE(bLaidOut);
    EXPECT_EQ(labels,
              c.bEnglish
                  ? (std::vector<std::string>{"Yes", "Yes to all", "No", "No to all"})
                  : (std::vector<std::string>{"Oui", "Oui pour tout", "Non", "Non pour tout"}));
  }
  SetUserLanguageFile("");
}

}  // namespace
#endif
