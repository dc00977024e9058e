// Translation of every shown text through an optional language file: an
// INI file whose one section "LanguageFile" maps French texts (and item
// codes) to their translations.
#pragma once

#include "TavexExport.h"
#include "UtilkitString.h"

// The largest language file read, in bytes: a translation of every text
// of a program is a few kilobytes, and a larger file is refused (logged),
// translating nothing.
enum { TAVEXLANG_MAXFILESIZE = 4 * 1024 * 1024 };

// Sets the language file for the whole process; an empty path switches
// translation off. The file is read at the first lookup after this, then
// again only when its size or date changes; several threads may translate
// and set it at once.
TAVEX_API void SetUserLanguageFile(const String& sPath);

// The translation of a text, with backslash-n and backslash-t turned into a
// line break and a tab; the text itself when there is none. A key line
// cannot hold a line break: a text holding one is looked up with them
// written as backslash-n, as in translations.
TAVEX_API String GetLangString(const String& sText);

// True when the language file has a line for the key, even an empty one.
TAVEX_API bool ExistLangString(const String& sKey);

// The key a text is looked up under: the text with its line breaks written
// as backslash-n (the text itself when it holds none).
TAVEX_API String GetLangKey(const String& sText);

class TavexDataStorage;

// Whether every item of the tree (lists through their models) has its code
// as a key of the language file; the first missing code is logged.
TAVEX_API bool TavexLangCheckLang(TavexDataStorage* lpTavexDataStorage);

// Renames every item of the tree (lists through their models) whose code is
// a key of the language file to the translation of its code (the code
// itself when the translation is empty); the others keep their names.
TAVEX_API bool TavexLangSetLang(TavexDataStorage* lpTavexDataStorage);

// Adds to a language file every key a translator has to fill for the tree:
// the library's own texts, then each item's code, each choice list followed
// by the names of its choices. Keys that already have a translation are
// left alone, and so is everything else in the file, which is created when
// missing and replaced in one piece. False when the tree holds a null item
// or the file cannot be written.
TAVEX_API bool TavexWriteTemplateLangFile(TavexDataStorage* lpTavexDataStorage, char* lpszFileName);
