#pragma once
// What the running system calls itself: the distribution's name for people
// (PRETTY_NAME of os-release, /etc/os-release first, then /usr/lib/os-release)
// and the kernel's release.
#include <string>

namespace sysinfo {

// Empty when neither file names the system.
std::wstring OsPrettyName();
// "6.1.0-18-amd64"; empty when the kernel does not say.
std::wstring KernelRelease();
// PRETTY_NAME of an os-release text (shell-style: quotes and backslash escapes
// undone); empty when it has none.
std::string PrettyNameOf(const std::string& osRelease);

}  // namespace sysinfo
