#include "COrCondition.h"

#include "ConsoleTrace.h"

COrCondition::COrCondition(CCondition* lpFirst, CCondition* lpSecond) {
  AddCondition(lpFirst);
  AddCondition(lpSecond);
}

bool COrCondition::AddCondition(CCondition* lpCCondition) {
  CHECK_RETURN(lpCCondition, false);
  m_vConditions.push_back(lpCCondition);
  return true;
}

bool COrCondition::Validate() {
  for (size_t i = 0; i < m_vConditions.size(); ++i) {
    CHECK_RETURN(m_vConditions[i], false);
    if (m_vConditions[i]->Validate()) return true;
  }
  return false;
}
