#include "net/machine_id.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sysinfo/hardware.h"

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
