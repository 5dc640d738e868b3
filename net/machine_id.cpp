/*
 * Builds the machine identity from hardware values. ComputeMachineId asks QueryHardwareValues for
 * adapters, then disks; each raw value is cut, cleaned by CleanHardwareValue and joined to one
 * text, whose MD5 is the result. Changing the order, the cut or the cleaning gives a computer
 * another identity.
 */
#include "net/machine_id.h"

#include <algorithm>
#include <vector>

#include "core/md5.h"
#include "core/string_utils.h"
#include "net/report_fields.h"
#include "platform/sysinfo/hardware.h"

namespace {

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

void DecodeDiskSerial(std::wstring& value) {
    // Digits starting "2057" decode to " W", which the swap turns into "W " and the blank removal
    // into "W". One character that is no hex digit leaves the text undecoded.
    if (value.size() == 40 && std::all_of(value.begin(), value.end(), [](wchar_t c) { return HexValue(c) >= 0; })) {
        std::wstring decoded;
        for (size_t i = 0; i < 40; i += 2) {
            auto byte = static_cast<wchar_t>(HexValue(value[i]) * 16 + HexValue(value[i + 1]));
            if (byte == 0) break;
            decoded += byte;
        }
        value = decoded;
    }
    std::wstring swapped;
    // Stopping at i + 1 keeps value[i + 1] in range: "ABC" gives "BA", and a single character
    // gives nothing.
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        swapped += value[i + 1];
        swapped += value[i];
    }
    value.clear();
    for (wchar_t c : swapped)
        if (c != L' ') value += c;
}

bool CleanHardwareValue(std::wstring& value, HardwareQuery query) {
    if (query == HardwareQuery::NetworkAdapters) {
        value.erase(std::remove(value.begin(), value.end(), L':'), value.end());
    } else {
        DecodeDiskSerial(value);
    }
    // A value that cleaning left empty counts too and takes up a slot.
    return true;
}

int QueryHardwareValues(int query, std::wstring values[kHardwareValueSlots]) {
    std::vector<std::wstring> found;
    if (query == static_cast<int>(HardwareQuery::NetworkAdapters)) {
        found = sysinfo::NetworkAdapterAddresses();
    } else if (query == static_cast<int>(HardwareQuery::FixedDisks)) {
        found = sysinfo::FixedDiskSerials();
    } else {
        return -1;
    }
    int count = 0;
    for (const std::wstring& raw : found) {
        if (count >= kHardwareValueSlots) break;
        // The cut comes before the cleaning, so a longer serial loses its tail first.
        std::wstring value = raw.substr(0, kHardwareValueChars);
        if (CleanHardwareValue(value, static_cast<HardwareQuery>(query))) values[count++] = value;
    }
    return count;
}

std::wstring ComputeMachineId() {
    std::wstring id;
    for (int query : {static_cast<int>(HardwareQuery::NetworkAdapters), static_cast<int>(HardwareQuery::FixedDisks)}) {
        std::wstring values[kHardwareValueSlots];
        // The count is not needed: unfilled slots are empty strings and add nothing to id.
        QueryHardwareValues(query, values);
        for (const std::wstring& v : values) id += v;
    }
    // A character the code page lacks (a decoded serial can hold any byte) stands
    // as "?": failing the whole text would give every such machine the digest of nothing.
    return NarrowToWide(Md5Hex(ConvertMarkingMissing(id)));
}
