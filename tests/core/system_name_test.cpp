/*
 * Checks how the system's display name is read from os-release text and joined with the kernel
 * release. The parser is tested on fixed samples, then used on the machine's own files to work out
 * what GetOsName should return.
 */
#include "core/system_name.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/sysinfo/os_release.h"
#include "platform/win32/text.h"

TEST(SystemName, PrettyNamesAreReadAsTheShellWouldReadThem) {
    // Quotes and backslash escapes are resolved, and a carriage return at the line end is dropped.
    // Commented lines and longer keys that merely end in PRETTY_NAME do not count.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39 (Workstation Edition)'\n", "Fedora Linux 39 (Workstation Edition)"},
        {"PRETTY_NAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ there\"\n", "Say \"hi\" \\ there"},
        {"PRETTY_NAME=\"Windows-ish\"\r\n", "Windows-ish"},
        {"NAME=Arch\n# PRETTY_NAME=\"commented\"\n", ""},
        {"XPRETTY_NAME=\"not this\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sysinfo::PrettyNameOf(c.text), c.name) << c.text;
}

TEST(SystemName, TheReportsNameTheRunningDistributionAndKernel) {
    std::string distribution;
    // A file that cannot be opened yields empty text and so an empty name, which moves the loop on
    // to the next path.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        distribution = sysinfo::PrettyNameOf(text.str());
        if (!distribution.empty()) break;
    }
    struct utsname u {};
    ASSERT_EQ(uname(&u), 0);
    const std::wstring kernel = L"Linux " + win::Utf8ToWideLenient(u.release);
    const std::wstring expected =
        distribution.empty() ? kernel : win::Utf8ToWideLenient(distribution) + L", " + kernel;
    EXPECT_EQ(GetOsName(), expected);
    EXPECT_EQ(GetOsName().find(L"Windows"), std::wstring::npos);
}
