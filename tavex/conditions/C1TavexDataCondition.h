// A condition on the value of one item, watched through a pointer of the
// item kind the condition reads; the item is not owned.
#pragma once

#include "CCondition.h"
#include "TavexExport.h"

class TavexDataInt;
class TavexDataBool;
class TavexDataString;

// The watched kinds stand for families: TavexDataInt* for any integer item
// (booleans, bounded integers, choices...), TavexDataString* for any text
// item. The derived conditions read the value through the item's own
// class, so a pointer of the family's type to another member of the family
// is fine; only the item's address is used.
template <typename T>
class C1TavexDataCondition : public CCondition {
 public:
  explicit C1TavexDataCondition(T lpItem) : lpTavexData(lpItem) {}

  T lpTavexData;  // the watched item, not owned
};

extern template class TAVEX_API C1TavexDataCondition<TavexDataInt*>;
extern template class TAVEX_API C1TavexDataCondition<TavexDataBool*>;
extern template class TAVEX_API C1TavexDataCondition<TavexDataString*>;
