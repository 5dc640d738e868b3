// How the process's heap gives memory back.
#pragma once

#include <cstddef>

namespace win {

// Blocks of at least bytes are taken from the system on their own and given back
// as soon as they are freed, so that a start's large passing buffers (settings,
// layouts, pictures) do not keep the heap grown for the rest of the run.
void ReturnLargeBlocksWhenFreed(std::size_t bytes);

// At most this many heaps serve the process's threads. Each thread that allocates
// would otherwise get a heap of its own, whose pages stay with the process while
// it idles; the workers here are short and few, so sharing costs them little.
void ShareHeapsAmongThreads(int heaps);

}  // namespace win
