/*
 * Reads the system's name from os-release text and the kernel's release from uname, both returned
 * as wide strings. OsPrettyName loads a file whole, PrettyNameOf finds the line and Unquote undoes
 * its quoting; the UTF-8 result is widened last.
 */
#include "platform/sysinfo/os_release.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/win32/text.h"

namespace sysinfo {

namespace {

std::string Unquote(const std::string& value) {
    // An unquoted value only loses trailing blanks and the carriage return of a CRLF file; one
    // made of nothing else becomes empty.
    if (value.empty() || (value[0] != '"' && value[0] != '\'')) {
        const size_t end = value.find_last_not_of(" \t\r");
        return end == std::string::npos ? std::string() : value.substr(0, end + 1);
    }
    const char quote = value[0];
    std::string out;
    for (size_t i = 1; i < value.size() && value[i] != quote; ++i) {
        // Backslash escapes count only inside double quotes: "a\"b" gives a"b, while single quotes
        // keep the backslash.
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

}  // namespace

std::string PrettyNameOf(const std::string& osRelease) {
    std::istringstream in(osRelease);
    std::string line, name;
    const std::string key = "PRETTY_NAME=";
    // There is no break on a match, so the last PRETTY_NAME line wins, as with repeated shell
    // assignments.
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) name = Unquote(line.substr(key.size()));
    return name;
}

std::wstring OsPrettyName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        const std::string name = PrettyNameOf(text.str());
        // A file that opens but has no name does not end the search; the next path is tried.
        if (!name.empty()) return win::Utf8ToWideLenient(name);
    }
    return std::wstring();
}

std::wstring KernelRelease() {
    struct utsname u {};
    if (uname(&u) != 0) return std::wstring();
    return win::Utf8ToWideLenient(u.release);
}

}  // namespace sysinfo
