// The context menu's benchmark: the time from Initialize to the end of
// QueryContextMenu, as the file manager spends it before the menu shows.
//
//   menu_bench PLAIN.jpg EXIF.jpg FOLDER [LANGUAGE.lng]
//
// PLAIN.jpg and EXIF.jpg: one large JPEG without and with an embedded EXIF
// thumbnail (thumbnails on, the first run's settings); FOLDER receives
// 1 000 small JPEGs selected at once. Best and median of the runs. Beside
// them, the system's own floor for the same work: its decoder (WIC)
// opening the large JPEG whole, and the attributes of the 1 000 paths.
//
// With a language file: the first menu after the module starts with the
// largest TypesList a settings file may hold (TAVEXLIST_MAXROWS rows), with
// that language file and without one, and the ratio of the two.
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "LumivoMenu.h"
#include "LumivoTavex.h"
#include "ShellHostCore.h"
#include "TavexDataList.h"
#include "TavexLang.h"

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
    if (hrInit != S_OK || HRESULT_CODE(hrQuery) != kLumivoMenuIdCount) {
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

void PrintReference(const char* lpszName, std::vector<double> vTimes) {
  std::sort(vTimes.begin(), vTimes.end());
  std::printf("%-34s best %7.1f ms, median %7.1f ms\n", lpszName, vTimes[0],
              vTimes[vTimes.size() / 2]);
}

// The system's decoder on the whole picture, its pixels copied out.
void TimeSystemDecode(const std::string& sPath, int nRuns) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
  IWICImagingFactory* lpFactory = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&lpFactory)))) {
    std::wstring sWide(sPath.begin(), sPath.end());
    std::vector<double> vTimes;
    for (int i = 0; i < nRuns; ++i) {
      const auto t0 = Clock::now();
      IWICBitmapDecoder* lpDecoder = nullptr;
      IWICBitmapFrameDecode* lpFrame = nullptr;
      UINT uWidth = 0, uHeight = 0;
      bool bDecoded = false;
      if (SUCCEEDED(lpFactory->CreateDecoderFromFilename(
              sWide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &lpDecoder)) &&
          SUCCEEDED(lpDecoder->GetFrame(0, &lpFrame)) &&
          SUCCEEDED(lpFrame->GetSize(&uWidth, &uHeight))) {
        std::vector<BYTE> vRow(static_cast<std::size_t>(uWidth) * 4);
        WICRect rect = {0, static_cast<INT>(uHeight / 2), static_cast<INT>(uWidth), 1};
        bDecoded = SUCCEEDED(
            lpFrame->CopyPixels(&rect, uWidth * 4, static_cast<UINT>(vRow.size()), vRow.data()));
      }
      if (lpFrame) lpFrame->Release();
      if (lpDecoder) lpDecoder->Release();
      if (!bDecoded) break;
      vTimes.push_back(Ms(t0, Clock::now()));
    }
    lpFactory->Release();
    if (!vTimes.empty()) PrintReference("  system decoder, whole picture", vTimes);
  }
  CoUninitialize();
}

// The attributes of every path, as a classification by the file system
// alone would read them.
void TimeAttributes(const std::vector<std::string>& vPaths, int nRuns) {
  std::vector<double> vTimes;
  for (int i = 0; i < nRuns; ++i) {
    const auto t0 = Clock::now();
    for (const std::string& sPath : vPaths) GetFileAttributesA(sPath.c_str());
    vTimes.push_back(Ms(t0, Clock::now()));
  }
  PrintReference("  system, attributes of the paths", vTimes);
}

bool WriteText(const std::string& sPath, const std::string& sText) {
  HANDLE hFile = CreateFileA(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD dwWritten = 0;
  const BOOL bWritten =
      WriteFile(hFile, sText.data(), static_cast<DWORD>(sText.size()), &dwWritten, nullptr);
  CloseHandle(hFile);
  return bWritten && dwWritten == sText.size();
}

// A settings file holding TAVEXLIST_MAXROWS TypesList rows, the last one
// for texts, and the language file (none when empty).
bool WriteLargeSettings(const std::string& sPath, const std::string& sLanguage) {
  const int iRows = TavexDataList::TAVEXLIST_MAXROWS;
  std::string sText = "[@Root]\r\nImageInMenu=0\r\nLanguageFile=" + sLanguage + "\r\n";
  sText += "[@Root.Types]\r\nTypesList=" + std::to_string(iRows) + " " + std::to_string(iRows) +
           " 1 0\r\n[@Root.Types.TypesList]\r\n";
  for (int i = 0; i < iRows; ++i) sText += std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < iRows; ++i) {
    char szRow[128];
    const bool bLast = i + 1 == iRows;
    std::snprintf(szRow, sizeof szRow,
                  "[@Root.Types.TypesList.%d]\r\nExtensionName=%s%05d\r\nExtensionType=%d\r\n", i,
                  bLast ? "*.txt;*.t" : "*.x", i, bLast ? 2 : 5);
    sText += szRow;
  }
  return WriteText(sPath, sText);
}

// The module's start (the trees read from the settings file) and the first
// menu for one text file, nRuns times; the median in milliseconds, or -1.
double TimeFirstMenu(const char* lpszName, const std::string& sFolder, const std::string& sLanguage,
                     int nRuns) {
  CreateDirectoryA(sFolder.c_str(), nullptr);
  const std::string sText = sFolder + "\\notes.txt";
  if (!WriteLargeSettings(sFolder + "\\Lumivo.INI", sLanguage) || !WriteText(sText, "notes\r\n"))
    return -1;
  IDataObject* lpData = nullptr;
  if (FAILED(shellhost::CreateHDropDataObject({sText}, &lpData))) return -1;
  std::vector<double> vTimes;
  bool bBuilt = true;
  for (int i = 0; i < nRuns && bBuilt; ++i) {
    const auto t0 = Clock::now();
    bBuilt = StorageInitForModule(sFolder + "\\Lumivo.dll");
    CLumivoMenu* lpMenu = new CLumivoMenu();
    lpMenu->AddRef();
    HMENU hMenu = CreatePopupMenu();
    bBuilt = bBuilt && lpMenu->Initialize(nullptr, lpData, nullptr) == S_OK &&
             HRESULT_CODE(lpMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_NORMAL)) ==
                 kLumivoMenuIdCount;
    const auto t1 = Clock::now();
    // Every row was read, and the language file translates.
    bBuilt = bBuilt &&
             TypeExtensionInfos.Get()->size() ==
                 static_cast<std::size_t>(TavexDataList::TAVEXLIST_MAXROWS) &&
             ExistLangString("ImageInMenu") == !sLanguage.empty();
    vTimes.push_back(Ms(t0, t1));
    DestroyMenu(hMenu);
    lpMenu->Release();
    StorageExit();
  }
  lpData->Release();
  DeleteFileA((sFolder + "\\Lumivo.INI").c_str());
  DeleteFileA(sText.c_str());
  if (!bBuilt) {
    std::printf("%s: the menu was not built\n", lpszName);
    return -1;
  }
  PrintReference(lpszName, vTimes);
  return vTimes[vTimes.size() / 2];
}

bool TimeLanguageFile(const std::string& sFolder, const std::string& sLanguage) {
  std::printf("Module start + Initialize + QueryContextMenu, %d TypesList rows:\n",
              TavexDataList::TAVEXLIST_MAXROWS);
  const double dPlain = TimeFirstMenu("  without a language file", sFolder + "\\plain", "", 3);
  const double dLanguage =
      TimeFirstMenu("  with the language file", sFolder + "\\language", sLanguage, 3);
  if (dPlain <= 0 || dLanguage <= 0) return false;
  const double dRatio = dLanguage / dPlain;
  std::printf("  ratio %.2f (goal <= 1.5: %s)\n", dRatio, dRatio <= 1.5 ? "met" : "MISSED");
  return dRatio <= 1.5;
}

bool CopyFileTo(const std::string& sFrom, const std::string& sTo) {
  return CopyFileA(sFrom.c_str(), sTo.c_str(), FALSE) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: menu_bench PLAIN.jpg EXIF.jpg FOLDER [LANGUAGE.lng]\n");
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
  TimeSystemDecode(sPlain, 5);
  bOk = TimeMenu("1000 selected JPEGs", vMany, 15, 50) && bOk;
  TimeAttributes(vMany, 15);
  for (const std::string& sPath : vMany) DeleteFileA(sPath.c_str());
  StorageExit();
  if (argc == 5) bOk = TimeLanguageFile(sFolder, shellhost::AbsolutePath(argv[4])) && bOk;
  return bOk ? 0 : 1;
}
