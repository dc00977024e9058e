// Holds while a text item is not empty.
#pragma once

#include "C1TavexDataCondition.h"
#include "TavexExport.h"

class TAVEX_API CStringLengthCondition final : public C1TavexDataCondition<TavexDataString*> {
 public:
  // lpItem may point to any text item (a folder, a file name...).
  explicit CStringLengthCondition(TavexDataString* lpItem);

  // The item's current text is not empty (blanks count); false without an
  // item.
  bool Validate() override;
};
