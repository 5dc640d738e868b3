#pragma once
// The two hardware queries behind the machine identity, read from the kernel's
// /sys tree and given in the form and order the identity expects:
// - the hardware addresses of the physical network adapters (those backed by a
//   device; loopback, bridges, tunnels and other virtual links are left out),
//   upper-case with colons ("00:1A:2B:3C:4D:5E"), in interface-index order;
// - the serial numbers of the fixed disks (not removable, not on USB, not
//   virtual block devices), as the disk reports them, in device-name order.
// Both programs that compute the identity use this module, so they agree.
#include <string>
#include <vector>

namespace sysinfo {

// The folder that stands for /sys; tests point it at a fixture tree.
void SetSysRoot(const std::string& root);
std::string GetSysRoot();

std::vector<std::wstring> NetworkAdapterAddresses();
std::vector<std::wstring> FixedDiskSerials();

}  // namespace sysinfo
