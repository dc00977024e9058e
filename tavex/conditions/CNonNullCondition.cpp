#include "CNonNullCondition.h"

#include "ConsoleTrace.h"
#include "TavexDataNumeric.h"

CNonNullCondition::CNonNullCondition(TavexDataBool* lpItem) : C1TavexDataCondition(lpItem) {}

bool CNonNullCondition::Validate() {
  CHECK_RETURN(lpTavexData, false);
  int iValue = 0;
  // Every integer item starts with its TavexData part, whatever its class.
  TavexData* lpItem = reinterpret_cast<TavexData*>(lpTavexData);
  CHECK_RETURN(TavexGetIntValue(lpItem, iValue), false);
  return iValue != 0;
}
