// Holds while an integer item has (or, inverted, has not) a given value.
#pragma once

#include "C1TavexDataCondition.h"
#include "TavexExport.h"

class TAVEX_API CIntValueCondition final : public C1TavexDataCondition<TavexDataInt*> {
 public:
  // lpItem may point to any integer item (a boolean, a choice...).
  CIntValueCondition(TavexDataInt* lpItem, int iValue, bool bNotEqual);

  // The item's current value equals m_iValue (differs from it with
  // m_bNotEqual); false without an item.
  bool Validate() override;

  int m_iValue;
  bool m_bNotEqual;
};
