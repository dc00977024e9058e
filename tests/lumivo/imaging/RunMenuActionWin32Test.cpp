// A whole conversion: the request filled from the settings, the selection's
// folders expanded, the files converted on worker threads behind the
// progress window, and what stops it (an Abort, the window closed).
#ifdef _WIN32
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "DialogTestSupport.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "MemoryBudget.h"
#include "PlatformFiles.h"
#include "TestSupport.h"

using lumivotest::ErrorBoxes;
using lumivotest::PluginSettings;
using testsupport::FileBytes;
using testsupport::WriteBytes;

namespace {

std::string SizeOf(const std::string& sPath) {
  CXIMAGESOURCEINFO info = {};
  if (!CxImage::ReadInfo(sPath.c_str(), 0, info)) return "";
  return std::to_string(info.dwWidth) + "x" + std::to_string(info.dwHeight);
}

// The most memory the process has held so far, in bytes.
double PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize);
}

// The shown "Vantoro" boxes of this process, with their texts.
std::vector<std::pair<HWND, std::string>> VantoroBoxes() {
  std::vector<std::pair<HWND, std::string>> boxes;
  EnumWindows(
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(hWnd, &dwProcess);
        if (dwProcess != GetCurrentProcessId() || !IsWindowVisible(hWnd) ||
            dialogtest::ClassName(hWnd) != "#32770" || dialogtest::Text(hWnd) != "Vantoro")
          return TRUE;
        reinterpret_cast<std::vector<std::pair<HWND, std::string>>*>(lParam)->push_back(
            {hWnd, dialogtest::MessageBoxText(hWnd)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&boxes));
  return boxes;
}

class MenuAction : public PluginSettings {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitWith(""));
    // No chooser: the profile rule wants Shift, which no test holds.
    TavexGet(RootStorage, "PressShiftForProfile")->FromString("1");
    ASSERT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  }
  std::string Path(const std::string& sName) const { return m_files.file(sName); }
  std::vector<std::string> Names(const std::string& sFolder) const {
    std::vector<std::string> vNames;
    platform::ListFolder(sFolder.c_str(), vNames);
    std::sort(vNames.begin(), vNames.end());
    return vNames;
  }
  static std::string Png(int iWidth = 64, int iHeight = 48) {
    return imagetest::MakePng(iWidth, iHeight, 2, imagetest::UniqueColour);
  }
  static MENUACTIONINFO Reduce(const char* lpszSuffix = "_Vantoro") {
    MENUACTIONINFO info = {};
    info.bWorkWithCopy = TRUE;
    info.sSuffix = lpszSuffix;
    info.iQuality = 60;
    return info;
  }
  static void SetProfile(const char* lpszCode, const char* lpszValue) {
    TavexGet(ProfileStorage, lpszCode)->FromString(lpszValue);
  }

  testsupport::TempDir m_files;
};

// Files and folders of one selection, sub-folders included, each file
// converted once; the outputs of this conversion are not converted again.
TEST_F(MenuAction, ConvertsTheSelectionWithItsFolders) {
  ASSERT_TRUE(WriteBytes(Path("a.png"), Png()));
  ASSERT_TRUE(testsupport::MakeFolder(Path("album")));
  ASSERT_TRUE(testsupport::MakeFolder(Path("album\\2025")));
  ASSERT_TRUE(WriteBytes(Path("album\\b.png"), Png()));
  ASSERT_TRUE(WriteBytes(Path("album\\2025\\c.png"), Png(10, 20)));
  SetProfile("WorkWithCopySuffix", "_Vantoro");
  MENUACTIONINFO info = {};
  ErrorBoxes boxes;
  EXPECT_EQ(RunMenuAction(nullptr, {Path("a.png"), Path("album")}, &info), 1);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(Names(m_files.path()), (std::vector<std::string>{"a.png", "a_Vantoro.jpg", "album"}));
  EXPECT_EQ(Names(Path("album")), (std::vector<std::string>{"2025", "b.png", "b_Vantoro.jpg"}));
  EXPECT_EQ(Names(Path("album\\2025")), (std::vector<std::string>{"c.png", "c_Vantoro.jpg"}));
  EXPECT_EQ(SizeOf(Path("album\\2025\\c_Vantoro.jpg")), "10x20");
}

// Copy mode needs a prefix or a suffix: without either nothing runs.
TEST_F(MenuAction, CopyModeWithoutPrefixOrSuffixIsRefused) {
  ASSERT_TRUE(WriteBytes(Path("a.png"), Png()));
  SetProfile("WorkWithCopy", "1");
  SetProfile("WorkWithCopySuffix", "");
  MENUACTIONINFO info = {};
  ErrorBoxes boxes;
  EXPECT_EQ(RunMenuAction(nullptr, {Path("a.png")}, &info), 0);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Il faut au moins un pr\xE9"
                                                     "fixe ou un suffixe pour le fichier de "
                                                     "sortie!"}));
  EXPECT_NE(boxes.console().all().find("LumivoLib"), std::string::npos);
  EXPECT_EQ(Names(m_files.path()), (std::vector<std::string>{"a.png"}));
}

// A cancelled chooser converts nothing.
TEST_F(MenuAction, CancelledChooserConvertsNothing) {
  ASSERT_TRUE(WriteBytes(Path("a.png"), Png()));
  TavexGet(RootStorage, "PressShiftForProfile")->FromString("0");
  bool bShown = false;
  int iResult = -1;
  {
    dialogtest::Watchdog watchdog;
    watchdog.OnWindow(nullptr, "Options", [&](HWND hDialog) {
      bShown = true;
      PostMessageA(hDialog, WM_TAVEXENDDIALOG, 2, 0);
    });
    MENUACTIONINFO info = {};
    iResult = RunMenuAction(nullptr, {Path("a.png")}, &info);
    EXPECT_FALSE(watchdog.TimedOut());
  }
  EXPECT_TRUE(bShown);
  EXPECT_EQ(iResult, 0);
  EXPECT_EQ(Names(m_files.path()), (std::vector<std::string>{"a.png"}));
}

// A folder that cannot be listed asks: Retry lists it again (it is there
// by then), Abort stops the walk; a null job stops its thread at once.
TEST_F(MenuAction, UnlistableFolderAsksAgainOrStops) {
  const std::string sFolder = Path("later");
  std::vector<String> vFiles;
  {
    ErrorBoxes boxes([&](const std::string&) {
      testsupport::MakeFolder(sFolder);
      WriteBytes(sFolder + "\\x.png", Png());
      return IDRETRY;
    });
    EXPECT_EQ(CollectFolderFiles(nullptr, sFolder, vFiles), 1);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"CantParseFolder" + sFolder + "\\*"}));
  }
  EXPECT_EQ(vFiles, (std::vector<String>{sFolder + "\\x.png"}));
  ErrorBoxes aborting([](const std::string&) { return IDABORT; });
  EXPECT_EQ(CollectFolderFiles(nullptr, Path("never"), vFiles), 0);
  const MENUACTIONINFO info = Reduce();
  EXPECT_EQ(ReduceFolder(nullptr, Path("never"), &info), 0);
  EXPECT_EQ(ReduceThread(nullptr), 0u);
}

// The profile row gives quality and size to reductions, never to
// rotations; a reference to no row keeps the size.
TEST_F(MenuAction, ProfileRowSizesReductionsOnly) {
  ASSERT_TRUE(WriteBytes(Path("big.jpg"), imagetest::MakeJpeg(1600, 1200, imagetest::Scene)));
  TavexDataList* lpProfiles = lumivotest::List("ProfilesList");
  ASSERT_TRUE(lpProfiles && lpProfiles->AddModel());
  TavexDataStorage* lpRow = lpProfiles->GetStorage(lpProfiles->GetNbItems() - 1);
  TavexGet(lpRow, "ProfileName")->FromString("Web");
  TavexGet(lpRow, "ProfileResize")->FromString("1");
  TavexGet(lpRow, "ProfileWidth")->FromString("800");
  TavexGet(lpRow, "ProfileHeight")->FromString("0");
  const std::string sRow = std::to_string(lpProfiles->GetItemUid(lpProfiles->GetNbItems() - 1));
  struct Case {
    const char* lpszReference;
    int iAngle;
    const char* lpszSize;
  } const cases[] = {
      {sRow.c_str(), 0, "800x600"}, {sRow.c_str(), 90, "1200x1600"}, {"12345", 0, "1600x1200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszSize);
    SetProfile("ProfileReference", c.lpszReference);
    MENUACTIONINFO info = {};
    info.iAngle = c.iAngle;
    // An output left by the case before would be asked about.
    platform::RemoveFile(Path("big_Vantoro.jpg").c_str());
    EXPECT_EQ(RunMenuAction(nullptr, {Path("big.jpg")}, &info), 1);
    EXPECT_EQ(SizeOf(Path("big_Vantoro.jpg")), c.lpszSize);
    EXPECT_EQ(info.bResize != 0, c.iAngle == 0 && c.lpszReference == sRow.c_str());
  }
}

// Abort in one file's box starts no new file; the files already running
// finish. With one worker the box of the first file holds everything
// back; with two, the second file's box is answered after the Abort and
// that file (mended meanwhile) is still converted.
TEST_F(MenuAction, AbortStartsNoNewFile) {
  for (DWORD dwWorkers : {1u, 2u}) {
    SCOPED_TRACE(dwWorkers);
    testsupport::TempDir files;
    std::vector<String> vFiles = {files.file("bad1.png"), files.file("bad2.png")};
    ASSERT_TRUE(WriteBytes(vFiles[0], "not a picture"));
    ASSERT_TRUE(WriteBytes(vFiles[1], "not a picture"));
    for (int i = 0; i < 6; ++i) {
      vFiles.push_back(files.file("good" + std::to_string(i) + ".png"));
      ASSERT_TRUE(WriteBytes(vFiles.back(), Png()));
    }
    std::atomic<bool> bDone{false};
    std::vector<std::string> texts;
    std::thread answers([&] {
      const DWORD dwStart = GetTickCount();
      // Every box the workers can show at once, then Abort on the first
      // file's and Retry, mended, on the second's.
      while (!bDone && GetTickCount() - dwStart < 20000) {
        const auto boxes = VantoroBoxes();
        if (boxes.size() == dwWorkers) {
          for (const auto& box : boxes)
            if (box.second.find("bad1") != std::string::npos) {
              texts.push_back(box.second);
              PostMessageA(box.first, WM_COMMAND, IDABORT, 0);
              while (IsWindow(box.first)) Sleep(5);
            }
          for (const auto& box : boxes)
            if (box.second.find("bad2") != std::string::npos) {
              texts.push_back(box.second);
              WriteBytes(files.file("bad2.png"), Png());
              PostMessageA(box.first, WM_COMMAND, IDRETRY, 0);
            }
          break;
        }
        Sleep(5);
      }
    });
    DispatchReduceJobs(nullptr, vFiles, Reduce(), dwWorkers);
    bDone = true;
    answers.join();
    const std::vector<std::string> expected =
        dwWorkers == 1
            ? std::vector<std::string>{"bad1.png",  "bad2.png",  "good0.png", "good1.png",
                                       "good2.png", "good3.png", "good4.png", "good5.png"}
            : std::vector<std::string>{"bad1.png",  "bad2.png",  "bad2_Vantoro.jpg",
                                       "good0.png", "good1.png", "good2.png",
                                       "good3.png", "good4.png", "good5.png"};
    EXPECT_EQ(Names(files.path()), expected);
    EXPECT_EQ(texts.size(), dwWorkers);
  }
}

// Closing the progress window stops dispatching: the file under way is
// finished, whole, and no other starts.
TEST_F(MenuAction, ClosingTheProgressWindowStopsDispatching) {
  const int kFiles = 30;
  const std::string png = Png(600, 400);
  std::vector<String> vFiles;
  for (int i = 0; i < kFiles; ++i) {
    vFiles.push_back(Path("p" + std::to_string(i) + ".png"));
    ASSERT_TRUE(WriteBytes(vFiles.back(), png));
  }
  std::atomic<bool> bShown{false};
  {
    dialogtest::Watchdog watchdog(30000);
    watchdog.OnWindow(nullptr, "Veuillez patienter", [&](HWND hWnd) {
      bShown = true;
      while (!testsupport::FileExists(Path("p0_Vantoro.jpg"))) Sleep(1);
      PostMessageA(hWnd, WM_CLOSE, 0, 0);
    });
    DispatchReduceJobs(nullptr, vFiles, Reduce(), 1);
    EXPECT_FALSE(watchdog.TimedOut());
  }
  EXPECT_TRUE(bShown);
  int iConverted = 0;
  for (const std::string& sName : Names(m_files.path())) {
    if (sName.find("_Vantoro.jpg") == std::string::npos) {
      EXPECT_EQ(sName.substr(sName.size() - 4), ".png") << sName;  // no file left half-made
      continue;
    }
    ++iConverted;
    EXPECT_EQ(SizeOf(Path(sName)), "600x400") << sName;
  }
  EXPECT_GE(iConverted, 1);
  EXPECT_LT(iConverted, kFiles / 2);
}

// Two sources with one output name: the output is one whole picture (the
// second replaces the first, made by the same conversion, asking nothing),
// and nothing else is left beside it.
TEST_F(MenuAction, TwoSourcesOfOneOutputLeaveOneWholeFile) {
  for (int i = 0; i < 5; ++i) {
    testsupport::TempDir files;
    ASSERT_TRUE(WriteBytes(files.file("Plage.png"), Png(300, 200)));
    ASSERT_TRUE(WriteBytes(files.file("Plage.bmp"),
                           imagetest::MakeBmp24(200, 300, imagetest::UniqueColour)));
    ErrorBoxes boxes([](const std::string&) { return IDRETRY; });
    DispatchReduceJobs(nullptr, {files.file("Plage.png"), files.file("Plage.bmp")}, Reduce(), 2);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(Names(files.path()),
              (std::vector<std::string>{"Plage.bmp", "Plage.png", "Plage_Vantoro.jpg"}));
    const std::string sSize = SizeOf(files.file("Plage_Vantoro.jpg"));
    EXPECT_TRUE(sSize == "300x200" || sSize == "200x300") << sSize;
  }
}

// The cancel button of a progress window, or null.
HWND CancelButton(HWND hWindow) {
  HWND hFound = nullptr;
  EnumChildWindows(
      hWindow,
      [](HWND hChild, LPARAM lParam) -> BOOL {
        if (dialogtest::ClassName(hChild) != "Button" && dialogtest::ClassName(hChild) != "BUTTON")
          return TRUE;
        if (dialogtest::Text(hChild) != "Annuler") return TRUE;
        *reinterpret_cast<HWND*>(lParam) = hChild;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&hFound));
  return hFound;
}

// The files of a folder tree whose names end so, counted.
std::size_t CountBelow(const std::string& sFolder, const std::string& sEnd,
                       std::vector<std::string>* lpPaths = nullptr) {
  std::vector<std::string> vNames;
  platform::ListFolder(sFolder.c_str(), vNames);
  std::size_t n = 0;
  for (const std::string& sName : vNames) {
    const std::string sPath = sFolder + "\\" + sName;
    const unsigned long ulAttributes = platform::FileAttributes(sPath.c_str());
    if (ulAttributes & platform::kFileAttributeDirectory) {
      n += CountBelow(sPath, sEnd, lpPaths);
    } else if (sName.size() >= sEnd.size() &&
               sName.compare(sName.size() - sEnd.size(), sEnd.size(), sEnd) == 0) {
      ++n;
      if (lpPaths) lpPaths->push_back(sPath);
    }
  }
  return n;
}

// A tree of 20 folders of 10 folders, each holding kPictures / 200 pictures
// and the rest of 100 files as texts: 20 000 files.
void MakeTree(const std::string& sRoot, int iPicturesPerFolder, const std::string& png) {
  ASSERT_TRUE(testsupport::MakeFolder(sRoot));
  for (int i = 0; i < 20; ++i) {
    const std::string sLevel = sRoot + "\\d" + std::to_string(i);
    ASSERT_TRUE(testsupport::MakeFolder(sLevel));
    for (int j = 0; j < 10; ++j) {
      const std::string sFolder = sLevel + "\\e" + std::to_string(j);
      ASSERT_TRUE(testsupport::MakeFolder(sFolder));
      for (int k = 0; k < 100; ++k) {
        const bool bPicture = k < iPicturesPerFolder;
        ASSERT_TRUE(WriteBytes(sFolder + "\\f" + std::to_string(k) + (bPicture ? ".png" : ".txt"),
                               bPicture ? png : std::string()));
      }
    }
  }
}

// The progress window of this process, shown, or null.
HWND ProgressWindowShown() {
  return dialogtest::FindProcessWindow(
      [](const std::string& sTitle) { return sTitle.rfind("Veuillez patienter...", 0) == 0; });
}

// What a thread of ours sees of a conversion's progress window: it
// answers messages within a second all along (asked from this thread), and
// what its title said; `act` runs on each look with the window.
class ProgressProbe {
 public:
  explicit ProgressProbe(std::function<void(HWND, const std::string&)> act = nullptr)
      : m_act(std::move(act)), m_thread([this] { Run(); }) {}
  ~ProgressProbe() { Stop(); }
  void Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  int Unanswered() const { return m_iUnanswered; }
  int Answered() const { return m_iAnswered; }
  bool Saw(const std::string& sText) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& sTitle : m_titles)
      if (sTitle.find(sText) != std::string::npos) return true;
    return false;
  }

 private:
  void Run() {
    const DWORD dwStart = GetTickCount();
    while (!m_bStop && GetTickCount() - dwStart < 60000) {
      HWND hWnd = ProgressWindowShown();
      if (hWnd) {
        DWORD_PTR dwResult = 0;
        if (SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &dwResult))
          ++m_iAnswered;
        else if (IsWindow(hWnd))
          ++m_iUnanswered;
        const std::string sTitle = dialogtest::Text(hWnd);
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          if (m_titles.empty() || m_titles.back() != sTitle) m_titles.push_back(sTitle);
        }
        if (m_act) m_act(hWnd, sTitle);
      }
      Sleep(10);
    }
  }
  std::function<void(HWND, const std::string&)> m_act;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_iUnanswered{0}, m_iAnswered{0};
  std::mutex m_mutex;
  std::vector<std::string> m_titles;
  std::thread m_thread;
};

// A folder of 20 000 files is listed behind the progress window, which
// answers all along and counts the listing; its pictures (by TypesList,
// the texts left out) are converted.
TEST_F(MenuAction, ATreeIsListedWhileTheWindowAnswers) {
  const std::string sRoot = Path("tree");
  MakeTree(sRoot, 2, Png(8, 8));
  ErrorBoxes boxes;
  ProgressProbe probe;
  DispatchReduceJobs(nullptr, {sRoot}, Reduce(), 4);
  probe.Stop();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(probe.Unanswered(), 0);
  EXPECT_GT(probe.Answered(), 0);
  EXPECT_TRUE(probe.Saw("Recherche... "));
  EXPECT_EQ(CountBelow(sRoot, "_Vantoro.jpg"), 400u);
}

// The write time of a file, in the system's units.
unsigned long long WriteTime(const std::string& sPath) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(sPath.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

unsigned long long Now() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The cancel button pressed while the tree is still listed: the listing
// stops and no file starts after it (one worker: the file under way is
// finished within the window's next look at its messages).
TEST_F(MenuAction, CancelWhileListingConvertsNothingMore) {
  const std::string sRoot = Path("tree");
  MakeTree(sRoot, 100, Png(8, 8));
  std::atomic<bool> bCancelled{false};
  std::atomic<unsigned long long> ullCancel{0};
  ProgressProbe probe([&](HWND hWnd, const std::string& sTitle) {
    if (bCancelled || sTitle.find("Recherche... ") == std::string::npos) return;
    HWND hCancel = CancelButton(hWnd);
    if (!hCancel) return;
    ullCancel = Now();
    bCancelled = true;
    PostMessageA(hCancel, BM_CLICK, 0, 0);
  });
  ErrorBoxes boxes;
  DispatchReduceJobs(nullptr, {sRoot}, Reduce(), 1);
  probe.Stop();
  ASSERT_TRUE(bCancelled);
  std::vector<std::string> outputs;
  const std::size_t nAtEnd = CountBelow(sRoot, "_Vantoro.jpg", &outputs);
  EXPECT_LT(nAtEnd, 20000u);
  for (const std::string& sOutput : outputs)
    EXPECT_LE(WriteTime(sOutput), ullCancel + 5000000ull) << sOutput;  // half a second
  Sleep(300);
  EXPECT_EQ(CountBelow(sRoot, "_Vantoro.jpg"), nAtEnd);
}

// The cancel button pressed while the files are converted: every output
// there is whole (it decodes), and no temporary file is left.
TEST_F(MenuAction, CancelWhileConvertingLeavesWholeFiles) {
  const std::string png = Png(400, 300);
  std::vector<String> vFiles;
  for (int i = 0; i < 60; ++i) {
    vFiles.push_back(Path("p" + std::to_string(i) + ".png"));
    ASSERT_TRUE(WriteBytes(vFiles.back(), png));
  }
  std::atomic<bool> bCancelled{false};
  ProgressProbe probe([&](HWND hWnd, const std::string&) {
    if (bCancelled || !testsupport::FileExists(Path("p2_Vantoro.jpg"))) return;
    if (HWND hCancel = CancelButton(hWnd)) {
      bCancelled = true;
      PostMessageA(hCancel, BM_CLICK, 0, 0);
    }
  });
  ErrorBoxes boxes;
  DispatchReduceJobs(nullptr, vFiles, Reduce(), 4);
  probe.Stop();
  ASSERT_TRUE(bCancelled);
  std::vector<std::string> outputs;
  CountBelow(m_files.path(), "_Vantoro.jpg", &outputs);
  EXPECT_LT(outputs.size(), vFiles.size());
  for (const std::string& sOutput : outputs) EXPECT_EQ(SizeOf(sOutput), "400x300") << sOutput;
  for (const std::string& sName : Names(m_files.path()))
    EXPECT_TRUE(sName.rfind("tvx", 0) != 0 && sName.find(".tmp") == std::string::npos) << sName;
}

MENUACTIONINFO Overwrite(bool bBackup) {
  MENUACTIONINFO info = {};
  info.bDoBackup = bBackup;
  info.iQuality = 60;
  return info;
}

// A selection holding a picture and the JPEG its output is named after,
// with many files between them, in overwrite mode with backups: every
// original is kept (the JPEG's own as its ".bak"), whatever the workers'
// order; the JPEG's name holds a picture of this conversion.
TEST_F(MenuAction, ASelectionHoldingAPictureAndItsJpegKeepsBoth) {
  const std::string png = Png(120, 90), jpeg = imagetest::MakeJpeg(800, 600, imagetest::Scene);
  std::vector<String> vFiles = {Path("a.png")};
  ASSERT_TRUE(WriteBytes(Path("a.png"), png));
  std::vector<std::string> photos;
  for (int i = 0; i < 30; ++i) {
    vFiles.push_back(Path("p" + std::to_string(i) + ".jpg"));
    photos.push_back(imagetest::MakeJpeg(60 + i, 40, imagetest::Scene));
    ASSERT_TRUE(WriteBytes(vFiles.back(), photos.back()));
  }
  vFiles.push_back(Path("a.jpg"));
  ASSERT_TRUE(WriteBytes(Path("a.jpg"), jpeg));
  ErrorBoxes boxes;
  DispatchReduceJobs(nullptr, vFiles, Overwrite(true), 4);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(FileBytes(Path("a.png.bak")), png);
  EXPECT_EQ(FileBytes(Path("a.jpg.bak")), jpeg);
  const std::string sSize = SizeOf(Path("a.jpg"));
  EXPECT_TRUE(sSize == "120x90" || sSize == "800x600") << sSize;
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(FileBytes(Path("p" + std::to_string(i) + ".jpg.bak")), photos[i]) << i;
  EXPECT_EQ(Names(m_files.path()).size(), 2u + 2u * 30u + 1u);
}

// A file whose output takes the path of another file of the selection
// waits until that file has been read: with one worker, a_v.jpg (after
// a.png in the selection) is converted from its own picture first, and
// then, as the user allows, a.png's output replaces it.
TEST_F(MenuAction, AnOutputOverAnotherSourceWaitsUntilItWasRead) {
  ASSERT_TRUE(WriteBytes(Path("a.png"), Png(120, 90)));
  ASSERT_TRUE(WriteBytes(Path("a_v.jpg"), imagetest::MakeJpeg(80, 60, imagetest::Scene)));
  std::vector<std::string> texts;
  {
    ErrorBoxes boxes(lumivotest::AnswerReplace(LUMIVOANSWER_YES));
    DispatchReduceJobs(nullptr, {Path("a.png"), Path("a_v.jpg")}, Reduce("_v"), 1);
    texts = boxes.texts();
  }
  EXPECT_EQ(SizeOf(Path("a_v_v.jpg")), "80x60");
  EXPECT_EQ(SizeOf(Path("a_v.jpg")), "120x90");
  EXPECT_EQ(texts, (std::vector<std::string>{"Le fichier " + Path("a_v.jpg") +
                                             " existe d\xE9j\xE0.\nLe remplacer?"}));
}

// The answers "for all" hold for the rest of one conversion: one question
// each time, and the next conversion asks again.
TEST_F(MenuAction, AnswersForAllLastForOneConversion) {
  std::vector<String> vFiles;
  for (int i = 0; i < 4; ++i) {
    vFiles.push_back(Path("c" + std::to_string(i) + ".png"));
    ASSERT_TRUE(WriteBytes(vFiles.back(), Png(30, 20)));
    ASSERT_TRUE(WriteBytes(Path("c" + std::to_string(i) + "_Vantoro.jpg"), "an output of before"));
  }
  for (int iAnswer : {LUMIVOANSWER_NOTOALL, LUMIVOANSWER_YESTOALL}) {
    SCOPED_TRACE(iAnswer);
    ErrorBoxes boxes(lumivotest::AnswerReplace(iAnswer));
    DispatchReduceJobs(nullptr, vFiles, Reduce(), 2);
    EXPECT_EQ(boxes.texts().size(), 1u);
    for (int i = 0; i < 4; ++i) {
      const std::string sOutput = Path("c" + std::to_string(i) + "_Vantoro.jpg");
      EXPECT_EQ(SizeOf(sOutput), iAnswer == LUMIVOANSWER_YESTOALL ? "30x20" : "") << i;
    }
  }
}

// Six conversions of the same twelve photos at once, in overwrite mode
// with backups: each file is converted by one of them at a time, so the
// first keeps every original as its ".bak" and the others, finding those
// backups, ask (No for all) and leave them. No original is lost.
TEST_F(MenuAction, ConversionsAtOnceNeverLoseAnOriginal) {
  std::vector<String> vFiles;
  std::vector<std::string> originals;
  for (int i = 0; i < 12; ++i) {
    vFiles.push_back(Path("photo" + std::to_string(i) + ".jpg"));
    originals.push_back(imagetest::MakeJpeg(400 + i, 300, imagetest::Scene));
    ASSERT_TRUE(WriteBytes(vFiles.back(), originals.back()));
  }
  {
    ErrorBoxes boxes(lumivotest::AnswerReplace(LUMIVOANSWER_NOTOALL));
    std::vector<std::thread> conversions;
    for (int i = 0; i < 6; ++i)
      conversions.emplace_back([&] { DispatchReduceJobs(nullptr, vFiles, Overwrite(true), 2); });
    for (std::thread& conversion : conversions) conversion.join();
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(FileBytes(vFiles[i] + ".bak"), originals[i]) << i;
    EXPECT_EQ(SizeOf(vFiles[i]), std::to_string(400 + i) + "x300") << i;
  }
  EXPECT_EQ(Names(m_files.path()).size(), 24u);
}

// The workers wait for their pictures' shares of the memory budget: with
// room for one picture's conversion at a time, four workers convert four
// huge pictures one after another, and the process's memory does not grow
// beyond what one of them took alone; a budget smaller than one picture
// still converts them all, each alone.
TEST_F(MenuAction, WorkersWaitForTheirPicturesMemory) {
  const std::string png = imagetest::MakePlainPng(8000, 7500);  // 60 million pixels
  std::vector<String> vFiles;
  for (int i = 0; i < 5; ++i) {
    vFiles.push_back(Path("huge" + std::to_string(i) + ".png"));
    ASSERT_TRUE(WriteBytes(vFiles.back(), png));
  }
  MENUACTIONINFO info = Reduce("_b");
  info.bExtract = TRUE;
  MemoryBudget scratch(0);
  const std::uint64_t ullShare =
      MemoryReservation(vFiles[0], CXIMAGE_FORMAT_PNG, info, scratch).Bytes();
  ASSERT_GT(ullShare, 60000000u * 4);
  MemoryBudget& budget = MemoryBudget::Process();
  const std::uint64_t ullTotal = budget.Total();
  // One alone first: the most the process then holds.
  const double dBefore = PeakWorkingSet();
  DispatchReduceJobs(nullptr, {vFiles[4]}, info, 1);
  const double dAlone = PeakWorkingSet() - dBefore;
  ASSERT_EQ(SizeOf(Path("huge4_b.bmp")), "8000x7500");
  vFiles.pop_back();
  for (const std::uint64_t ullRoom : {ullShare + ullShare / 2, ullShare / 2}) {
    SCOPED_TRACE(ullRoom);
    for (const String& sFile : vFiles)
      platform::RemoveFile((sFile.substr(0, sFile.size() - 4) + "_b.bmp").c_str());
    budget.SetTotal(ullRoom);
    const double dPeak = PeakWorkingSet();
    DispatchReduceJobs(nullptr, vFiles, info, 4);
    EXPECT_LT(PeakWorkingSet() - dPeak, dAlone / 2) << dAlone;
    EXPECT_EQ(budget.PeakHeld(), ullShare);
    EXPECT_EQ(budget.Held(), 0u);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(SizeOf(Path("huge" + std::to_string(i) + "_b.bmp")), "8000x7500") << i;
  }
  budget.SetTotal(ullTotal);
}

}  // namespace
#endif  // _WIN32
