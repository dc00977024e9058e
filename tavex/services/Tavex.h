// Tree services on a storage: lookups of an item by code and the tree-wide
// reset and recalculation. Lookups are linear walks: the first item met
// whose code equals the wanted code ignoring letter case wins, the storage
// itself first.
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
