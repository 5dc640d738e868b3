#include "net/machine_id.h"

#include <gtest/gtest.h>

#include <string>

#include "core/md5.h"
#include "core/string_utils.h"
#include "platform/sysinfo/hardware.h"
#include "tests/support/temp_dir.h"

TEST(DecodeDiskSerial, Cases) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"ABCD", L"BADC"},
        {L"12345", L"2143"},  // the odd last character drops off
        {L"  WD-WX11 ", L"DWW-1X1"},
        // 40 hex digits are the bytes "WD -WX11A12345678901", then swapped.
        {L"5744202d57583131413132333435363738393031", L"DW-XW111A3254769810"},
        {L"4142430000000000000000000000000000000000", L"BA"},  // a zero byte ends the text
        {L"", L""},
    };
    for (Case& c : cases) {
        std::wstring v = c.in;
        DecodeDiskSerial(v);
        EXPECT_EQ(v, c.out) << std::string(c.in.begin(), c.in.end());
    }
}

TEST(ComputeMachineId, DigestOfTheFixtureTree) {
    sysinfo::SetSysRoot(std::string(KELO_SOURCE_DIR) + "/tests/fixtures/sysinfo/sys");
    std::wstring values[kHardwareValueSlots];
    EXPECT_EQ(QueryHardwareValues(0, values), 3);
    EXPECT_EQ(values[0], L"001122334455");
    EXPECT_EQ(values[2], L"CCDDEEFF0011");  // the fourth adapter does not count
    EXPECT_EQ(QueryHardwareValues(1, values), 3);
    EXPECT_EQ(values[0], L"4SWEFNM0214365");
    EXPECT_EQ(QueryHardwareValues(7, values), -1);
    // MD5 of "00112233445566778899AABBCCDDEEFF0011" "4SWEFNM0214365" "BADC" "2143".
    EXPECT_EQ(ComputeMachineId(), L"b75fa1ca810e29ed776ac7409584f41f");
    sysinfo::SetSysRoot("/nonexistent-kelo-sys");
    EXPECT_EQ(ComputeMachineId(), L"d41d8cd98f00b204e9800998ecf8427e");  // nothing found
    sysinfo::SetSysRoot("/sys");
}

TEST(ComputeMachineId, DecodedSerialOutsideTheCodePageKeepsTheRest) {
    // A 40-digit serial whose bytes are no text of the code page must not wipe
    // the whole identity (every such machine would then share one).
    kelo_test::TempDir dir;
    std::string sys = dir.Sub("sys");
    kelo_test::MakeDirs(sys + "/class/net/eth0/device");
    kelo_test::WriteFileBytes(sys + "/class/net/eth0/address", "00:11:22:33:44:55\n");
    kelo_test::WriteFileBytes(sys + "/class/net/eth0/ifindex", "2\n");
    kelo_test::MakeDirs(sys + "/block/sda/device");
    kelo_test::WriteFileBytes(sys + "/block/sda/removable", "0\n");
    kelo_test::WriteFileBytes(sys + "/block/sda/device/serial", "41FF434400000000000000000000000000000000\n");
    sysinfo::SetSysRoot(sys);
    std::wstring id = ComputeMachineId();
    sysinfo::SetSysRoot("/sys");
    // The pairs of "A\xFF" "CD" swapped; the character the code page lacks stands as "?".
    EXPECT_EQ(id, NarrowToWide(Md5Hex("001122334455?ADC")));
}
