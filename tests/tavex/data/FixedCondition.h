// A condition of the tests' own class, whose answer never changes.
#pragma once

#include "CCondition.h"

class FixedCondition : public CCondition {
 public:
  explicit FixedCondition(bool bAnswer) : m_bAnswer(bAnswer) {}
  bool Validate() override { return m_bAnswer; }

 private:
  bool m_bAnswer;
};
