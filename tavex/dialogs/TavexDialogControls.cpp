// The factory of control wrappers: the kind that fits each item.
#include <new>

#include "TavexDialog.h"

TavexControl* NewTavexControl(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext) {
  return new (std::nothrow) TavexControl(lpTavexData, lpContext);
}
