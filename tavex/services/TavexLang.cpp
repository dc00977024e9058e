#include "TavexLang.h"

// Placeholder until the profile-file engine lands.
namespace {
String g_sLanguageFile;
}

void SetUserLanguageFile(const String& sPath) { g_sLanguageFile = sPath; }
String GetLangString(const String& sText) { return sText; }
bool ExistLangString(const String&) { return false; }
