// The name of the running system, sent as the "system" field of the reports.
#pragma once

#include <string>

// The distribution's name for people and the kernel's release, as
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64" (just "Linux <release>"
// when the distribution does not name itself).
std::wstring GetOsName();
