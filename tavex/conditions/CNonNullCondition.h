// Holds while a boolean (or any integer) item is nonzero.
#pragma once

#include "C1TavexDataCondition.h"
#include "TavexExport.h"

class TAVEX_API CNonNullCondition final : public C1TavexDataCondition<TavexDataBool*> {
 public:
  explicit CNonNullCondition(TavexDataBool* lpItem);

  // The item's current value is nonzero; false without an item.
  bool Validate() override;
};
