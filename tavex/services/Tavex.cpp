#include "Tavex.h"

#include "ConsoleTrace.h"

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
