/*
 * Collects network adapter addresses and disk serials from a sysfs tree whose root can be changed.
 * Both queries take one copy of the root, list a folder in sorted order, skip entries with no
 * device behind them and normalise the text they read. An entry whose files are missing or
 * malformed is left out without an error, so an empty list can mean either no hardware or nothing
 * readable.
 */
#include "platform/sysinfo/hardware.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace sysinfo {

namespace {

std::mutex g_rootLock;
std::string g_root = "/sys";

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A small attribute file; sysfs values are short, so the read is bounded.
bool ReadAttribute(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buf[512];
    in.read(buf, sizeof buf);
    // Takes the exact count read, so NUL bytes survive; the binary serial page depends on that.
    out.assign(buf, static_cast<size_t>(in.gcount()));
    return true;
}

std::string TrimLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '\0')) s.pop_back();
    return s;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting makes repeated runs agree.
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps blanks, so padding inside or around a serial stays part of it.
std::wstring Printable(const std::string& s) {
    std::wstring out;
    for (unsigned char c : s)
        if (c >= 0x20 && c < 0x7F) out += static_cast<wchar_t>(c);
    return out;
}

// "00:1a:2b:3c:4d:5e" in upper case; empty when the text is no 6-byte address.
std::wstring FormatMac(const std::string& raw) {
    std::string s = TrimLineEnd(raw);
    // Six digit pairs and five colons make 17 characters; the colons sit where i % 3 is 2, at 2,
    // 5, 8, 11 and 14.
    if (s.size() != 17) return std::wstring();
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (i % 3 == 2) {
            if (c != ':') return std::wstring();
            out += L':';
        } else {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::wstring();
            out += static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// The unit serial number page: four header bytes, then the serial text.
std::string SerialFromVpdPage(const std::string& page) {
    if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return std::string();
    // The length is big-endian: bytes 00 80 00 14 announce 20 characters. The min below holds it
    // to what was read.
    size_t length = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
    return page.substr(4, std::min(length, page.size() - 4));
}

}  // namespace

void SetSysRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(g_rootLock);
    g_root = root;
}

std::string GetSysRoot() {
    std::lock_guard<std::mutex> lock(g_rootLock);
    return g_root;
}

std::vector<std::wstring> NetworkAdapterAddresses() {
    std::string base = GetSysRoot() + "/class/net";
    std::vector<std::pair<long, std::wstring>> found;
    for (const std::string& name : ListFolder(base)) {
        std::string dir = base + "/" + name;
        if (!Exists(dir + "/device")) continue;  // virtual link
        std::string address, index;
        if (!ReadAttribute(dir + "/address", address)) continue;
        std::wstring mac = FormatMac(address);
        if (mac.empty()) continue;
        // An adapter without a readable index sorts last.
        long ifindex = LONG_MAX;
        if (ReadAttribute(dir + "/ifindex", index)) ifindex = std::strtol(index.c_str(), nullptr, 10);
        found.emplace_back(ifindex, mac);
    }
    // Stable, so equal indexes keep the name order of the listing.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::wstring> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<std::wstring> FixedDiskSerials() {
    std::string base = GetSysRoot() + "/block";
    std::vector<std::wstring> out;
    for (const std::string& name : ListFolder(base)) {
        std::string dir = base + "/" + name;
        std::string device = dir + "/device";
        if (!Exists(device)) continue;  // loop, ram, device-mapper, ...
        std::string removable;
        // A disk with no removable file counts as fixed.
        if (ReadAttribute(dir + "/removable", removable) && TrimLineEnd(removable) != "0") continue;
        char resolved[PATH_MAX];
        // The device link is resolved because the bus shows only in the real path; if resolving
        // fails, the disk is kept.
        if (realpath(device.c_str(), resolved) && std::string(resolved).find("/usb") != std::string::npos) continue;
        std::string serial;
        // The first file that opens decides, even if its text is empty; the page is tried only
        // when neither serial file opens. With no source at all the serial stays empty and the
        // disk is dropped below.
        if (ReadAttribute(device + "/serial", serial) || ReadAttribute(dir + "/serial", serial)) {
            serial = TrimLineEnd(serial);
        } else if (ReadAttribute(device + "/vpd_pg80", serial)) {
            serial = SerialFromVpdPage(serial);
        }
        std::wstring text = Printable(serial);
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

}  // namespace sysinfo
