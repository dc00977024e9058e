// Text replacement benchmark: ReplaceInFile ("Photo" by "Image") on a large
// generated text file, in each replacement mode, timed and its memory
// measured inside the process; bench/replace/run.sh runs it beside GNU sed.
//
//   replace_bench --generate FILE BYTES HITS
//       writes a text of about BYTES bytes holding about HITS occurrences
//       of "photo" in any letter case (fixed seed: the same arguments give
//       the same file), and prints the replacements each mode will make
//   replace_bench --replace FILE MODE
//       ReplaceInFile on FILE in that mode: its time and the process's
//       memory before and after it
//   replace_bench --stages FILE MODE
//       the same work done step by step (read, replace, write back), each
//       step timed
//   replace_bench --check [KILOBYTES]
//       a generated text of that size (1024) in a temporary folder, every
//       mode's result compared with the one worked out here
//   replace_bench --undo [ENTRIES [MEGABYTES]]
//       the plan of a tree of ENTRIES (10000) timed (the walk behind the
//       preview) and its window until it shows, applying it after the
//       plan against the walk without one, and the undo of a text of
//       MEGABYTES (96) against its change
//
// Exits with 1 when a step fails or a result differs.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LumivoLib.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "RenameAndReplace.h"
#include "RenameJournal.h"
#include "RenamePlan.h"
#include "TestFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

const char kFind[] = "Photo";
const char kReplace[] = "Image";
const unsigned kSeed = 20040714u;

// Words of photo captions, notes and lists (Western code page), none
// holding the search text in any case; some start like it.
const char* const kWords[] = {"le",
                              "la",
                              "les",
                              "de",
                              "des",
                              "du",
                              "un",
                              "une",
                              "et",
                              "en",
                              "dans",
                              "pour",
                              "par",
                              "sur",
                              "avec",
                              "sans",
                              "plus",
                              "pas",
                              "que",
                              "qui",
                              "est",
                              "sont",
                              "\xE9t\xE9",
                              "avait",
                              "a",
                              "au",
                              "aux",
                              "ce",
                              "cette",
                              "nous",
                              "vous",
                              "ils",
                              "elle",
                              "on",
                              "appareil",
                              "objectif",
                              "lumi\xE8re",
                              "ombre",
                              "couleur",
                              "format",
                              "fichier",
                              "dossier",
                              "r\xE9pertoire",
                              "album",
                              "vacances",
                              "hiver",
                              "plage",
                              "montagne",
                              "portrait",
                              "paysage",
                              "nettet\xE9",
                              "exposition",
                              "r\xE9glage",
                              "qualit\xE9",
                              "largeur",
                              "hauteur",
                              "miniature",
                              "pixels",
                              "r\xE9solution",
                              "impression",
                              "papier",
                              "cadre",
                              "galerie",
                              "souvenir",
                              "famille",
                              "mariage",
                              "Paris",
                              "Lyon",
                              "Marseille",
                              "Bretagne",
                              "pendant",
                              "apr\xE8s",
                              "avant",
                              "toujours",
                              "jamais",
                              "souvent",
                              "parfois",
                              "beaucoup",
                              "peu",
                              "tr\xE8s",
                              "bien",
                              "petit",
                              "grand",
                              "nouveau",
                              "ancien",
                              "premier",
                              "dernier",
                              "chaque",
                              "toutes",
                              "aucun",
                              "phase",
                              "phrase",
                              "phare",
                              "physique",
                              "pharmacie",
                              "phosphore",
                              "phot",
                              "Phot",
                              "PHOT",
                              "phoque",
                              "peut",
                              "prendre",
                              "prise",
                              "plan",
                              "page",
                              "parc",
                              "pont",
                              "port",
                              "porte",
                              "place",
                              "pluie",
                              "point",
                              "profil",
                              "projet",
                              "partage",
                              "personne",
                              "parfait",
                              "pass\xE9",
                              "image",
                              "Image",
                              "IMG_0042.JPG",
                              "1024x768",
                              "2004",
                              "14",
                              "juillet",
                              "ao\xFBt",
                              "No\xEBl",
                              "\xE0",
                              "o\xF9",
                              "gar\xE7on",
                              "fen\xEAtre",
                              "ch\xE2teau",
                              "for\xEAt",
                              "\xE9glise",
                              "camera",
                              "picture",
                              "shot",
                              "light",
                              "print",
                              "proof",
                              "phone",
                              "the",
                              "of",
                              "and"};
const int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// The search text as it appears in the file: the three forms the keep-case
// mode knows, and forms only the ignore-case mode matches.
const char* const kKeepForms[] = {"Photo", "photo", "PHOTO"};
const char* const kMixedForms[] = {"pHoTo", "PhOtO", "phOTO", "PHOTo", "photO"};
const char* const kSuffixes[] = {"",        "",       "",          "s",       "s",
                                 "graphie", "graphe", "th\xE8que", "-montage"};

// Letter case of the ASCII letters only: the search text is ASCII, and no
// other byte of the Western code page has an ASCII letter as its other
// case, so this is all the ignore-case mode can match here.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool MatchesAt(const std::string& text, std::size_t at, const char* form, bool bIgnoreCase) {
  const std::size_t n = std::strlen(form);
  if (text.size() - at < n) return false;
  for (std::size_t k = 0; k < n; ++k) {
    const char a = text[at + k], b = form[k];
    if (bIgnoreCase ? AsciiLower(a) != AsciiLower(b) : a != b) return false;
  }
  return true;
}

// The result a mode must give, worked out the plain way: at each position
// the forms the mode matches, in order; after a match the scan goes on
// behind it.
std::string Expected(const std::string& text, int eMode, long long& nHits) {
  const char* const kFinds[] = {"Photo", "photo", "PHOTO"};
  const char* const kWiths[] = {"Image", "image", "IMAGE"};
  const int nForms = eMode == REPLACEMODE_KEEPCASE ? 3 : 1;
  const bool bIgnoreCase = eMode == REPLACEMODE_IGNORECASE;
  const std::size_t n = std::strlen(kFind);
  std::string out;
  out.reserve(text.size());
  nHits = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    int iForm = -1;
    for (int i = 0; i < nForms && iForm < 0; ++i)
      if (MatchesAt(text, at, kFinds[i], bIgnoreCase)) iForm = i;
    if (iForm < 0) {
      out += text[at++];
      continue;
    }
    out += kWiths[iForm];
    at += n;
    ++nHits;
  }
  return out;
}

// About nBytes of lines of words (a sentence, a title in capitals, a list
// row), ending with CR LF; an occurrence of the search text takes a word's
// place with a chance that keeps the count on course for nHits spread over
// the whole text. Returns the number of occurrences put in.
long long Generate(std::size_t nBytes, long long nHits, std::string& text) {
  std::mt19937 rng(kSeed);
  auto pick = [&rng](unsigned n) { return unsigned(rng() % n); };
  text.clear();
  text.reserve(nBytes + 512);
  long long nPut = 0, nSlots = 0;
  auto word = [&](bool bCapitals) {
    const std::size_t nBefore = text.size();
    ++nSlots;
    // Slots still to come, from the mean slot length so far.
    const double dMean = nPut + nSlots > 1 ? double(nBefore) / double(nSlots - 1) : 7.0;
    const double dLeft = nBytes > nBefore ? double(nBytes - nBefore) / dMean : 1.0;
    const double dChance = double(nHits - nPut) / (dLeft < 1.0 ? 1.0 : dLeft);
    if (double(rng()) / 4294967296.0 < dChance) {
      const unsigned r = pick(100);
      const char* form = bCapitals ? "PHOTO"
                         : r < 40  ? kKeepForms[0]
                         : r < 75  ? kKeepForms[1]
                         : r < 88  ? kKeepForms[2]
                                   : kMixedForms[pick(5)];
      text += form;
      if (!bCapitals) text += kSuffixes[pick(sizeof kSuffixes / sizeof kSuffixes[0])];
      ++nPut;
      return;
    }
    std::string w = kWords[pick(kWordCount)];
    if (bCapitals)
      for (char& c : w) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    text += w;
  };
  while (text.size() < nBytes) {
    const unsigned kind = pick(20);
    if (kind == 0) {
      // A title.
      text += "== ";
      for (unsigned i = 0, n = 2 + pick(4); i < n; ++i) {
        if (i) text += ' ';
        word(true);
      }
      text += " ==";
    } else if (kind == 1) {
      // A list row.
      for (unsigned i = 0, n = 3 + pick(4); i < n; ++i) {
        if (i) text += ';';
        word(false);
      }
    } else if (kind == 2) {
      // A blank line.
    } else {
      // A sentence.
      const std::size_t nStart = text.size();
      for (unsigned i = 0, n = 6 + pick(13); i < n; ++i) {
        if (i) text += pick(9) ? " " : ", ";
        word(false);
      }
      if (text[nStart] >= 'a' && text[nStart] <= 'z' && !MatchesAt(text, nStart, kFind, true))
        text[nStart] = char(text[nStart] - 'a' + 'A');
      text += ".!?"[pick(10) < 8 ? 0 : 1 + pick(2)];
    }
    text += "\r\n";
  }
  return nPut;
}

void UseTextType() {
  TypeExtensionInfos.clear();
  TypeExtensionInfos.push_back({"*.txt", LUMIVOTYPE_TEXT});
}

bool ParseMode(const char* lpszMode, int& eMode) {
  char* end = nullptr;
  const long n = std::strtol(lpszMode, &end, 10);
  if (*end || n < 0 || n > 2) return false;
  eMode = int(n);
  return true;
}

int CommandGenerate(const char* lpszPath, const char* lpszBytes, const char* lpszHits) {
  const long long nBytes = std::atoll(lpszBytes), nHits = std::atoll(lpszHits);
  if (nBytes <= 0 || nHits < 0) return 2;
  std::string text;
  const long long nPut = Generate(std::size_t(nBytes), nHits, text);
  if (!platform::WriteFileAtomically(lpszPath, text.data(), text.size())) {
    std::fprintf(stderr, "cannot write %s\n", lpszPath);
    return 1;
  }
  std::printf("generated bytes=%zu put=%lld", text.size(), nPut);
  for (int eMode = 0; eMode < 3; ++eMode) {
    long long nHitsOfMode = 0;
    Expected(text, eMode, nHitsOfMode);
    std::printf(" hits%d=%lld", eMode, nHitsOfMode);
  }
  std::printf("\n");
  return 0;
}

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc;
}

int CommandReplace(const char* lpszPath, int eMode) {
  UseTextType();
  const PROCESS_MEMORY_COUNTERS before = Memory();
  const Clock::time_point t0 = Clock::now();
  const bool bDone = ReplaceInFile(lpszPath, kFind, kReplace, eMode);
  const Clock::time_point t1 = Clock::now();
  const PROCESS_MEMORY_COUNTERS after = Memory();
  std::printf(
      "replace mode=%d ok=%d seconds=%.6f ws_before=%zu peak_ws_before=%zu peak_ws_after=%zu "
      "pagefile_before=%zu peak_pagefile_before=%zu pagefile_after=%zu peak_pagefile_after=%zu\n",
      eMode, bDone ? 1 : 0, Seconds(t0, t1), before.WorkingSetSize, before.PeakWorkingSetSize,
      after.PeakWorkingSetSize, before.PagefileUsage, before.PeakPagefileUsage, after.PagefileUsage,
      after.PeakPagefileUsage);
  return bDone ? 0 : 1;
}

int CommandStages(const char* lpszPath, int eMode) {
  UseTextType();
  String sText;
  const Clock::time_point t0 = Clock::now();
  const bool bRead = ReadStringFile(lpszPath, sText);
  const Clock::time_point t1 = Clock::now();
  const bool bReplaced = bRead && ReplaceInString(sText, kFind, kReplace, eMode);
  const Clock::time_point t2 = Clock::now();
  const bool bWritten = bReplaced && WriteStringFile(lpszPath, sText);
  const Clock::time_point t3 = Clock::now();
  std::printf("stages mode=%d ok=%d read=%.6f replace=%.6f write=%.6f\n", eMode, bWritten ? 1 : 0,
              Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, t3));
  return bWritten ? 0 : 1;
}

int CommandCheck(long nKilobytes) {
  if (nKilobytes <= 0) return 2;
  UseTextType();
  const std::size_t nBytes = std::size_t(nKilobytes) * 1024;
  // The density of the large file: about one occurrence per 95 bytes.
  const long long nWanted = (long long)(nBytes / 95);
  std::string text;
  const long long nPut = Generate(nBytes, nWanted, text);
  bool bOk = true;
  if (nPut < nWanted * 9 / 10 || nPut > nWanted * 11 / 10) {
    std::printf("MISMATCH: %lld occurrences put in, %lld wanted\n", nPut, nWanted);
    bOk = false;
  }
  testsupport::TempDir dir;
  for (int eMode = 0; eMode < 3; ++eMode) {
    long long nHits = 0;
    const std::string expected = Expected(text, eMode, nHits);
    // Every occurrence put in is one for the ignore-case mode, and the
    // words around them hold none.
    if (eMode == REPLACEMODE_IGNORECASE && nHits != nPut) {
      std::printf("MISMATCH: %lld occurrences put in, %lld found\n", nPut, nHits);
      bOk = false;
    }
    const std::string sPath = dir.file("mode" + std::to_string(eMode) + ".txt");
    std::string result;
    const bool bRan =
        platform::WriteFileAtomically(sPath.c_str(), text.data(), text.size()) &&
        ReplaceInFile(sPath, kFind, kReplace, eMode) &&
        platform::ReadWholeFile(sPath.c_str(), result) == platform::FileReadStatus::Ok;
    const bool bSame = bRan && result == expected;
    std::printf("mode %d: %zu bytes, %lld replacements, %s\n", eMode, text.size(), nHits,
                !bRan   ? "FAILED"
                : bSame ? "same as expected"
                        : "MISMATCH");
    bOk = bOk && bSame;
  }
  return bOk ? 0 : 1;
}

// A tree of about nEntries entries: folders "Photo N" of 99 small texts
// each, "Photo M.txt" (one occurrence in their name, two in their text).
bool MakeTree(const std::string& sRoot, int nEntries) {
  if (!platform::CreateFolder(sRoot.c_str())) return false;
  const std::string sText = "Photo de vacances, photo floue\r\n";
  for (int iFolder = 0; iFolder * 100 < nEntries; ++iFolder) {
    const std::string sFolder = sRoot + "\\Photo " + std::to_string(iFolder);
    if (!platform::CreateFolder(sFolder.c_str())) return false;
    for (int iFile = 1; iFile < 100; ++iFile) {
      const std::string sFile = sFolder + "\\Photo " + std::to_string(iFile) + ".txt";
      if (!platform::WriteFileAtomically(sFile.c_str(), sText.data(), sText.size())) return false;
    }
  }
  return true;
}

// The plan of the tree in sRoot, timed; false when it failed.
bool TimedPlan(const std::string& sRoot, RenamePlan& plan, double& dSeconds) {
  const Clock::time_point t0 = Clock::now();
  const bool bDone = PlanSelectedPaths({sRoot}, kFind, kReplace, REPLACEMODE_KEEPCASE, false, plan);
  dSeconds = Seconds(t0, Clock::now());
  return bDone;
}

// The plan applied with a journal in sJournal, timed; false when it failed.
bool TimedApply(const RenamePlan& plan, const std::string& sJournal, double& dSeconds) {
  const Clock::time_point t0 = Clock::now();
  RenameJournal journal(sJournal);
  std::vector<String> vChanged;
  const bool bDone = journal.Begin(false) && ApplyRenamePlan(plan, &journal, vChanged) &&
                     vChanged.empty() && journal.Commit();
  dSeconds = Seconds(t0, Clock::now());
  return bDone;
}

// The time the preview window of the plan takes to show (until its list
// is filled and it is on the screen), closed by a thread of ours as soon
// as it is; negative when it never showed.
double TimedPreviewWindow(const RenamePlan& plan) {
  std::atomic<bool> bStop{false};
  std::atomic<bool> bShown{false};
  Clock::time_point tShown;
  std::thread closer([&] {
    while (!bStop) {
      HWND hWnd = FindWindowA(nullptr, "Aper\xE7u du renommage");
      if (hWnd && IsWindowVisible(hWnd)) {
        tShown = Clock::now();
        bShown = true;
        PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(1);
    }
  });
  const Clock::time_point t0 = Clock::now();
  ShowRenamePreview(nullptr, plan, true);
  bStop = true;
  closer.join();
  return bShown ? Seconds(t0, tShown) : -1.0;
}

// The preview of a tree of nEntries, applying with and without a preview
// (each on a fresh tree), then the undo of nMegabytes of
// rewritten text against the change.
int CommandUndo(int nEntries, long nMegabytes) {
  if (nEntries <= 0 || nMegabytes <= 0) return 2;
  UseTextType();
  testsupport::TempDir dir;
  const std::string sJournal = dir.file("undo");
  double dPreview = 1e9, dWalk = 1e9, dApplied = 1e9, dPlanned = 1e9, dWindow = -1;
  bool bOk = true;
  // The best of three on small trees; a large one takes long enough once.
  const int nRuns = nEntries <= 2000 ? 3 : 1;
  for (int iRun = 0; iRun < nRuns && bOk; ++iRun) {
    const std::string sWalk = dir.file("walk" + std::to_string(iRun));
    const std::string sPlan = dir.file("plan" + std::to_string(iRun));
    bOk = MakeTree(sWalk, nEntries) && MakeTree(sPlan, nEntries);
    Clock::time_point t0 = Clock::now();
    bOk = bOk && ReplaceInSelectedPath(sWalk, kFind, kReplace, REPLACEMODE_KEEPCASE, false);
    dWalk = std::min(dWalk, Seconds(t0, Clock::now()));
    RenamePlan plan;
    double dPlan = 0, dApply = 0;
    bOk = bOk && TimedPlan(sPlan, plan, dPlan);
    if (iRun == 0) dWindow = TimedPreviewWindow(plan);
    bOk = bOk && TimedApply(plan, sJournal, dApply);
    dPreview = std::min(dPreview, dPlan);
    dApplied = std::min(dApplied, dApply);
    dPlanned = std::min(dPlanned, dPlan + dApply);
    bOk = bOk && static_cast<int>(plan.vEntries.size()) >= nEntries;
  }
  std::printf("preview entries=%d walk=%.3f window=%.3f (goal 1 s)\n", nEntries, dPreview, dWindow);
  std::printf("apply walk=%.3f planned=%.3f (%+.1f%%, goal 10%%) preview+planned=%.3f (%+.1f%%)\n",
              dWalk, dApplied, 100.0 * (dApplied - dWalk) / dWalk, dPlanned,
              100.0 * (dPlanned - dWalk) / dWalk);

  std::string text;
  Generate(std::size_t(nMegabytes) << 20, (long long)(std::size_t(nMegabytes) << 20) / 95, text);
  const std::string sBig = dir.file("big");
  bOk = bOk && platform::CreateFolder(sBig.c_str());
  const std::string sFile = sBig + "\\Photo.txt";
  bOk = bOk && platform::WriteFileAtomically(sFile.c_str(), text.data(), text.size());
  // The tree's journal goes first: its removal is no part of this change.
  RemoveRenameJournal(sJournal);
  RenamePlan plan;
  double dPlan = 0, dChange = 0;
  bOk = bOk && TimedPlan(sBig, plan, dPlan) && TimedApply(plan, sJournal, dChange);
  std::vector<String> vLeft;
  const Clock::time_point t0 = Clock::now();
  bOk = bOk && UndoRenameJournal(sJournal, vLeft) && vLeft.empty();
  const double dUndo = Seconds(t0, Clock::now());
  std::string restored;
  bOk = bOk &&
        platform::ReadWholeFile(sFile.c_str(), restored, std::size_t(1) << 31) ==
            platform::FileReadStatus::Ok &&
        restored == text;
  std::printf("undo %ld MB: change=%.3f undo=%.3f x%.2f (goal 2x) ok=%d\n", nMegabytes, dChange,
              dUndo, dUndo / dChange, bOk ? 1 : 0);
  return bOk ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: replace_bench --generate FILE BYTES HITS\n"
               "       replace_bench --replace FILE MODE\n"
               "       replace_bench --stages FILE MODE\n"
               "       replace_bench --check [KILOBYTES]\n"
               "       replace_bench --undo [ENTRIES [MEGABYTES]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string sCommand = argc > 1 ? argv[1] : "";
  int eMode = 0;
  if (sCommand == "--generate" && argc == 5) return CommandGenerate(argv[2], argv[3], argv[4]);
  if (sCommand == "--replace" && argc == 4 && ParseMode(argv[3], eMode))
    return CommandReplace(argv[2], eMode);
  if (sCommand == "--stages" && argc == 4 && ParseMode(argv[3], eMode))
    return CommandStages(argv[2], eMode);
  if (sCommand == "--check" && argc <= 3)
    return CommandCheck(argc == 3 ? std::atol(argv[2]) : 1024);
  if (sCommand == "--undo" && argc <= 4)
    return CommandUndo(argc >= 3 ? std::atoi(argv[2]) : 10000, argc == 4 ? std::atol(argv[3]) : 96);
  return Usage();
}
