// Removals by descriptors, from a folder held open: no name is looked up again by
// its path and no link is followed, so a folder swapped for a link while a
// removal runs takes it nowhere else.
#pragma once

#include <string>
#include <vector>

namespace win {

// Removes name in the folder open as parentFd: a file or a link itself is
// unlinked; a folder is emptied the same way and then removed. 0 when it is
// gone, otherwise the errno of the first failure (the walk goes on past it).
int RemoveTreeAt(int parentFd, const std::string& name);

// The same for a Linux path: the folder that holds its last name is opened,
// then the walk as above. A path without a last name ("/", "") is refused (EINVAL).
int RemoveLinuxTree(const std::string& path);

}  // namespace win

namespace win {

// A folder held open by its descriptor, for removals below it: each name below
// is reached by descriptors from it and no link is followed, so a folder swapped
// for a link meanwhile leads nowhere. Results are errno values: 0 when removed;
// ENOENT when there is nothing of the kind asked for (missing, a link, or a
// link or file on the way); otherwise why the system refused.
class HeldFolder {
public:
    // Opened by its exact name; a link at its own name is not opened.
    explicit HeldFolder(const std::wstring& folder);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    // 0 when open, otherwise why not.
    int Error() const { return error_; }
    // relative: names joined by "/". The regular file there.
    int RemoveFile(const std::wstring& relative) const;
    // The folder there when it is empty (ENOTEMPTY otherwise).
    int RemoveFolder(const std::wstring& relative) const;

private:
    int OpenHolder(const std::vector<std::string>& names) const;
    int fd_ = -1;
    int error_ = 0;
};

// Removes folder (by its exact name, through the folder that holds it) when it
// is empty; an errno value as above.
int RemoveEmptyFolder(const std::wstring& folder);

}  // namespace win
