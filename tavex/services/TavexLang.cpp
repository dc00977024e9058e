// Translation through the language file. Every lookup reads the file anew,
// so that a translator's edits show at once; a lookup keeps nothing of its
// own, so the conversion's worker threads translate at the same time.
#include "TavexLang.h"

#include <cstring>

#include "TavexProfile.h"

namespace {

// Set once when the plug-in builds its options, before anything is shown;
// lookups only read it.
String g_sLanguageFile;

const char kLanguageSection[] = "LanguageFile";
const DWORD kValueBufferSize = 1024;
// A default that no translation uses: reading it back means "no line".
const char kNoTranslation[] = "\xE7\xFC^";  // "çü^"

}  // namespace

void SetUserLanguageFile(const String& sPath) { g_sLanguageFile = sPath; }

String GetLangString(const String& sText) {
  if (g_sLanguageFile.empty()) return sText;
  char szValue[kValueBufferSize];
  DWORD dwLength = TavexProfileFile::ReadString(g_sLanguageFile.c_str(), kLanguageSection,
                                                sText.c_str(), "", szValue, kValueBufferSize);
  if (dwLength == 0) return sText;
  String sTranslation(szValue, dwLength);
  sTranslation.replaceall("\\n", "\n");
  sTranslation.replaceall("\\t", "\t");
  return sTranslation;
}

bool ExistLangString(const String& sKey) {
  if (g_sLanguageFile.empty()) return false;
  char szValue[kValueBufferSize];
  TavexProfileFile::ReadString(g_sLanguageFile.c_str(), kLanguageSection, sKey.c_str(),
                               kNoTranslation, szValue, kValueBufferSize);
  return std::strcmp(szValue, kNoTranslation) != 0;
}
