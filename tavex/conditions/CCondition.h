// The base of the enabling conditions: an item holds a pointer to one and
// asks it whether the item's control is enabled.
#pragma once

#include "TavexExport.h"
#include "UtilkitString.h"

class CConditionable;
class TavexDataStorage;

// A condition that always holds. Derived conditions answer from the values
// of other items.
//
// No virtual destructor, on purpose: the table of a condition holds only
// Validate, in its first slot, and the library never deletes a condition
// (items only point to them; their creator owns them). Never delete a
// condition through a CCondition pointer: delete it through its own class,
// which is final for that reason.
class TAVEX_API CCondition {
 public:
  virtual bool Validate();

  // Makes this condition govern the item: the item's SetCondition(this,
  // bInvert). False, with nothing attached, for a null item.
  bool TakeOver(CConditionable* lpCConditionable, bool bInvert);
  // The same for the item declared under that code in the tree (inside a
  // list, the model's item, not a row's). False when no item has the code.
  bool TakeOver(TavexDataStorage* lpTavexDataStorage, const String& sCode, bool bInvert);
};
