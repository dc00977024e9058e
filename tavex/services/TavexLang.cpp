// Translation through the language file. Every lookup reads the file anew,
// so that a translator's edits show at once; a lookup keeps nothing of its
// own, so the conversion's worker threads translate at the same time.
#include "TavexLang.h"

#include <cstring>

#include "ConsoleTrace.h"
#include "TavexData.h"
#include "TavexDataChoice.h"
#include "TavexDataStorage.h"
#include "TavexProfile.h"

namespace {

// Set once when the plug-in builds its options, before anything is shown;
// lookups only read it.
String g_sLanguageFile;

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

}  // namespace

void SetUserLanguageFile(const String& sPath) { g_sLanguageFile = sPath; }

// A key line cannot hold a line break: it stands written as in a
// translation.
String GetLangKey(const String& sText) {
  String sKey = sText;
  sKey.replaceall("\n", "\\n");
  return sKey;
}

String GetLangString(const String& sText) {
  if (g_sLanguageFile.empty()) return sText;
  char szValue[kValueBufferSize];
  DWORD dwLength =
      TavexProfileFile::ReadString(g_sLanguageFile.c_str(), kLanguageSection,
                                   GetLangKey(sText).c_str(), "", szValue, kValueBufferSize);
  if (dwLength == 0) return sText;
  String sTranslation(szValue, dwLength);
  sTranslation.replaceall("\\n", "\n");
  sTranslation.replaceall("\\t", "\t");
  return sTranslation;
}

bool ExistLangString(const String& sKey) {
  if (g_sLanguageFile.empty()) return false;
  char szValue[kValueBufferSize];
  TavexProfileFile::ReadString(g_sLanguageFile.c_str(), kLanguageSection, GetLangKey(sKey).c_str(),
                               kNoTranslation, szValue, kValueBufferSize);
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
  CHECK_RETURN(file.Save(), false);
  return bWalked;
}
