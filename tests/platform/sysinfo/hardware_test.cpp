/*
 * Runs the network address and disk serial queries against a fixture tree instead of the machine's
 * own /sys. The root set by SetSysRoot outlives a single test, so each test here puts /sys back,
 * those on the fixture through its TearDown.
 */
#include "platform/sysinfo/hardware.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SysinfoFixture : public ::testing::Test {
protected:
    void SetUp() override { sysinfo::SetSysRoot(std::string(KELO_SOURCE_DIR) + "/tests/fixtures/sysinfo/sys"); }
    void TearDown() override { sysinfo::SetSysRoot("/sys"); }
};

}  // namespace

TEST_F(SysinfoFixture, PhysicalAdaptersInIndexOrderUpperCase) {
    // lo, docker0 have no device; ib0's address is not a 6-byte one.
    std::vector<std::wstring> expected = {L"00:11:22:33:44:55", L"66:77:88:99:AA:BB", L"CC:DD:EE:FF:00:11",
                                          L"12:34:56:78:9A:BC"};
    EXPECT_EQ(sysinfo::NetworkAdapterAddresses(), expected);
}

TEST_F(SysinfoFixture, FixedDisksOnlyWithTheirSerials) {
    // loop0 is virtual, sr0 removable, sdb on USB.
    std::vector<std::wstring> expected = {L"S4EWNF0M123456      ", L"ABCD", L"12345"};
    // The blanks padding the first serial are part of the expected value: a trimmed one fails.
    EXPECT_EQ(sysinfo::FixedDiskSerials(), expected);
}

TEST(Sysinfo, MissingTreeGivesNothing) {
    sysinfo::SetSysRoot("/nonexistent-kelo-sys");
    EXPECT_TRUE(sysinfo::NetworkAdapterAddresses().empty());
    EXPECT_TRUE(sysinfo::FixedDiskSerials().empty());
    sysinfo::SetSysRoot("/sys");
}
