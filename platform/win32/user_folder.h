// A folder that holds what one user keeps (downloads): never a folder another
// user made, wherever the setting that names it points.
#pragma once

#include "platform/win32/types.h"

namespace win {

// Makes the folder at path (a Windows path) when it is missing, one level, as
// _wmkdir does, and answers whether it is this user's to use. A folder in a
// place others may write to (a world-writable folder such as /tmp) is made with
// mode 0700 and taken only when it is a real folder of this user with mode 0700:
// there another user may have made it first, or put a link in its place. A
// folder elsewhere (or on no drive) is taken as it is. FALSE when refused
// (errno says why).
BOOL MakeUsersOwnFolder(LPCWSTR path);

}  // namespace win
