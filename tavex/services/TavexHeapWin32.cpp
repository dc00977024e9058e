/*
 * Reports the heap of the runtime this module links.
 */
#include "TavexHeap.h"

#include <malloc.h>

// Kept out of the header: inlined, it would report the caller's heap.
std::intptr_t TavexHeapHandle() { return _get_heap_handle(); }
