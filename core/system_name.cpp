/*
 * Joins two sysinfo lookups into one text, leaving out an empty one.
 */
#include "core/system_name.h"

#include "platform/sysinfo/os_release.h"

std::wstring GetOsName() {
    const std::wstring distribution = sysinfo::OsPrettyName();
    std::wstring kernel = L"Linux";
    const std::wstring release = sysinfo::KernelRelease();
    if (!release.empty()) kernel += L" " + release;
    // With both lookups empty, this still gives "Linux".
    return distribution.empty() ? kernel : distribution + L", " + kernel;
}
