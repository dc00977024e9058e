#include "CCondition.h"

bool CCondition::Validate() { return true; }
