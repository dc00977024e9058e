#include "Tavex.h"

#include <new>

#include "ConsoleTrace.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataText.h"

namespace {

// Context of a lookup: the wanted code and where the match goes.
struct LOOKUP {
  const String* lpsCode;
  TavexData* lpFound;
};

// Stops the walk at the first item with the code.
bool MatchCode(TavexData* lpTavexData, void* lpContext1, void*) {
  LOOKUP* lpLookup = static_cast<LOOKUP*>(lpContext1);
  if (!lpTavexData->GetCode().strcmpi(lpLookup->lpsCode->c_str())) return true;
  lpLookup->lpFound = lpTavexData;
  return false;
}

TavexData* Lookup(TavexDataStorage* lpTavexDataStorage, const String& sCode, bool bStructure) {
  LOOKUP lookup{&sCode, nullptr};
  // The walk's own answer only tells whether it stopped.
  if (bStructure)
    lpTavexDataStorage->IterateStructure(MatchCode, &lookup, nullptr);
  else
    lpTavexDataStorage->Iterate(MatchCode, &lookup, nullptr);
  return lookup.lpFound;
}

bool ResetItem(TavexData* lpTavexData, void*, void*) {
  lpTavexData->Reset();
  return true;
}

bool CalcItem(TavexData* lpTavexData, void*, void*) {
  lpTavexData->Calc();
  return true;
}

TavexData* ResolvePath(TavexData* lpTavexDataSource, const String& sPath);

// Context of the search of a path among the children of a storage.
struct CHILDPATH {
  const String* lpsPath;
  TavexData* lpFound;
};

bool ResolveInChild(TavexData* lpTavexData, void* lpContext1, void*) {
  CHILDPATH* lpChildPath = static_cast<CHILDPATH*>(lpContext1);
  lpChildPath->lpFound = ResolvePath(lpTavexData, *lpChildPath->lpsPath);
  return lpChildPath->lpFound == nullptr;
}

// The row of the list with the index read from sIndex (0 when it is not a
// number); null, without a word, outside the rows.
TavexDataStorage* RowOf(TavexDataList* lpTavexDataList, const String& sIndex) {
  const int iRow = sIndex.toi();
  if (iRow < 0 || iRow >= lpTavexDataList->GetNbItems()) return nullptr;
  return lpTavexDataList->GetStorage(iRow);
}

TavexData* ResolvePath(TavexData* lpTavexDataSource, const String& sPath) {
  String sFirst, sRest;
  if (!sPath.split('.', sFirst, sRest))
    return lpTavexDataSource->GetCode().strcmpi(sPath.c_str()) ? lpTavexDataSource : nullptr;
  if (lpTavexDataSource->GetType() != TAVEXTYPESTORAGE) return nullptr;
  if (!lpTavexDataSource->GetCode().strcmpi(sFirst.c_str())) return nullptr;
  switch (lpTavexDataSource->GetSubType()) {
    case TAVEXSUBTYPESTORAGE: {
      TavexDataStorage* lpTavexDataStorage = dynamic_cast<TavexDataStorage*>(lpTavexDataSource);
      if (!lpTavexDataStorage) return nullptr;
      CHILDPATH childPath{&sRest, nullptr};
      lpTavexDataStorage->IterateChildren(ResolveInChild, &childPath, nullptr);
      return childPath.lpFound;
    }
    case TAVEXSUBTYPELIST: {
      TavexDataList* lpTavexDataList = dynamic_cast<TavexDataList*>(lpTavexDataSource);
      if (!lpTavexDataList) return nullptr;
      String sIndex, sFurther;
      if (!sRest.split('.', sIndex, sFurther)) return RowOf(lpTavexDataList, sRest);
      // The row's code is its index: the whole rest is resolved from it.
      TavexDataStorage* lpRow = RowOf(lpTavexDataList, sIndex);
      return lpRow ? ResolvePath(lpRow, sRest) : nullptr;
    }
    default:
      return nullptr;
  }
}

// Context of the search of a full path.
struct FULLPATH {
  const String* lpsPath;
  TavexData* lpFound;
};

bool MatchPath(TavexData* lpTavexData, void* lpContext1, void*) {
  FULLPATH* lpFullPath = static_cast<FULLPATH*>(lpContext1);
  if (!lpTavexData->GetPath().strcmpi(lpFullPath->lpsPath->c_str())) return true;
  lpFullPath->lpFound = lpTavexData;
  return false;
}

bool PrintItem(TavexData* lpTavexData, void*, void*) {
  CHECK_RETURN(lpTavexData, false);
  String sLine;
  sLine.format("%s=%s", lpTavexData->GetPath().c_str(), lpTavexData->ToString().c_str());
  // A storage line in yellow; a value line keeps its trailing blank.
  ConsoleTraceText(sLine.c_str(), lpTavexData->GetType() == TAVEXTYPESTORAGE ? '$' : ' ');
  return true;
}

bool PrintIniItem(TavexData* lpTavexData, void*, void*) {
  CHECK_RETURN(lpTavexData, false);
  String sLine;
  if (lpTavexData->GetType() & TAVEXTYPESTORAGE)
    sLine.format("[@%s]", lpTavexData->GetPath().c_str());
  else
    sLine.format("%s=%s", lpTavexData->GetCode().c_str(), lpTavexData->ToString().c_str());
  ConsoleTraceText(sLine.c_str(), 0);
  return true;
}

// The restore step: the item takes the text form of the item at the same
// place in the copy. Stops the walk when the copy has no such item.
bool TavexRestoreCallback(TavexData* lpTavexData, void* lpContext1, void*) {
  CHECK_RETURN(lpTavexData, false);
  BACKUPDATA* lpBackupData = static_cast<BACKUPDATA*>(lpContext1);
  CHECK_RETURN(lpBackupData, false);
  CHECK_RETURN(lpBackupData->lpClone, false);
  // Paths in the copy start with the backed-up storage's own code.
  const String sPath = lpTavexData->GetPath();
  const String::size_type n = lpBackupData->sPathPrefix.size();
  const String sRelative = sPath.size() >= n ? String(sPath.substr(n)) : String();
  TavexData* lpClone = TavexGetPath(lpBackupData->lpClone, sRelative);
  CHECK_RETURN(lpClone, false);
  lpTavexData->FromString(lpClone->ToString());
  return true;
}

}  // namespace

TavexData* TavexGet(TavexDataStorage* lpTavexDataStorage, const String& sCode) {
  CHECK_RETURN(lpTavexDataStorage, nullptr);
  return Lookup(lpTavexDataStorage, sCode, false);
}

TavexData* TavexGetSilent(TavexDataStorage* lpTavexDataStorage, const String& sCode) {
  CHECK_RETURN(lpTavexDataStorage, nullptr);
  return Lookup(lpTavexDataStorage, sCode, false);
}

TavexData* TavexGetStructure(TavexDataStorage* lpTavexDataStorage, const String& sCode) {
  CHECK_RETURN(lpTavexDataStorage, nullptr);
  return Lookup(lpTavexDataStorage, sCode, true);
}

bool TavexReset(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->Iterate(ResetItem, nullptr, nullptr);
}

bool TavexCalc(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->Iterate(CalcItem, nullptr, nullptr);
}

TavexData* TavexGetPath(TavexData* lpTavexDataSource, const String& sPath) {
  CHECK_RETURN(lpTavexDataSource, nullptr);
  return ResolvePath(lpTavexDataSource, sPath);
}

TavexData* TavexGetPath2(TavexDataStorage* lpTavexDataStorage, const String& sPath) {
  CHECK_RETURN(lpTavexDataStorage, nullptr);
  FULLPATH fullPath{&sPath, nullptr};
  lpTavexDataStorage->Iterate(MatchPath, &fullPath, nullptr);
  return fullPath.lpFound;
}

bool StBool(TavexDataStorage* lpTavexDataStorage, const String& sCode) {
  return StInt(lpTavexDataStorage, sCode) != 0;
}

int StInt(TavexDataStorage* lpTavexDataStorage, const String& sCode) {
  int iValue = 0;
  TavexGetIntValue(TavexGet(lpTavexDataStorage, sCode), iValue);
  return iValue;
}

String StString(TavexDataStorage* lpTavexDataStorage, const String& sCode) {
  String sValue;
  TavexGetTextValue(TavexGet(lpTavexDataStorage, sCode), sValue);
  return sValue;
}

bool TavexPrint(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->Iterate(PrintItem, nullptr, nullptr);
}

bool TavexPrintIni(TavexDataStorage* lpTavexDataStorage) {
  CHECK_RETURN(lpTavexDataStorage, false);
  return lpTavexDataStorage->Iterate(PrintIniItem, nullptr, nullptr);
}

BACKUPDATA* TavexAllocBackupData() { return new (std::nothrow) BACKUPDATA{nullptr, String()}; }

void TavexFreeBackupData(BACKUPDATA* lpBackupData) {
  if (!lpBackupData) return;
  delete lpBackupData->lpClone;
  delete lpBackupData;
}

bool TavexBackup(TavexDataStorage* lpTavexDataStorage, BACKUPDATA* lpBackupData) {
  CHECK_RETURN(lpTavexDataStorage, false);
  CHECK_RETURN(lpBackupData, false);
  TavexDataStorage* lpParent = lpTavexDataStorage->GetParent();
  lpBackupData->sPathPrefix = lpParent ? String(lpParent->GetPath() + ".") : String();
  delete lpBackupData->lpClone;
  // A copy is detached: its paths begin with its own code.
  lpBackupData->lpClone = lpTavexDataStorage->Clone();
  CHECK_RETURN(lpBackupData->lpClone, false);
  return true;
}

bool TavexRestore(TavexDataStorage* lpTavexDataStorage, BACKUPDATA* lpBackupData) {
  CHECK_RETURN(lpTavexDataStorage, false);
  if (!lpTavexDataStorage->Iterate(TavexRestoreCallback, lpBackupData, nullptr)) {
    CONSOLETRACE_FAILED(
        "!(lpTavexDataStorage->Iterate( (TavexDataStorage::fnTavexDataAction)TavexRestoreCallback, "
        "lpBackupData))");
    return false;
  }
  return true;
}
