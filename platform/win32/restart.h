// Starting this program again in the place of the ending one: the same process,
// its own program file, no arguments, and a mark the new start can read.
#pragma once

namespace win {

// Replaces this process by a new start of its program file, with no arguments
// and the environment variable name set, so that the new start knows why it
// runs (TakeRestartMark). Returns only when the start failed, with errno set.
void RestartProgram(const char* name);
// Whether this start was made by RestartProgram with the mark name; the mark is
// removed, so that the programs this one starts do not get it. Called before
// any thread is started.
bool TakeRestartMark(const char* name);

}  // namespace win
