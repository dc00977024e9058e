// Settings-file benchmark: a tree of about N items written with
// TavexWriteINIFile and read back with TavexReadINIFile, against the same
// work done through the system's WritePrivateProfileStringA and
// GetPrivateProfileStringA, one key at a time, on a second file.
//
//   ini_bench [N...]      default: 1000 10000
//
// For each N prints the write and read times of both, the ratio (system /
// ours), and whether the two files are byte-identical and the values read
// back equal. Exits with 1 when they are not.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexIni.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A few plain items and a list of N / 5 rows of 5 items.
std::unique_ptr<TavexDataStorage> BuildTree(int nItems, bool bFill) {
  std::unique_ptr<TavexDataStorage> root(new TavexDataStorage("Options", "Options"));
  root->Add(new TavexDataBool("Console", "ShowConsole", 0), 0);
  root->Add(new TavexDataInt("Miniature", "ThumbnailSize", 96), 0);
  root->Add(new TavexDataDouble("Rapport", "Ratio", 1.0), 0);
  root->Add(new TavexDataString("Journal", "LogFileName", "vantoro.log"), 0);
  root->Add(new TavexDataFolder("Dossier", "Folder", "C:\\Temp"), 0);
  TavexDataList* lpList = static_cast<TavexDataList*>(
      root->Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
  lpList->Add(new TavexDataString("Nom", "Name", "Nouveau"), 0);
  lpList->Add(new TavexDataInt("Qualit\xE9", "Quality", 80), 0);
  lpList->Add(new TavexDataInt("Largeur", "Width", 1024), 0);
  lpList->Add(new TavexDataInt("Hauteur", "Height", 768), 0);
  lpList->Add(new TavexDataBool("Redimensionner", "Resize", 1), 0);
  lpList->PrepareColumns();
  if (bFill) {
    TavexGet(root.get(), "ShowConsole")->FromString("1");
    TavexGet(root.get(), "Ratio")->FromString("0.75");
    TavexGet(root.get(), "Folder")->FromString("D:\\Photos\\Vacances 2004");
    for (int i = 0; i < nItems / 5; ++i) {
      lpList->AddModel();
      TavexDataStorage* lpRow = lpList->GetStorage(i);
      char szName[64];
      std::snprintf(szName, sizeof szName, "Profil %d (%dx%d)", i, 320 + i % 1600, 200 + i % 1200);
      TavexGet(lpRow, "Name")->FromString(szName);
      TavexGet(lpRow, "Quality")->FromString(std::to_string(i % 101).c_str());
      TavexGet(lpRow, "Width")->FromString(std::to_string(320 + i % 1600).c_str());
      TavexGet(lpRow, "Height")->FromString(std::to_string(200 + i % 1200).c_str());
      TavexGet(lpRow, "Resize")->FromString(i % 3 ? "1" : "0");
    }
  }
  return root;
}

int CountItems(TavexDataStorage* lpRoot) {
  int n = 0;
  lpRoot->Iterate(
      [](TavexData*, void* lpCount, void*) {
        ++*static_cast<int*>(lpCount);
        return true;
      },
      &n, nullptr);
  return n;
}

String SectionOf(TavexData* lpTavexData) {
  return lpTavexData->GetParent() ? "@" + lpTavexData->GetParent()->GetPath() : String("@");
}

// The system's way: one call per item, in walk order.
bool SystemWrite(TavexData* lpTavexData, void* lpPath, void*) {
  return WritePrivateProfileStringA(SectionOf(lpTavexData).c_str(), lpTavexData->GetCode().c_str(),
                                    lpTavexData->ToString().c_str(),
                                    static_cast<const char*>(lpPath)) != FALSE;
}

// The lists as the walk read them, with the next row identifier their line
// gave (each row they now hold took one from it).
typedef std::vector<std::pair<TavexDataList*, unsigned int>> ListsRead;

// As our reader does once the rows hold their own identifiers.
void SettleLists(const ListsRead& lists) {
  for (const auto& list : lists) list.first->SettleNextRowId(list.second);
}

bool SystemRead(TavexData* lpTavexData, void* lpPath, void* lpLists) {
  lpTavexData->Reset();
  const String sDefault = lpTavexData->ToString();
  String sValue;
  for (DWORD nSize = 256;; nSize *= 2) {
    std::vector<char> buffer(nSize);
    const DWORD n = GetPrivateProfileStringA(
        SectionOf(lpTavexData).c_str(), lpTavexData->GetCode().c_str(), sDefault.c_str(),
        buffer.data(), nSize, static_cast<const char*>(lpPath));
    if (n < nSize - 3) {
      sValue.assign(buffer.data(), n);
      break;
    }
  }
  lpTavexData->FromString(sValue);
  if (TavexDataList* lpList = dynamic_cast<TavexDataList*>(lpTavexData))
    static_cast<ListsRead*>(lpLists)->emplace_back(
        lpList, lpList->GetNextRowId() - static_cast<unsigned int>(lpList->GetNbItems()));
  return true;
}

bool AddLine(TavexData* lpTavexData, void* lpLines, void*) {
  static_cast<std::vector<std::string>*>(lpLines)->push_back(lpTavexData->GetPath() + "=" +
                                                             lpTavexData->ToString());
  return true;
}

std::vector<std::string> Dump(TavexDataStorage* lpRoot) {
  std::vector<std::string> lines;
  lpRoot->Iterate(AddLine, &lines, nullptr);
  return lines;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD dwRead = 0;
  bool bOk = true;
  while ((bOk = ReadFile(hFile, buffer, sizeof buffer, &dwRead, nullptr) != FALSE) && dwRead)
    bytes.append(buffer, dwRead);
  CloseHandle(hFile);
  return bOk;
}

// One run; false when the files or the values read back differ.
bool Run(int nItems, const std::string& sFolder) {
  const std::string sOurs = sFolder + "\\ours-" + std::to_string(nItems) + ".ini";
  const std::string sSystem = sFolder + "\\system-" + std::to_string(nItems) + ".ini";
  DeleteFileA(sOurs.c_str());
  DeleteFileA(sSystem.c_str());
  std::unique_ptr<TavexDataStorage> source = BuildTree(nItems, true);
  std::unique_ptr<TavexDataStorage> oursBack = BuildTree(nItems, false);
  std::unique_ptr<TavexDataStorage> systemBack = BuildTree(nItems, false);

  const Clock::time_point t0 = Clock::now();
  const bool bOursWritten = TavexWriteINIFile(source.get(), sOurs.c_str(), 0);
  const Clock::time_point t1 = Clock::now();
  const bool bOursRead = TavexReadINIFile(oursBack.get(), sOurs.c_str(), 0);
  const Clock::time_point t2 = Clock::now();
  const bool bSystemWritten =
      source->Iterate(SystemWrite, const_cast<char*>(sSystem.c_str()), nullptr);
  // The system keeps its parsed copy in a cache: write it out.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, sSystem.c_str());
  const Clock::time_point t3 = Clock::now();
  ListsRead lists;
  const bool bSystemRead =
      systemBack->Iterate(SystemRead, const_cast<char*>(sSystem.c_str()), &lists);
  SettleLists(lists);
  const Clock::time_point t4 = Clock::now();

  std::string oursBytes, systemBytes;
  const bool bSameFiles = ReadFileBytes(sOurs, oursBytes) && ReadFileBytes(sSystem, systemBytes) &&
                          oursBytes == systemBytes;
  const std::vector<std::string> oursLines = Dump(oursBack.get());
  const bool bSameValues = oursLines == Dump(systemBack.get());
  // Against the source, apart from the list's row counter, which moves on
  // when the rows are built.
  std::vector<std::string> sourceLines = Dump(source.get());
  bool bAsWritten = sourceLines.size() == oursLines.size();
  for (std::size_t i = 0; bAsWritten && i < sourceLines.size(); ++i)
    if (sourceLines[i].compare(0, 17, "Options.Profiles=") != 0)
      bAsWritten = sourceLines[i] == oursLines[i];

  const double dOursWrite = Ms(t0, t1), dOursRead = Ms(t1, t2);
  const double dSystemWrite = Ms(t2, t3), dSystemRead = Ms(t3, t4);
  std::printf("N=%d: %d items, %zu bytes\n", nItems, CountItems(source.get()), oursBytes.size());
  std::printf("  ours:     write %10.2f ms   read %10.2f ms\n", dOursWrite, dOursRead);
  std::printf("  platform: write %10.2f ms   read %10.2f ms\n", dSystemWrite, dSystemRead);
  std::printf("  ratio (platform/ours): write %.1f   read %.1f   both %.1f\n",
              dSystemWrite / dOursWrite, dSystemRead / dOursRead,
              (dSystemWrite + dSystemRead) / (dOursWrite + dOursRead));
  std::printf("  files identical: %s; values equal: %s; values as written: %s\n",
              bSameFiles ? "yes" : "NO", bSameValues ? "yes" : "NO", bAsWritten ? "yes" : "NO");
  const bool bCalls = bOursWritten && bOursRead && bSystemWritten && bSystemRead;
  if (!bCalls) std::printf("  a call failed\n");
  std::fflush(stdout);
  DeleteFileA(sOurs.c_str());
  DeleteFileA(sSystem.c_str());
  return bCalls && bSameFiles && bSameValues && bAsWritten;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const int n = std::atoi(argv[i]);
    if (n <= 0 || n > 5 * TavexDataList::TAVEXLIST_MAXROWS) {
      std::fprintf(stderr, "usage: ini_bench [N...]   (1 <= N <= %d)\n",
                   5 * TavexDataList::TAVEXLIST_MAXROWS);
      return 2;
    }
    sizes.push_back(n);
  }
  if (sizes.empty()) sizes = {1000, 10000};

  char szTemp[MAX_PATH];
  const DWORD nTemp = GetTempPathA(MAX_PATH, szTemp);
  if (nTemp == 0 || nTemp >= MAX_PATH) return 2;
  std::string sFolder = std::string(szTemp) + "ini_bench_" + std::to_string(GetCurrentProcessId());
  if (!CreateDirectoryA(sFolder.c_str(), nullptr)) return 2;
  bool bAllSame = true;
  for (int n : sizes) bAllSame = Run(n, sFolder) && bAllSame;
  RemoveDirectoryA(sFolder.c_str());
  return bAllSame ? 0 : 1;
}
