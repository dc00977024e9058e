// Holds while every listed condition holds (also when there is none).
#pragma once

#include <vector>

#include "CCondition.h"
#include "TavexExport.h"

class TAVEX_API CAndCondition final : public CCondition {
 public:
  // The list holds the two conditions, in order; a null one is left out.
  CAndCondition(CCondition* lpFirst, CCondition* lpSecond);

  // Appends the condition (not owned); a null one is refused (false).
  bool AddCondition(CCondition* lpCCondition);
  // Asks the conditions in order and stops at the first that answers
  // false. A null entry ends the evaluation with false.
  bool Validate() override;

  std::vector<CCondition*> m_vConditions;  // not owned
};
