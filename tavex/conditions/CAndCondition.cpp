#include "CAndCondition.h"

#include "ConsoleTrace.h"

CAndCondition::CAndCondition(CCondition* lpFirst, CCondition* lpSecond) {
  AddCondition(lpFirst);
  AddCondition(lpSecond);
}

bool CAndCondition::AddCondition(CCondition* lpCCondition) {
  CHECK_RETURN(lpCCondition, false);
  m_vConditions.push_back(lpCCondition);
  return true;
}

bool CAndCondition::Validate() {
  for (size_t i = 0; i < m_vConditions.size(); ++i) {
    CHECK_RETURN(m_vConditions[i], false);
    if (!m_vConditions[i]->Validate()) return false;
  }
  return true;
}
