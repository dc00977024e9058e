// Holds while at least one listed condition holds (never when there is none).
#pragma once

#include <vector>

#include "CCondition.h"
#include "TavexExport.h"

class TAVEX_API COrCondition final : public CCondition {
 public:
  // The list holds the two conditions, in order; a null one is left out.
  COrCondition(CCondition* lpFirst, CCondition* lpSecond);

  // Appends the condition (not owned); a null one is refused (false).
  bool AddCondition(CCondition* lpCCondition);
  // Asks the conditions in order and stops at the first that answers
  // true. A null entry ends the evaluation with false.
  bool Validate() override;

  std::vector<CCondition*> m_vConditions;  // not owned
};
