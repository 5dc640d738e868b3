/*
 * Sets two glibc malloc limits through mallopt, which takes an int, so values out of range are
 * clamped first.
 */
#include "platform/win32/heap.h"

#include <malloc.h>

#include <climits>

namespace win {

void ReturnLargeBlocksWhenFreed(std::size_t bytes) {
    mallopt(M_MMAP_THRESHOLD, bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes));
}

void ShareHeapsAmongThreads(int heaps) { mallopt(M_ARENA_MAX, heaps < 1 ? 1 : heaps); }

}  // namespace win
