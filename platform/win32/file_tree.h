// Removing a folder with all it holds by descriptors, from the folder that holds
// it: no name is looked up again by its path, and no link is followed, so a folder
// swapped for a link while the walk runs takes the walk nowhere else.
#pragma once

#include <string>

namespace win {

// Removes name in the folder open as parentFd: a file or a link itself is
// unlinked; a folder is emptied the same way and then removed. 0 when it is
// gone, otherwise the errno of the first failure (the walk goes on past it).
int RemoveTreeAt(int parentFd, const std::string& name);

// The same for a Linux path: the folder that holds its last name is opened,
// then the walk as above. A path without a last name ("/", "") is refused (EINVAL).
int RemoveLinuxTree(const std::string& path);

}  // namespace win
