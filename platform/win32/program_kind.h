// Whether the system can start a file as a program: what execve would take,
// asked before the start, while the one asking can still go another way.
#pragma once

#include <string>

namespace win {

// True when the regular file at path (a Linux path) has its run bit for us and
// the system can start it: an executable of this machine's kind (its class, byte
// order and processor those of this program, its loader present), or a script
// whose "#!" interpreter is itself such a program. A file of any other kind (a
// Windows program, random bytes) and a script naming a missing interpreter are
// not: the system would refuse to start them.
bool IsRunnableProgram(const std::string& path);

}  // namespace win
