// The progress bar's timetable: the pauses f(A, B) on the injected clock, with the
// marks from an injected 15-bit source, and the marks' range whatever RAND_MAX is.
#include <gtest/gtest.h>

#include <cstdint>

#include "installer/progress.h"
#include "installer/progress_wnd.h"
#include "platform/win32/clock.h"

namespace {

struct Timetable {
    int a, b;
    std::uint64_t totalMs;
};

// 15-bit numbers that give the marks: m * 32767 / 100 rounded up gives back m.
int RandomFor(int mark) { return (mark * 32767 + 99) / 100; }

TEST(ProgressTest, TheCountRunsOnTheTimetableOfItsMarksOnTheInjectedClock) {
    const Timetable cases[] = {{50, 50, 9000}, {0, 100, 5970}, {100, 0, 5100}, {0, 1, 12900}};
    for (const Timetable& t : cases) {
        SCOPED_TRACE(testing::Message() << "A=" << t.a << " B=" << t.b);
        int draws = 0;
        SetProgressRandom([&] { return RandomFor(draws++ == 0 ? t.a : t.b); });
        win::ScopedManualClock clock;
        clock->SetAutoAdvance(true);
        const std::uint64_t start = win::ClockNowMs();
        CInstallerStartWnd bar;  // no window: the steps it posts go nowhere
        bar.RunProgress();
        EXPECT_EQ(win::ClockNowMs() - start, t.totalMs);
        EXPECT_EQ(draws, 2);
        EXPECT_TRUE(bar.Done());
    }
    SetProgressRandom(nullptr);
}

TEST(ProgressTest, PausesFollowTheMarks) {
    // Before A 50 ms, after B 100 ms, at A or B 1500 ms, between 30 ms; A above B: no long pause.
    EXPECT_EQ(ProgressPause(10, 20, 80), 50u);
    EXPECT_EQ(ProgressPause(20, 20, 80), 1500u);
    EXPECT_EQ(ProgressPause(50, 20, 80), 30u);
    EXPECT_EQ(ProgressPause(80, 20, 80), 1500u);
    EXPECT_EQ(ProgressPause(81, 20, 80), 100u);
    std::uint64_t longPauses = 0;
    for (int i = 0; i <= 100; ++i) longPauses += ProgressPause(i, 70, 30) == 1500u;
    EXPECT_EQ(longPauses, 0u);
}

TEST(ProgressTest, MarksStayBetweenZeroAndHundred) {
    Random15 generator(12345);
    for (int i = 0; i < 100000; ++i) {
        const int r = generator.Next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        const int mark = ProgressMark(r);
        ASSERT_GE(mark, 0);
        ASSERT_LE(mark, 100);
    }
    EXPECT_EQ(ProgressMark(32767), 100);
    EXPECT_EQ(ProgressMark(0), 0);
}

}  // namespace
