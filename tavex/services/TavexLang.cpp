// Translation through the language file. The file is read once into a
// table (the profile engine's, whose lookups are those of the system's
// profile functions), which lookups share; a translator's edits show
// within a fraction of a second, when the file's size or date has changed.
// The conversion's worker threads translate while the file may be set
// again: each lookup takes the current table, which no one changes once it
// is read.
#include "TavexLang.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "ConsoleTrace.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "TavexData.h"
#include "TavexDataChoice.h"
#include "TavexDataStorage.h"
#include "TavexProfile.h"

namespace {

// One reading of the language file: a file that is missing, too large or
// unreadable gives an empty table, which translates nothing.
struct LANGUAGETABLE {
  platform::FileStamp stamp;
  TavexProfileFile file;
};

typedef std::chrono::steady_clock Clock;

// How long a table is used before the file's size and date are looked at
// again: a start that translates the rows of large lists makes hundreds
// of thousands of lookups, and a look at the file costs as much as
// thousands of them.
const Clock::duration kCheckInterval = std::chrono::milliseconds(200);

// The path, the table read from it and when the file was last looked at,
// changed together under the lock.
std::mutex g_mutex;
String g_sLanguageFile;
std::shared_ptr<const LANGUAGETABLE> g_lpTable;
Clock::time_point g_lastCheck;

const char kLanguageSection[] = "LanguageFile";
const DWORD kValueBufferSize = 1024;
// A default that no translation uses: reading it back means "no line".
const char kNoTranslation[] = "\xE7\xFC^";  // "çü^"

// The texts of the library itself, first in every template.
const char* const kLibraryTexts[] = {
    "Aucun",
    "Touche Invalide",
    "OK",
    "Modifier...",
    "Ajouter...",
    "Supprimer...",
    ("Etes-vous s\xFBr de vouloir supprimer cette entr\xE9"
     "e?"),
    "Confirmation",
};

// Adds the key with an empty value unless the file gives it a translation.
// A key the file cannot hold (one with "=", or a line break) is passed over.
void AddTemplateKey(TavexProfileFile& file, const String& sKey) {
  char szValue[kValueBufferSize];
  if (TavexProfileFile::CanSetString(kLanguageSection, sKey.c_str(), "") &&
      file.GetString(kLanguageSection, sKey.c_str(), "", szValue, kValueBufferSize) == 0)
    file.SetString(kLanguageSection, sKey.c_str(), "");
}

bool CheckLangCallback(TavexData* lpTavexData, void*, void*) {
  CHECK_RETURN(lpTavexData, false);
  CHECK_RETURN(ExistLangString(lpTavexData->GetCode()), false);
  return true;
}

bool SetLangCallback(TavexData* lpTavexData, void*, void*) {
  CHECK_RETURN(lpTavexData, false);
  const String sCode = lpTavexData->GetCode();
  if (ExistLangString(sCode)) lpTavexData->SetName(GetLangString(sCode));
  return true;
}

bool TemplateCallback(TavexData* lpTavexData, void* lpContext, void*) {
  CHECK_RETURN(lpTavexData, false);
  TavexProfileFile& file = *static_cast<TavexProfileFile*>(lpContext);
  AddTemplateKey(file, lpTavexData->GetCode());
  if (lpTavexData->GetSubType() == TAVEXSUBTYPECHOICELIST) {
    TavexDataChoiceList* lpChoices = dynamic_cast<TavexDataChoiceList*>(lpTavexData);
    const int iCount = lpChoices ? lpChoices->GetChoiceSize() : 0;
    for (int i = 0; i < iCount; ++i)
      AddTemplateKey(file, lpChoices->GetChoiceName(lpChoices->GetChoiceValue(i)));
  }
  return true;
}

// Reads the file as it is now; the stamp is the one it was read for.
std::shared_ptr<const LANGUAGETABLE> ReadTable(const String& sPath,
                                               const platform::FileStamp& stamp) {
  std::shared_ptr<LANGUAGETABLE> lpTable = std::make_shared<LANGUAGETABLE>();
  lpTable->stamp = stamp;
  if (!stamp.bFile) return lpTable;
  if (!(stamp.nSize <= TAVEXLANG_MAXFILESIZE)) {
    CONSOLETRACE_FAILED("!(stamp.nSize <= TAVEXLANG_MAXFILESIZE)");
    return lpTable;
  }
  // A file grown since its stamp was taken is not read past the limit.
  std::string bytes;
  if (platform::ReadWholeFile(sPath.c_str(), bytes, TAVEXLANG_MAXFILESIZE) ==
      platform::FileReadStatus::Ok)
    lpTable->file.LoadText(bytes.data(), bytes.size());
  else
    lpTable->stamp = platform::FileStamp();  // held by another program, perhaps: tried again
  return lpTable;
}

// The table of the current language file, read again when the file has
// changed since it was read; null without a language file.
std::shared_ptr<const LANGUAGETABLE> CurrentTable() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_sLanguageFile.empty()) return nullptr;
  const Clock::time_point now = Clock::now();
  if (g_lpTable && now - g_lastCheck < kCheckInterval) return g_lpTable;
  g_lastCheck = now;
  const platform::FileStamp stamp = platform::StampOfFile(g_sLanguageFile.c_str());
  if (!g_lpTable || g_lpTable->stamp != stamp) g_lpTable = ReadTable(g_sLanguageFile, stamp);
  return g_lpTable;
}

// The next lookup reads the file again, whatever its stamp.
void ForgetTable() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lpTable.reset();
}

}  // namespace

void SetUserLanguageFile(const String& sPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sLanguageFile = platform::Utf8FromCaller(sPath);
  g_lpTable.reset();
}

// A key line cannot hold a line break: it stands written as in a
// translation.
String GetLangKey(const String& sText) {
  String sKey = sText;
  sKey.replaceall("\n", "\\n");
  return sKey;
}

String GetLangString(const String& sText) {
  const std::shared_ptr<const LANGUAGETABLE> lpTable = CurrentTable();
  if (!lpTable) return sText;
  char szValue[kValueBufferSize];
  const DWORD dwLength = lpTable->file.GetString(kLanguageSection, GetLangKey(sText).c_str(), "",
                                                 szValue, kValueBufferSize);
  if (dwLength == 0) return sText;
  String sTranslation(szValue, dwLength);
  sTranslation.replaceall("\\n", "\n");
  sTranslation.replaceall("\\t", "\t");
  return sTranslation;
}

bool ExistLangString(const String& sKey) {
  const std::shared_ptr<const LANGUAGETABLE> lpTable = CurrentTable();
  if (!lpTable) return false;
  char szValue[kValueBufferSize];
  lpTable->file.GetString(kLanguageSection, GetLangKey(sKey).c_str(), kNoTranslation, szValue,
                          kValueBufferSize);
  return std::strcmp(szValue, kNoTranslation) != 0;
}

bool TavexLangCheckLang(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->IterateStructure(CheckLangCallback, nullptr, nullptr);
}

bool TavexLangSetLang(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->IterateStructure(SetLangCallback, nullptr, nullptr);
}

// The keys are added to the file in memory, in the order in which one
// profile write per key would add them, and the file is written once: a
// failure leaves the previous file as it was.
bool TavexWriteTemplateLangFile(TavexDataStorage* lpTavexDataStorage, char* lpszFileName) {
  CHECK_RETURN(lpTavexDataStorage, false);
  CHECK_RETURN(lpszFileName, false);
  TavexProfileFile file;
  CHECK_RETURN(file.Load(lpszFileName), false);
  // Lines under a "[]" header stay out of the section before it.
  file.KeepUnnamedSections();
  for (const char* lpszText : kLibraryTexts) AddTemplateKey(file, lpszText);
  const bool bWalked = lpTavexDataStorage->IterateStructure(TemplateCallback, &file, nullptr);
  const bool bSaved = file.Save();
  // The file written may be the language file, changed within the same
  // tick of its date.
  ForgetTable();
  CHECK_RETURN(bSaved, false);
  return bWalked;
}
