#include "CIntValueCondition.h"

#include "ConsoleTrace.h"
#include "TavexDataNumeric.h"

CIntValueCondition::CIntValueCondition(TavexDataInt* lpItem, int iValue, bool bNotEqual)
    : C1TavexDataCondition(lpItem), m_iValue(iValue), m_bNotEqual(bNotEqual) {}

bool CIntValueCondition::Validate() {
  CHECK_RETURN(lpTavexData, false);
  int iValue = 0;
  // Every integer item starts with its TavexData part, whatever its class.
  TavexData* lpItem = reinterpret_cast<TavexData*>(lpTavexData);
  CHECK_RETURN(TavexGetIntValue(lpItem, iValue), false);
  return (iValue == m_iValue) != m_bNotEqual;
}
