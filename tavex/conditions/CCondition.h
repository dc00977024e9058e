// The base of the enabling conditions: an item holds a pointer to one and
// asks it whether the item's control is enabled.
#pragma once

#include "TavexExport.h"

// A condition that always holds. Derived conditions answer from the values
// of other items.
//
// No virtual destructor, on purpose: the table of a condition holds only
// Validate, in its first slot, and the library never deletes a condition
// (items only point to them; their creator owns them). Never delete a
// condition through a CCondition pointer: delete it through its own class,
// which should be final for that reason.
class TAVEX_API CCondition {
 public:
  virtual bool Validate();
};
