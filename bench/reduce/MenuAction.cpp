// The plug-in's own conversion over a batch, as the menu runs it: the
// profile chooser off (its Shift rule), the progress window on, a profile
// of 1024x768 at quality 60, copies beside the sources.
//
//   menu_action IN WORK        converts IN\*.jpg twice: as a selection of
//                              files and as one selected folder (copies of
//                              IN made in WORK first)
//   menu_action --smoke COUNT WORK
//                              the same on COUNT (at most 64) small
//                              generated pictures, checking that every
//                              output is there
//   menu_action --tree COUNT WORK
//                              converts one selected folder holding a tree
//                              of COUNT small JPEGs (20 folders of 10
//                              folders, made in WORK when missing), not
//                              resized, and prints the time from the
//                              command to the first file starting to
//                              convert (its memory share taken) besides
//                              the repaint figures
//   menu_action --huge COUNT WORK [BUDGET_MB]
//                              converts COUNT pictures of 120 million
//                              pixels in small files (run-length bitmaps
//                              and PNGs, in turn) to bitmaps on every core,
//                              with the process's memory budget (or one of
//                              BUDGET_MB), and prints the peak memory
//                              against the budget
//
// Prints the wall time and images per second of each run, and how fast the
// progress window repaints meanwhile: a thread invalidates it every 10 ms
// and measures until it has been painted again (the worst and the 95th
// percentile, in milliseconds).
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CxImage.h"
#include "ImageTestFiles.h"
#include "JpegTestFiles.h"
#include "LumivoLib.h"
#include "LumivoTavex.h"
#include "MemoryBudget.h"
#include "PlatformFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

bool Copy(const std::string& sFrom, const std::string& sTo) {
  std::string bytes;
  return platform::ReadWholeFile(sFrom.c_str(), bytes) == platform::FileReadStatus::Ok &&
         platform::WriteFileAtomically(sTo.c_str(), bytes.data(), bytes.size());
}

// The settings of a module in WORK: no chooser, copy mode with a suffix,
// the profile row the batch uses.
bool Configure(const std::string& sWork) {
  if (!StorageInitForModule(sWork + "\\Lumivo.dll")) return false;
  TavexGet(RootStorage, "PressShiftForProfile")->FromString("1");
  TavexGet(ProfileStorage, "WorkWithCopy")->FromString("1");
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("_Vantoro");
  TavexDataList* lpProfiles = static_cast<TavexDataList*>(TavexGet(RootStorage, "ProfilesList"));
  if (!lpProfiles || !lpProfiles->AddModel()) return false;
  const int iRow = lpProfiles->GetNbItems() - 1;
  TavexDataStorage* lpRow = lpProfiles->GetStorage(iRow);
  TavexGet(lpRow, "ProfileName")->FromString("Ecran");
  TavexGet(lpRow, "ProfileQuality")->FromString("60");
  TavexGet(lpRow, "ProfileResize")->FromString("1");
  TavexGet(lpRow, "ProfileWidth")->FromString("1024");
  TavexGet(lpRow, "ProfileHeight")->FromString("768");
  TavexGet(ProfileStorage, "ProfileReference")
      ->FromString(std::to_string(lpProfiles->GetItemUid(iRow)));
  return true;
}

// Invalidates the progress window of this process every 10 ms while it
// shows and measures how long it takes to be painted again.
class RepaintProbe {
 public:
  RepaintProbe() : m_thread([this] { Run(); }) {}
  ~RepaintProbe() { Stop(); }
  void Stop() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::vector<double> latencies() const { return m_vLatencies; }

 private:
  static HWND Window() {
    HWND hFound = nullptr;
    EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
          DWORD dwProcess = 0;
          GetWindowThreadProcessId(hWnd, &dwProcess);
          char szTitle[64] = "";
          GetWindowTextA(hWnd, szTitle, sizeof szTitle);
          if (dwProcess != GetCurrentProcessId() || !IsWindowVisible(hWnd) ||
              std::string(szTitle).find("Veuillez patienter") == std::string::npos)
            return TRUE;
          *reinterpret_cast<HWND*>(lParam) = hWnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
  }
  void Run() {
    while (!m_bStop) {
      Sleep(10);
      HWND hWnd = Window();
      if (!hWnd) continue;
      InvalidateRect(hWnd, nullptr, FALSE);
      const Clock::time_point start = Clock::now();
      while (!m_bStop && IsWindow(hWnd) && GetUpdateRect(hWnd, nullptr, FALSE)) Sleep(1);
      if (IsWindow(hWnd) && !m_bStop) m_vLatencies.push_back(Seconds(start, Clock::now()) * 1000.0);
    }
  }

  std::atomic<bool> m_bStop{false};
  std::vector<double> m_vLatencies;
  std::thread m_thread;
};

// One conversion timed; its figures printed under the name.
bool Run(const char* lpszName, const std::vector<String>& vSelection, std::size_t nImages) {
  RepaintProbe probe;
  MENUACTIONINFO info = {};
  const Clock::time_point start = Clock::now();
  const int iResult = RunMenuAction(nullptr, vSelection, &info);
  const double dSeconds = Seconds(start, Clock::now());
  probe.Stop();
  std::vector<double> v = probe.latencies();
  std::sort(v.begin(), v.end());
  const double dWorst = v.empty() ? 0 : v.back();
  const double dP95 = v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
  std::printf("%s: %.3f s, %.2f images/s; repaint worst %.1f ms, p95 %.1f ms (%zu probes)\n",
              lpszName, dSeconds, static_cast<double>(nImages) / dSeconds, dWorst, dP95, v.size());
  return iResult == 1;
}

// The .jpg files of a folder, by name.
std::vector<std::string> Jpegs(const std::string& sFolder) {
  std::vector<std::string> vNames, vJpegs;
  platform::ListFolder(sFolder.c_str(), vNames);
  for (const std::string& sName : vNames)
    if (sName.size() > 4 && String(sName.substr(sName.size() - 4)).strcmpi(".jpg"))
      vJpegs.push_back(sName);
  std::sort(vJpegs.begin(), vJpegs.end());
  return vJpegs;
}

int Batch(const std::string& sIn, const std::string& sWork, bool bCheck) {
  const std::vector<std::string> vNames = Jpegs(sIn);
  if (vNames.empty() || !Configure(sWork)) return 1;
  const std::string sFiles = sWork + "\\files", sFolder = sWork + "\\folder";
  platform::CreateFolder(sFiles.c_str());
  platform::CreateFolder(sFolder.c_str());
  std::vector<String> vSelection;
  for (const std::string& sName : vNames) {
    // An output of an earlier run would be asked about.
    const std::string sOutput = sName.substr(0, sName.size() - 4) + "_Vantoro.jpg";
    platform::RemoveFile((sFiles + "\\" + sOutput).c_str());
    platform::RemoveFile((sFolder + "\\" + sOutput).c_str());
    if (!Copy(sIn + "\\" + sName, sFiles + "\\" + sName) ||
        !Copy(sIn + "\\" + sName, sFolder + "\\" + sName))
      return 1;
    vSelection.push_back(sFiles + "\\" + sName);
  }
  bool bOk = Run("selection of files", vSelection, vNames.size());
  bOk = Run("one selected folder", {sFolder}, vNames.size()) && bOk;
  if (bCheck) {
    for (const std::string& sName : vNames) {
      const std::string sOutput = sName.substr(0, sName.size() - 4) + "_Vantoro.jpg";
      for (const std::string& sDir : {sFiles, sFolder}) {
        CXIMAGESOURCEINFO info = {};
        if (!CxImage::ReadInfo((sDir + "\\" + sOutput).c_str(), CXIMAGE_FORMAT_JPG, info) ||
            info.dwWidth != 1024 || info.dwHeight != 768) {
          std::printf("missing or wrong: %s\\%s\n", sDir.c_str(), sOutput.c_str());
          bOk = false;
        }
      }
    }
  }
  StorageExit();
  return bOk ? 0 : 1;
}

// The tree of small JPEGs below sRoot, made where it is missing; its
// outputs of an earlier run removed.
bool MakeTree(const std::string& sRoot, int iCount) {
  const std::string jpeg = imagetest::MakeJpeg(16, 12, imagetest::Scene);
  platform::CreateFolder(sRoot.c_str());
  const int iPerFolder = std::max(1, iCount / 200);
  for (int i = 0; i < 20; ++i) {
    const std::string sLevel = sRoot + "\\d" + std::to_string(i);
    platform::CreateFolder(sLevel.c_str());
    for (int j = 0; j < 10; ++j) {
      const std::string sFolder = sLevel + "\\e" + std::to_string(j);
      platform::CreateFolder(sFolder.c_str());
      for (int k = 0; k < iPerFolder; ++k) {
        const std::string sBase = sFolder + "\\p" + std::to_string(k);
        platform::RemoveFile((sBase + "_Vantoro.jpg").c_str());
        const std::string sPath = sBase + ".jpg";
        if (platform::FileAttributes(sPath.c_str()) == platform::kInvalidFileAttributes &&
            !platform::WriteFileAtomically(sPath.c_str(), jpeg.data(), jpeg.size()))
          return false;
      }
    }
  }
  return true;
}

int Tree(int iCount, const std::string& sWork) {
  platform::CreateFolder(sWork.c_str());
  const std::string sRoot = sWork + "\\tree";
  if (!MakeTree(sRoot, iCount) || !Configure(sWork)) return 1;
  // Small pictures at their own size: the figures are the listing's.
  TavexDataList* lpProfiles = static_cast<TavexDataList*>(TavexGet(RootStorage, "ProfilesList"));
  TavexGet(lpProfiles->GetStorage(lpProfiles->GetNbItems() - 1), "ProfileResize")->FromString("0");
  // The first file starts converting when its worker takes its memory share.
  MemoryBudget& budget = MemoryBudget::Process();
  std::atomic<bool> bStop{false};
  std::atomic<double> dFirst{-1.0};
  const Clock::time_point start = Clock::now();
  std::thread watch([&] {
    while (!bStop && budget.PeakHeld() == 0) std::this_thread::yield();
    if (budget.PeakHeld() != 0) dFirst = Seconds(start, Clock::now()) * 1000.0;
  });
  const bool bOk =
      Run("tree of small files, one selected folder", {sRoot}, static_cast<std::size_t>(iCount));
  bStop = true;
  watch.join();
  std::printf("first file starting to convert after %.1f ms (goal <= 200 ms)\n", dFirst.load());
  StorageExit();
  return bOk && dFirst >= 0 ? 0 : 1;
}

double Megabytes(double dBytes) { return dBytes / (1024.0 * 1024.0); }

double PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize);
}

int Huge(int iCount, const std::string& sWork, long lBudgetMb) {
  platform::CreateFolder(sWork.c_str());
  const std::vector<imagetest::Rgba> palette = {{20, 40, 60, 255}, {200, 180, 160, 255}};
  const std::string bmp = imagetest::MakeRleBmp(12000, 10000, palette);
  const std::string png = imagetest::MakePlainPng(12000, 10000, 3, 8, palette);
  std::vector<String> vSelection;
  for (int i = 0; i < iCount; ++i) {
    const std::string sPath = sWork + "\\huge" + std::to_string(i) + (i % 2 ? ".png" : ".bmp");
    const std::string& bytes = i % 2 ? png : bmp;
    platform::RemoveFile((sPath.substr(0, sPath.size() - 4) + "_Vantoro.bmp").c_str());
    if (!platform::WriteFileAtomically(sPath.c_str(), bytes.data(), bytes.size())) return 1;
    vSelection.push_back(sPath);
  }
  // Convert to BMP, no profile, copies beside the sources.
  if (!StorageInitForModule(sWork + "\\Lumivo.dll")) return 1;
  TavexGet(RootStorage, "PressShiftForProfile")->FromString("1");
  TavexGet(ProfileStorage, "WorkWithCopy")->FromString("1");
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("_Vantoro");
  MemoryBudget& budget = MemoryBudget::Process();
  if (lBudgetMb > 0) budget.SetTotal(static_cast<std::uint64_t>(lBudgetMb) << 20);
  MENUACTIONINFO info = {};
  info.bExtract = TRUE;
  info.bWorkWithCopy = TRUE;
  // Each share weighed on a budget of its own, one at a time.
  std::uint64_t ullBmpShare = 0, ullPngShare = 0;
  {
    MemoryBudget scratch(0);
    ullBmpShare = MemoryReservation(vSelection[0], CXIMAGE_FORMAT_BMP, info, scratch).Bytes();
    ullPngShare =
        MemoryReservation(vSelection[iCount > 1 ? 1 : 0], CXIMAGE_FORMAT_UNKNOWN, info, scratch)
            .Bytes();
  }
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  std::printf("budget: %.0f MB (physical memory %.0f MB); %lu workers\n",
              Megabytes(static_cast<double>(budget.Total())),
              Megabytes(static_cast<double>(platform::PhysicalMemory())),
              system.dwNumberOfProcessors);
  std::printf(
      "share of one 120-million-pixel picture: bitmap of %zu KB %.0f MB, PNG of %zu KB %.0f MB\n",
      bmp.size() / 1024, Megabytes(static_cast<double>(ullBmpShare)), png.size() / 1024,
      Megabytes(static_cast<double>(ullPngShare)));
  std::fflush(stdout);
  const double dBefore = PeakWorkingSet();
  const Clock::time_point start = Clock::now();
  const int iResult = RunMenuAction(nullptr, vSelection, &info);
  const double dSeconds = Seconds(start, Clock::now());
  int iWritten = 0;
  for (const String& sPath : vSelection) {
    CXIMAGESOURCEINFO written = {};
    iWritten += CxImage::ReadInfo((sPath.substr(0, sPath.size() - 4) + "_Vantoro.bmp").c_str(),
                                  CXIMAGE_FORMAT_BMP, written) &&
                written.dwWidth == 12000;
  }
  std::printf(
      "%d of %d pictures converted in %.1f s; peak memory %.0f MB over the start, "
      "the budget's most held %.0f MB of %.0f MB\n",
      iWritten, iCount, dSeconds, Megabytes(PeakWorkingSet() - dBefore),
      Megabytes(static_cast<double>(budget.PeakHeld())),
      Megabytes(static_cast<double>(budget.Total())));
  StorageExit();
  return iResult == 1 && iWritten == iCount ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--smoke") {
    const std::string sIn = args[2] + "\\in";
    platform::CreateFolder(args[2].c_str());
    platform::CreateFolder(sIn.c_str());
    // What an earlier run left goes first.
    for (const char* lpszSub : {"\\in\\", "\\files\\", "\\folder\\"})
      for (int i = 0; i < 64; ++i)
        for (const char* lpszSuffix : {".jpg", "_Vantoro.jpg"})
          platform::RemoveFile((args[2] + lpszSub + "p" + std::to_string(i) + lpszSuffix).c_str());
    for (int i = 0; i < std::min(std::atoi(args[1].c_str()), 64); ++i) {
      const std::string jpeg = imagetest::MakeJpeg(1600, 1200, imagetest::Scene);
      const std::string sPath = sIn + "\\p" + std::to_string(i) + ".jpg";
      if (!platform::WriteFileAtomically(sPath.c_str(), jpeg.data(), jpeg.size())) return 1;
    }
    return Batch(sIn, args[2], true);
  }
  if (args.size() == 3 && args[0] == "--tree")
    return Tree(std::max(200, std::atoi(args[1].c_str())), args[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--huge")
    return Huge(std::max(1, std::atoi(args[1].c_str())), args[2],
                args.size() == 4 ? std::atol(args[3].c_str()) : 0);
  if (args.size() == 2) return Batch(args[0], args[1], false);
  std::fprintf(stderr,
               "usage: menu_action IN WORK | menu_action --smoke COUNT WORK | "
               "menu_action --tree COUNT WORK | menu_action --huge COUNT WORK [BUDGET_MB]\n");
  return 2;
}
