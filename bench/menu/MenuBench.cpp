// The context menu's benchmark: the time from Initialize to the end of
// QueryContextMenu, as the file manager spends it before the menu shows.
//
//   menu_bench PLAIN.jpg EXIF.jpg FOLDER
//
// PLAIN.jpg and EXIF.jpg: one large JPEG without and with an embedded EXIF
// thumbnail (thumbnails on, the first run's settings); FOLDER receives
// 1 000 small JPEGs selected at once. Best and median of the runs.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivoMenu.h"
#include "LumivoTavex.h"
#include "ShellHostCore.h"

namespace {

typedef std::chrono::steady_clock Clock;

double Ms(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Initialize then QueryContextMenu on a fresh object and menu, nRuns times.
bool TimeMenu(const char* lpszName, const std::vector<std::string>& vPaths, int nRuns,
              double dGoalMs) {
  IDataObject* lpData = nullptr;
  if (FAILED(shellhost::CreateHDropDataObject(vPaths, &lpData))) return false;
  std::vector<double> vTimes;
  UINT uTopType = 0;
  for (int i = 0; i < nRuns; ++i) {
    CLumivoMenu* lpMenu = new CLumivoMenu();
    lpMenu->AddRef();
    HMENU hMenu = CreatePopupMenu();
    const auto t0 = Clock::now();
    const HRESULT hrInit = lpMenu->Initialize(nullptr, lpData, nullptr);
    const HRESULT hrQuery = lpMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_NORMAL);
    const auto t1 = Clock::now();
    if (hrInit != S_OK || HRESULT_CODE(hrQuery) != 16) {
      std::printf("%s: the menu was not built (0x%08lX, 0x%08lX)\n", lpszName,
                  static_cast<unsigned long>(hrInit), static_cast<unsigned long>(hrQuery));
      return false;
    }
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE;
    GetMenuItemInfoA(hMenu, 0, TRUE, &item);
    uTopType = item.fType;
    vTimes.push_back(Ms(t0, t1));
    DestroyMenu(hMenu);
    lpMenu->Release();
  }
  lpData->Release();
  std::sort(vTimes.begin(), vTimes.end());
  const double dMedian = vTimes[vTimes.size() / 2];
  std::printf("%-34s best %7.1f ms, median %7.1f ms (goal <= %.0f ms: %s)%s\n", lpszName, vTimes[0],
              dMedian, dGoalMs, dMedian <= dGoalMs ? "met" : "MISSED",
              (uTopType & MFT_BITMAP) ? ", thumbnail item" : "");
  return true;
}

bool CopyFileTo(const std::string& sFrom, const std::string& sTo) {
  return CopyFileA(sFrom.c_str(), sTo.c_str(), FALSE) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: menu_bench PLAIN.jpg EXIF.jpg FOLDER\n");
    return 2;
  }
  const std::string sPlain = shellhost::AbsolutePath(argv[1]);
  const std::string sExif = shellhost::AbsolutePath(argv[2]);
  const std::string sFolder = shellhost::AbsolutePath(argv[3]);
  CreateDirectoryA(sFolder.c_str(), nullptr);
  // The settings of a first run (thumbnails on, 128 x 128), for a module
  // in the folder.
  if (!StorageInitForModule(sFolder + "\\Lumivo.dll")) return 1;
  std::vector<std::string> vMany;
  for (int i = 0; i < 1000; ++i) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "\\photo%04d.jpg", i);
    vMany.push_back(sFolder + szName);
    if (!CopyFileTo(sExif, vMany.back())) return 1;
  }
  std::printf("Initialize + QueryContextMenu, thumbnails on (128x128):\n");
  bool bOk = TimeMenu("one 6000x4000 JPEG, EXIF thumbnail", {sExif}, 15, 50);
  bOk = TimeMenu("one 6000x4000 JPEG, no thumbnail", {sPlain}, 9, 150) && bOk;
  bOk = TimeMenu("1000 selected JPEGs", vMany, 15, 50) && bOk;
  for (const std::string& sPath : vMany) DeleteFileA(sPath.c_str());
  StorageExit();
  return bOk ? 0 : 1;
}
