#include "CStringLengthCondition.h"

#include "ConsoleTrace.h"
#include "TavexDataText.h"

CStringLengthCondition::CStringLengthCondition(TavexDataString* lpItem)
    : C1TavexDataCondition(lpItem) {}

bool CStringLengthCondition::Validate() {
  CHECK_RETURN(lpTavexData, false);
  String sValue;
  // Every text item starts with its TavexData part, whatever its class.
  TavexData* lpItem = reinterpret_cast<TavexData*>(lpTavexData);
  CHECK_RETURN(TavexGetTextValue(lpItem, sValue), false);
  return !sValue.empty();
}
