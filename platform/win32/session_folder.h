// The folders that processes of this user's session share: the runtime folder
// ($XDG_RUNTIME_DIR/kelo, or /tmp/kelo-<uid> when the variable is unset) and,
// below it, one folder per display. Made with mode 0700 and refused when they
// belong to another user.
#pragma once

#include <string>

namespace win {

// The runtime folder (made on first use); empty when it cannot be made safely.
std::string RuntimeFolder();
// The session's folder below it, for the display this process shows on (made on
// first use); empty when it cannot be made safely.
std::string SessionFolder();

// The display this process shows on, as a file name: DISPLAY without its screen
// number (every screen of a display is one session); "nodisplay" without one.
std::string DisplayKey();
// A folder of this user's only (made on first use, mode 0700); empty when it
// cannot be made safely, with the errno value in err.
std::string OwnFolder(const std::string& folder, int& err);

}  // namespace win
