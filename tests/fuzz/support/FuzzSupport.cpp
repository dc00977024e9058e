/*
 * Gives the harnesses their common tools: failure messages, files in a temporary folder, text
 * cutting and a sample settings tree. The file helpers abort through FUZZ_CHECK and Fail instead
 * of returning errors, so a harness goes on only with files that were written or read. The tree's
 * computed row count and the harnesses reach its list through the same lookup by code, which ties
 * that lookup to the codes MakeTree gives. The library's log is silenced once, before the first
 * input runs.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ConsoleTrace.h"
#include "Tavex.h"
#include "TavexDataChoice.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataResult.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexIni.h"

namespace fuzzsupport {

void Fail(const char* lpszFormat, ...) {
  std::fputs("\n== fuzz finding: ", stderr);
  va_list args;
  va_start(args, lpszFormat);
  std::vfprintf(stderr, lpszFormat, args);
  va_end(args);
  std::fputs("\n", stderr);
  // Flushed by hand because abort need not flush open streams, and the message would be lost.
  std::fflush(stderr);
  std::abort();
}

std::string Show(const std::string& sBytes) {
  std::string sShown;
  for (unsigned char c : sBytes) {
    // The backslash is escaped too, as \x5C, so a shown \x41 can only stand for the byte 0x41, not
    // for four typed characters.
    if (c >= 32 && c < 127 && c != '\\') {
      sShown += char(c);
    } else {
      // The unsigned char in the loop keeps this to two digits: 0xE9 gives \xE9, where a signed
      // char would print as \xFFFFFFE9.
      char szHex[8];
      std::snprintf(szHex, sizeof szHex, "\\x%02X", c);
      sShown += szHex;
    }
  }
  return sShown;
}

std::string Difference(const std::vector<std::string>& vFirst,
                       const std::vector<std::string>& vSecond) {
  std::string sText =
      std::to_string(vFirst.size()) + " and " + std::to_string(vSecond.size()) + " lines";
  // Lines are paired by position, so one inserted line makes the ones after it show as different
  // too. The shorter side is filled with "(none)"; the counts at the top tell such a filler from a
  // real line with that text.
  for (std::size_t i = 0; i < vFirst.size() || i < vSecond.size(); ++i) {
    const std::string a = i < vFirst.size() ? vFirst[i] : "(none)";
    const std::string b = i < vSecond.size() ? vSecond[i] : "(none)";
    if (a != b) sText += "\n  " + Show(a) + "\n  " + Show(b);
  }
  return sText;
}

namespace {

// Where the library's log printer writes in the harnesses.
void Discard(const char*, unsigned short, void*) {}

// The number of rows of the tree's list, as text.
bool CountProfiles(TavexDataStorage* lpParent, String& sValue, void*) {
  TavexDataList* lpList = lpParent ? ProfilesOf(lpParent) : nullptr;
  // -1 marks a list that was not found, as distinct from an empty one, which gives 0.
  sValue.format("%d", lpList ? lpList->GetNbItems() : -1);
  return true;
}

// Besides the usual white space this takes 0x1A, the DOS end-of-file mark. NUL is not a blank, so
// Trim keeps it.
bool IsProfileBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

void AddOnce(std::vector<std::string>& vNames, std::size_t nMax, const std::string& sName) {
  // Once nMax names are held, further ones are dropped silently; the limit also bounds this linear
  // search.
  if (vNames.size() < nMax && std::find(vNames.begin(), vNames.end(), sName) == vNames.end())
    vNames.push_back(sName);
}

// The count 2 passed with this array in MakeTree must follow its length. The values 2 and 5 differ
// from the positions 0 and 1, so code that mixes up the two can be noticed.
CHOICELIST g_types[] = {{2, "Texte"}, {5, "Images"}};

}  // namespace

const testsupport::TempDir& Dir() {
  static testsupport::TempDir s_dir;
  return s_dir;
}

std::string WriteFile(const char* lpszName, const std::string& sBytes) {
  const std::string sPath = Dir().file(lpszName);
  FUZZ_CHECK(testsupport::WriteBytes(sPath, sBytes), "cannot write %s", sPath.c_str());
  return sPath;
}

std::string FileBytes(const std::string& sPath) {
  std::string sBytes;
  FUZZ_CHECK(testsupport::ReadBytes(sPath, sBytes), "%s cannot be read", sPath.c_str());
  return sBytes;
}

// A const array is local to its file by default; the extern declaration in the header is what lets
// the harnesses link to this one.
const IniWriter kIniWriters[2] = {{"updating", TavexWriteINIFile},
                                  {"replacing", TavexWriteINIFileFastAndDangerous}};

bool SplitAt(const std::string& sText, const std::string& sSeparator, std::string& sFirst,
             std::string& sRest) {
  const std::string::size_type nAt = sText.find(sSeparator);
  if (nAt == std::string::npos) {
    sFirst = sText;
    sRest.clear();
    return false;
  }
  // sFirst is assigned before the rest is cut, so it must not be the same string as sText; sRest
  // may be. "a--b--c" cut at "--" gives "a" and "b--c".
  sFirst = sText.substr(0, nAt);
  sRest = sText.substr(nAt + sSeparator.size());
  return true;
}

std::vector<std::string> Split(const std::string& sText, char cSeparator) {
  // Starting with one piece keeps back() valid and makes the result one longer than the number of
  // separators: "a;;b;" gives "a", "", "b" and "".
  std::vector<std::string> vPieces(1);
  for (char c : sText) {
    if (c == cSeparator)
      vPieces.emplace_back();
    else
      vPieces.back() += c;
  }
  return vPieces;
}

std::vector<std::string> Lines(const std::string& sText) {
  std::vector<std::string> vLines;
  std::string sLine;
  for (std::size_t i = 0; i < sText.size(); ++i) {
    const char c = sText[i];
    if (c != '\r' && c != '\n') {
      sLine += c;
      continue;
    }
    // Skips the "\n" of a "\r\n" pair so that it ends one line, not two: "a\r\n\rb" gives "a", ""
    // and "b".
    if (c == '\r' && i + 1 < sText.size() && sText[i + 1] == '\n') ++i;
    vLines.push_back(sLine);
    sLine.clear();
  }
  // Only an unfinished last line is added here, so "a\n" gives one line and an empty text none.
  if (!sLine.empty()) vLines.push_back(sLine);
  return vLines;
}

std::string Trim(const std::string& sText) {
  std::string::size_type nBegin = 0, nEnd = sText.size();
  while (nBegin < nEnd && IsProfileBlank(sText[nBegin])) ++nBegin;
  while (nEnd > nBegin && IsProfileBlank(sText[nEnd - 1])) --nEnd;
  return sText.substr(nBegin, nEnd - nBegin);
}

void CandidateNames(const std::string& sText, std::size_t nMax, std::vector<std::string>& vSections,
                    std::vector<std::string>& vKeys) {
  for (const std::string& sLine : Lines(sText)) {
    const std::string sTrimmed = Trim(sLine);
    const std::string::size_type nClose = sTrimmed.rfind(']');
    std::string sName;
    std::vector<std::string>* lpNames = &vKeys;
    // The last "]" closes the header, so "[a]b]" names the section "a]b". A line such as "[abc",
    // with no "]", falls through and counts as a key.
    if (!sTrimmed.empty() && sTrimmed[0] == '[' && nClose != std::string::npos && nClose > 0) {
      sName = sTrimmed.substr(1, nClose - 1);
      lpNames = &vSections;
    } else {
      // Without "=" find gives npos and the whole line becomes the name; a blank line gives the
      // empty name.
      sName = sTrimmed.substr(0, sTrimmed.find('='));
    }
    // Names end at the first NUL, as they would when passed on as C strings.
    sName = sName.substr(0, sName.find('\0'));
    // The untrimmed form goes first and each form takes its own place within nMax: "[ a ]" gives "
    // a " and then "a".
    AddOnce(*lpNames, nMax, sName);
    AddOnce(*lpNames, nMax, Trim(sName));
  }
}

std::unique_ptr<TavexDataStorage> MakeTree() {
  // \xE9 is an accented e in Windows-1252, so the labels also carry bytes outside ASCII. A hex
  // escape swallows any hex digits after it, so a label that goes on with a letter from a to f
  // needs its literal split there.
  std::unique_ptr<TavexDataStorage> root(new TavexDataStorage("R\xE9glages", "Root"));
  root->Add(new TavexDataInt("Nombre", "Count", 0), 0);
  root->Add(new TavexDataBool("Afficher", "Show", 0), 0);
  root->Add(new TavexDataBornedInt("Largeur", "Width", 640, 0, 64000), 0);
  root->Add(new TavexDataProgress("Avancement", "Progress", 0, 0, 100), 0);
  root->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 60, 0, 100), 0);
  root->Add(new TavexDataChoiceList("Type", "Type", 0, g_types, 2), 0);
  root->Add(new TavexDataColor("Couleur", "Color", 16763080), 0);
  root->Add(new TavexDataHotKey("Raccourci", "HotKey", 0), 0);
  root->Add(new TavexDataDouble("Zoom", "Zoom", 1.5), 0);
  TavexDataDouble* lpRatio = new TavexDataDouble("Rapport", "Ratio", 0.25);
  lpRatio->SetPrecision(true, 2);
  root->Add(lpRatio, 0);
  root->Add(new TavexDataString("Titre", "Title", "Sans titre"), 0);
  root->Add(new TavexDataFont("Police", "Font", "Arial", -13, 1, 0, 0), 0);
  root->Add(new TavexDataFileName("Journal", "LogFile", "C:\\Temp\\trace.log",
                                  "Fichiers de log (*.log)|*.log|Tous les fichiers (*.*)|*.*"),
            0);
  root->Add(new TavexDataFolder("Dossier", "Folder", "C:\\Temp"), 0);
  root->Add(new TavexDataDate("Date", "Date", "05/03/2004 08:09:10"), 0);
  root->Add(new TavexDataMultilineText("Notes", "Notes", "ligne 1\r\nligne 2"), 0);
  // Can be added before the list exists, because CountProfiles looks the list up each time it is
  // called.
  root->Add(new TavexDataResult("Profils", "Rows", CountProfiles, nullptr), 0);
  TavexDataStorage* lpAdvanced =
      static_cast<TavexDataStorage*>(root->Add(new TavexDataStorage("Avanc\xE9", "Advanced"), 0));
  lpAdvanced->Add(new TavexDataBool("Trace", "Log", 1), 0);
  lpAdvanced->Add(new TavexDataStorage("Vide", "Empty"), 0);
  TavexDataList* lpProfiles = static_cast<TavexDataList*>(
      root->Add(new TavexDataList("Profils", "Profiles", "Profil", 0x02), 0));
  lpProfiles->Add(new TavexDataString("Nom", "Name", "Nouveau"), 0);
  lpProfiles->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 80, 0, 100), 0);
  TavexData* lpHidden = lpProfiles->Add(new TavexDataInt("Cach\xE9", "Hidden", 7), 0);
  lpHidden->SetFlags(0x08);
  lpProfiles->Add(new TavexDataMultilineText("Mots", "Tags", ""), 0);
  // Comes after the model items are added and Hidden has its flags, so the columns are prepared
  // from the finished set.
  lpProfiles->PrepareColumns();
  // Added last because it takes the pointer to the list built above.
  root->Add(new TavexDataReferenceInList("Profil courant", "Current", 0, lpProfiles), 0);
  return root;
}

TavexDataList* ProfilesOf(TavexDataStorage* lpRoot) {
  // Null when the item found under that code is not a list, so callers must test the result, as
  // CountProfiles does.
  return dynamic_cast<TavexDataList*>(TavexGetStructure(lpRoot, "Profiles"));
}

bool TooManyRows(const std::string& sListText) {
  const int iCount = String(sListText).toi();
  // 64 gives false, 65 gives true, and a count just above TAVEXLIST_MAXROWS gives false again.
  return iCount > 64 && iCount <= TavexDataList::TAVEXLIST_MAXROWS;
}

bool HoldsLineBreak(TavexDataStorage* lpRoot) {
  bool bBreak = false;
  lpRoot->Iterate(
      [](TavexData* lpTavexData, void* lpBreak, void*) {
        // The flag is only ever set, so later items cannot undo an earlier hit.
        if (lpTavexData->GetSubType() != TAVEXSUBTYPEMULTILINETEXT &&
            lpTavexData->ToString().find_first_of("\r\n") != String::npos)
          *static_cast<bool*>(lpBreak) = true;
        return true;
      },
      &bBreak, nullptr);
  return bBreak;
}

}  // namespace fuzzsupport

// libFuzzer finds this function by its unmangled name and calls it once before any input, hence
// extern "C" and its place outside the namespace.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ConsoleSetSink(fuzzsupport::Discard, nullptr, nullptr);
  return 0;
}
