// Internal: what the shell's "::{CLSID}" items stand for on a Linux desktop.
#pragma once

#include <string>
#include <vector>

namespace win {
namespace detail {

// The argument vector that opens the item here: the opener with a folder (the
// computer view, the documents folder) or a program of the desktop (its settings,
// a hardware view). Empty when nothing on this system stands for the item.
std::vector<std::string> ShellItemCommand(const std::wstring& item, const std::string& opener);

}  // namespace detail
}  // namespace win
