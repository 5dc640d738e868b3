// Internal: what the window layer keeps per thread, ended with the thread.
#pragma once

namespace win {
namespace detail {

// Destroys the calling thread's windows, answers the sends still waiting for it
// with 0 and retires its queue. Runs at the end of every thread (idempotent).
void EndThreadState();

}  // namespace detail
}  // namespace win
