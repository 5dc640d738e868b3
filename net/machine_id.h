#pragma once
// The machine identity: the lower-case MD5 hex of the first three physical
// network adapters' addresses (colons removed) followed by the first three fixed
// disks' serial numbers (decoded), with no separators. Stable for one computer;
// the uninstaller computes the same.
#include <string>

enum class HardwareQuery { NetworkAdapters = 0, FixedDisks = 1 };

constexpr int kHardwareValueSlots = 3;
constexpr size_t kHardwareValueChars = 127;

// Fills up to three values of a query (each cut to 127 characters, cleaned);
// returns how many were stored, -1 for an unknown query.
int QueryHardwareValues(int query, std::wstring values[kHardwareValueSlots]);

// Cleans one value in place; true when it counts.
bool CleanHardwareValue(std::wstring& value, HardwareQuery query);

// A serial of exactly 40 hex digits is first turned into the 20 characters its
// digit pairs give (a zero byte ends it); then the characters of each pair are
// swapped (an odd last character drops off) and every blank is removed.
void DecodeDiskSerial(std::wstring& value);

std::wstring ComputeMachineId();
