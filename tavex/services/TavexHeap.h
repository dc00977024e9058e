// The settings library and the programs that use it allocate through the one
// heap of the C runtime: items made with new on one side are deleted on the
// other. This tells which heap the library allocates from.
#pragma once

#include <cstdint>

#include "TavexExport.h"

#ifdef _WIN32
// The library's _get_heap_handle(): equal to the caller's when both share
// the runtime heap.
extern "C" TAVEX_API std::intptr_t TavexHeapHandle();
#endif
