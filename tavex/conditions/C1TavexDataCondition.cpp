#include "C1TavexDataCondition.h"

template class C1TavexDataCondition<TavexDataInt*>;
template class C1TavexDataCondition<TavexDataBool*>;
template class C1TavexDataCondition<TavexDataString*>;
