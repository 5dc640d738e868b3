// The startup id a launcher hands a program it starts for the user
// (DESKTOP_STARTUP_ID): taken from the environment once, so that no program this
// one starts inherits a request that was not its own.
#pragma once

#include <string>

namespace win {
namespace x11 {

// Moves the id out of the environment into the process (a second call finds none).
// Called before the process's first thread, where the environment is changed safely.
void TakeStartupIdFromEnvironment();
// The id taken and not yet claimed; empty when none. Claimed once.
std::string ClaimStartupId();

}  // namespace x11
}  // namespace win
