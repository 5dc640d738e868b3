/*
 * Checks how CUserHistory keeps a login time for each user name in a key-value file, and how it
 * tells who logged in last and whether a login is recent. The fixture pins the time zone, the wall
 * clock and a temporary folder, so local-time strings can be compared exactly. Tests move the
 * clock, record logins or a logout, then look through a new CUserHistory on the same path or at
 * the raw entries. The daylight saving test sets up its own zone and clock.
 */
#include "core/user_history.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "core/key_value_file.h"
#include "platform/win32/clock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1425719101;  // 2015-03-07 09:05:01 UTC

// A fixed time zone for the test's lifetime.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) : env_(std::make_unique<kelo_test::ScopedEnv>("TZ", tz)) { tzset(); }
    ~ScopedTimeZone()
    {
        // The old TZ has to be back before tzset runs. A plain member would be restored only after
        // this body, which is why env_ is a unique_ptr.
        env_.reset();
        tzset();
    }

private:
    std::unique_ptr<kelo_test::ScopedEnv> env_;
};

class UserHistoryTest : public ::testing::Test {
protected:
    void SetNow(int64_t seconds) { clock->SetWallMs(seconds * 1000); }
    std::wstring Path() const { return dir.Win("zestUser.zq"); }
    // The file's entries as another reader sees them.
    CKeyValueFile::EntryMap Stored() const { return CKeyValueFile(Path(), true).Entries(); }

    ScopedTimeZone zone{"CST-8"};  // eight hours east of UTC, no daylight saving
    win::ScopedManualClock clock{1000000, kStart * 1000};
    kelo_test::TempDir dir;
};

TEST_F(UserHistoryTest, LoginIsRememberedForLessThanThirtyDays)
{
    {
        CUserHistory history(Path());
        EXPECT_EQ(history.GetLastUser(), L"");
        history.RecordLogin(L"alice");
    }
    EXPECT_EQ(Stored(), (CKeyValueFile::EntryMap{{L"alice", L"2015-03-07 17:05:01"}}));

    struct Case {
        const char* name;
        int64_t age;
        bool recent;
    };
    // Recent means an age under 30 * 86400 = 2592000 seconds: 2591999 still counts, 2592000 does
    // not. A login in the future has a negative age, which is also below the limit.
    const Case cases[] = {
        {"just now", 0, true},
        {"29 days", 29 * kDay, true},
        {"one second short of 30 days", 30 * kDay - 1, true},
        {"30 days", 30 * kDay, false},
        {"31 days", 31 * kDay, false},
        {"a login in the future", -kDay, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNow(kStart + c.age);
        CUserHistory history(Path());  // as the next start reads it
        // The last user does not expire: alice is still named at 31 days, when IsRecent already
        // says no.
        EXPECT_EQ(history.GetLastUser(), L"alice");
        EXPECT_EQ(history.IsRecent(L"alice"), c.recent);
    }
    CUserHistory history(Path());
    EXPECT_FALSE(history.IsRecent(L"nobody"));
}

TEST_F(UserHistoryTest, LogoutWritesTimeZeroInLocalTime)
{
    CUserHistory history(Path());
    history.RecordLogin(L"alice");
    history.Logout();
    EXPECT_EQ(history.GetLastUser(), L"");
    EXPECT_FALSE(history.IsRecent(L"alice"));
    // Logout keeps the entry and sets its time to 0; eight hours east of UTC that instant reads
    // 08:00 on 1 January 1970.
    EXPECT_EQ(Stored(), (CKeyValueFile::EntryMap{{L"alice", L"1970-01-01 08:00:00"}}));

    CUserHistory reread(Path());
    ASSERT_EQ(reread.Users().count(L"alice"), 1u);
    // This gives 0 only if reading applies the same zone as writing; taken as UTC, the text would
    // give 28800.
    EXPECT_EQ(reread.Users().at(L"alice"), 0);
    EXPECT_EQ(reread.GetLastUser(), L"");
}

TEST_F(UserHistoryTest, TheMostRecentUserIsTheLastUserWhateverTheirNames)
{
    CUserHistory history(Path());
    history.RecordLogin(L"zoe");
    SetNow(kStart + 60);
    history.RecordLogin(L"adam");
    SetNow(kStart + 120);
    history.RecordLogin(L"mike");
    // mike sorts between adam and zoe, so picking the first or last name in sort order would fail
    // here.
    EXPECT_EQ(CUserHistory(Path()).GetLastUser(), L"mike");

    SetNow(kStart + 180);
    history.RecordLogin(L"zoe");  // replaces zoe's time
    EXPECT_EQ(history.Users().size(), 3u);
    EXPECT_EQ(CUserHistory(Path()).GetLastUser(), L"zoe");
    EXPECT_EQ(Stored(), (CKeyValueFile::EntryMap{{L"adam", L"2015-03-07 17:06:01"},
                                                 {L"mike", L"2015-03-07 17:07:01"},
                                                 {L"zoe", L"2015-03-07 17:08:01"}}));
}

TEST_F(UserHistoryTest, OneUserLoggedOutAndAnotherLoggedInAMinuteAgo)
{
    CUserHistory history(Path());
    history.RecordLogin(L"alice");
    history.Logout();
    SetNow(kStart + 3600);
    history.RecordLogin(L"bob");
    SetNow(kStart + 3660);
    CUserHistory next(Path());
    EXPECT_EQ(next.GetLastUser(), L"bob");
    EXPECT_TRUE(next.IsRecent(L"bob"));

    // A logout leaves nobody logged in, whoever sorts first.
    next.Logout();
    EXPECT_EQ(CUserHistory(Path()).GetLastUser(), L"");
}

TEST_F(UserHistoryTest, ValuesThatAreNotDatesCountAsLoggedOut)
{
    {
        CKeyValueFile file;
        file.Insert(L"broken", L"yesterday");
        file.Insert(L"partial", L"2015-03-07");
        // 17:00:00 local time is 301 seconds before the fixture's clock, so this entry is recent.
        file.Insert(L"ok", L"2015-03-07 17:00:00");
        ASSERT_TRUE(file.Save(Path()));
    }
    CUserHistory history(Path());
    EXPECT_FALSE(history.IsRecent(L"broken"));
    EXPECT_FALSE(history.IsRecent(L"partial"));
    EXPECT_TRUE(history.IsRecent(L"ok"));
    EXPECT_EQ(history.GetLastUser(), L"ok");
}

TEST_F(UserHistoryTest, NamesOutsideAsciiAreKept)
{
    CUserHistory history(Path());
    history.RecordLogin(L"\x5F20\x4E09");
    // history is still alive here, so the name has to reach the file during RecordLogin, not on
    // destruction.
    EXPECT_EQ(CUserHistory(Path()).GetLastUser(), L"\x5F20\x4E09");
}

// A name that would read back as another key is left out; the others are kept.
TEST_F(UserHistoryTest, ANameThatCannotBeAKeyDoesNotStopTheOthersBeingKept)
{
    SetNow(kStart);
    {
        CUserHistory history(Path());
        history.RecordLogin(L"bob");
        // The bad names come after bob, so each later save has to skip them and still write bob.
        history.RecordLogin(L"a=b");
        history.RecordLogin(L"q\"x");
    }
    const CKeyValueFile::EntryMap stored = Stored();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.count(L"bob"), 1u);
}

TEST_F(UserHistoryTest, AFileThatCannotBeOpenedRemembersNobody)
{
    // Neither parent folder exists, and saving does not create them.
    CUserHistory history(dir.Win("missing\\folder\\zestUser.zq"));
    EXPECT_EQ(history.GetLastUser(), L"");
    history.RecordLogin(L"alice");  // saves nowhere
    EXPECT_FALSE(kelo_test::FileExists(dir.Sub("missing/folder/zestUser.zq")));
}

// Written in summer time, the login comes back at the same instant.
TEST(UserHistoryDaylightTest, SummerLoginComesBackAtItsOwnTime)
{
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const int64_t summer = 1435741200;  // 2015-07-01 09:00:00 UTC, 11:00 CEST
    win::ScopedManualClock clock(1000000, summer * 1000);
    kelo_test::TempDir dir;
    {
        CUserHistory history(dir.Win("zestUser.zq"));
        history.RecordLogin(L"alice");
    }
    EXPECT_EQ(CKeyValueFile(dir.Win("zestUser.zq"), true).Get(L"alice"), L"2015-07-01 11:00:00");
    CUserHistory reread(dir.Win("zestUser.zq"));
    // July is two hours ahead of UTC in this zone. Reading 11:00 with the winter offset of one
    // hour would give a time 3600 seconds too late.
    EXPECT_EQ(reread.Users().at(L"alice"), summer);
    clock->SetWallMs((summer + 30 * kDay - 1) * 1000);
    // One object answers both ways as the clock moves, so IsRecent compares with the current time
    // at each call.
    EXPECT_TRUE(reread.IsRecent(L"alice"));
    clock->SetWallMs((summer + 30 * kDay) * 1000);
    EXPECT_FALSE(reread.IsRecent(L"alice"));
}

}  // namespace
