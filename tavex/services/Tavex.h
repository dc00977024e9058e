// Tree services on a storage: lookups of an item by code or by dotted
// path, value shortcuts, the tree-wide reset and recalculation, console
// dumps, and backups that put a storage's values back. Lookups are linear
// walks: the first item met whose code (or path) equals the wanted one
// ignoring letter case wins, the storage itself first.
#pragma once

#include "TavexData.h"
#include "TavexDataStorage.h"
#include "TavexExport.h"
#include "UtilkitString.h"

// Exported under their plain names.
extern "C" {
// The first item of Iterate from the storage with the code; null when none
// (also for a null storage, which is logged).
TAVEX_API TavexData* TavexGet(TavexDataStorage* lpTavexDataStorage, const String& sCode);
// As TavexGet over IterateStructure: inside a list, the model's item, not a
// row's.
TAVEX_API TavexData* TavexGetStructure(TavexDataStorage* lpTavexDataStorage, const String& sCode);
}

// The same lookup and result as TavexGet; the accessors of the storage use
// it.
TAVEX_API TavexData* TavexGetSilent(TavexDataStorage* lpTavexDataStorage, const String& sCode);
// Reset of every item of Iterate (a list, met before its rows, loses them);
// the walk's result, false for a null storage.
TAVEX_API bool TavexReset(TavexDataStorage* lpTavexDataStorage);
// Calc of every item of Iterate, whatever each answers; the walk's result,
// false for a null storage.
TAVEX_API bool TavexCalc(TavexDataStorage* lpTavexDataStorage);

// The item reached from lpTavexDataSource by the dotted path, whose first
// segment is the source's own code; each further segment names a direct
// child (a list row by its index: Root.Profiles.2.Quality). A path without
// "." gives the source itself when its code matches, whatever its kind.
// Null when the path leads nowhere (a row index outside the rows
// included); a null source is logged.
TAVEX_API TavexData* TavexGetPath(TavexData* lpTavexDataSource, const String& sPath);
// The first item of Iterate whose full path (GetPath) equals sPath
// ignoring case; null when none, or (logged) for a null storage.
TAVEX_API TavexData* TavexGetPath2(TavexDataStorage* lpTavexDataStorage, const String& sPath);

// Value shortcuts on the item TavexGet finds. A code that no item has, or
// an item of another kind, gives false, 0 or the empty text, silently.
// StBool and StInt read any integer-valued item (booleans, choices,
// colours...); StString any text item.
TAVEX_API bool StBool(TavexDataStorage* lpTavexDataStorage, const String& sCode);
TAVEX_API int StInt(TavexDataStorage* lpTavexDataStorage, const String& sCode);
TAVEX_API String StString(TavexDataStorage* lpTavexDataStorage, const String& sCode);

// One console line per item of Iterate: "path=text" with a trailing blank
// for values, in yellow without it for storages and lists. The walk's
// result; false (logged) for a null storage.
TAVEX_API bool TavexPrint(TavexDataStorage* lpTavexDataStorage);
// The tree in the layout of a settings file, on the console: "[@path]" for
// storages and lists, "code=text" for values. A value whose last character
// would be taken for a colour mark gets a trailing blank. The walk's
// result; false (logged) for a null storage.
TAVEX_API bool TavexPrintIni(TavexDataStorage* lpTavexDataStorage);

// A detached deep copy of a storage, taken to put its values back later.
// Made by TavexAllocBackupData and freed by TavexFreeBackupData only.
struct BACKUPDATA {
  TavexData* lpClone;  // owned; null before the first backup
  String sPathPrefix;  // the path of the storage's parent and ".", or empty
};

// A record without a copy; null when memory runs out.
TAVEX_API BACKUPDATA* TavexAllocBackupData();
// Frees the copy and the record; null does nothing.
TAVEX_API void TavexFreeBackupData(BACKUPDATA* lpBackupData);
// Replaces the record's copy by a fresh copy of the storage. False (logged)
// for a null storage or record, or when the copy cannot be made.
TAVEX_API bool TavexBackup(TavexDataStorage* lpTavexDataStorage, BACKUPDATA* lpBackupData);
// Sets every item of Iterate from its counterpart in the copy (same path
// under the backed-up storage), lists first taking back their row count.
// False, logged, at the first item the copy does not hold: the items met
// before it keep their restored values. The copy stays for another
// restore.
TAVEX_API bool TavexRestore(TavexDataStorage* lpTavexDataStorage, BACKUPDATA* lpBackupData);
