// Translation of every shown text through an optional language file: an
// INI file whose one section "LanguageFile" maps French texts (and item
// codes) to their translations.
#pragma once

#include "UtilkitString.h"
#include "TavexExport.h"

// Sets the language file for the whole process; an empty path switches
// translation off.
TAVEX_API void SetUserLanguageFile(const String& sPath);

// The translation of a text, with backslash-n and backslash-t turned into a
// line break and a tab; the text itself when there is none.
TAVEX_API String GetLangString(const String& sText);

// True when the language file has a line for the key, even an empty one.
TAVEX_API bool ExistLangString(const String& sKey);
