#include "CCondition.h"

#include "ConsoleTrace.h"
#include "Tavex.h"
#include "TavexData.h"

bool CCondition::Validate() { return true; }

bool CCondition::TakeOver(CConditionable* lpCConditionable, bool bInvert) {
  CHECK_RETURN(lpCConditionable, false);
  lpCConditionable->SetCondition(this, bInvert);
  return true;
}

bool CCondition::TakeOver(TavexDataStorage* lpTavexDataStorage, const String& sCode, bool bInvert) {
  TavexData* lpTavexData = TavexGetStructure(lpTavexDataStorage, sCode);
  // A null item stays null as a CConditionable and is reported as such.
  return TakeOver(static_cast<CConditionable*>(lpTavexData), bInvert);
}
