// Worker records and parameters, stopping workers cooperatively, and the id table.
#include "core/thread_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/clock.h"
#include "platform/win32/handles.h"

using namespace win;

namespace {

struct WorkerControl {
    CThreadRegistry* registry;
    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
    std::atomic<DWORD> idSeen{0};
};
WorkerControl* g_control = nullptr;

// Waits in real time, with a bound only a hung worker reaches, until done() holds.
template <class Done>
bool WaitUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A worker that ignores its stop flag until the test releases it, then still
// reads its record and removes its own task.
DWORD StubbornWorker(LPVOID p) {
    auto* record = static_cast<ThreadRecord*>(p);
    while (!g_control->release) {
        if (ThreadStopRequested()) g_control->sawStop = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_control->idSeen = record->threadId;
    g_control->registry->RemoveTask(record->threadId);
    return 0;
}

// A worker in a long bounded wait, as a transfer or a save's pause is: it ends
// when asked to stop, and says whether the stop is what ended its wait.
DWORD WaitingWorker(LPVOID p) {
    auto* record = static_cast<ThreadRecord*>(p);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, 60000);
    CloseHandle(never);
    if (ThreadStopRequested()) g_control->sawStop = true;
    g_control->registry->RemoveTask(record->threadId);
    return 0;
}

DWORD QuickWorker(LPVOID p) {
    auto* record = static_cast<ThreadRecord*>(p);
    g_control->registry->RemoveTask(record->threadId);
    return 0;
}

}  // namespace

TEST(ThreadRegistryTest, ParametersKeepTheirFirstValueAndOwnedOnesAreFreed) {
    CThreadRegistry reg;
    int keep = 5;
    reg.SetParam(PARAMS_BORROWED, 7, L"data", &keep, TYPED_BORROWED);
    reg.SetParam(PARAMS_BORROWED, 7, L"data", nullptr, TYPED_BORROWED);
    reg.SetParam(PARAMS_OWNED, 7, L"word", new std::wstring(L"abc"), TYPED_WIDE);
    reg.SetParam(PARAMS_OWNED, 7, L"time", new int(3), TYPED_INT);
    reg.SetParam(PARAMS_OWNED, 7, L"data", new std::string("x"), TYPED_NARROW);
    reg.SetParam(PARAMS_OWNED, 7, nullptr, nullptr, TYPED_INT);
    EXPECT_EQ(reg.GetParam(PARAMS_BORROWED, 7, L"data"), &keep);
    EXPECT_EQ(*static_cast<std::wstring*>(reg.GetParam(PARAMS_OWNED, 7, L"word")), L"abc");
    EXPECT_EQ(reg.GetParam(PARAMS_OWNED, 8, L"word"), nullptr);
    EXPECT_EQ(reg.GetParam(PARAMS_OWNED, 7, nullptr), nullptr);
    ThreadRecord* zero = new ThreadRecord;
    reg.AddThread(zero);  // thread id 0: ignored
    EXPECT_EQ(reg.ThreadCount(), 0u);
    delete zero;
    auto* record = new ThreadRecord;
    record->threadId = 7;
    reg.AddThread(record);
    EXPECT_TRUE(reg.IsRegistered(7));
    // The sanitizer build sees a leak or a double free if the values are released wrongly.
    reg.RemoveTask(7);
    EXPECT_FALSE(reg.IsRegistered(7));
    EXPECT_EQ(reg.GetParam(PARAMS_OWNED, 7, L"word"), nullptr);
    EXPECT_EQ(reg.GetParam(PARAMS_BORROWED, 7, L"data"), nullptr);
    EXPECT_EQ(keep, 5);
    reg.StopAll();  // nothing registered: returns at once
}

TEST(ThreadRegistryTest, StopAllGivesUpOnAStubbornWorkerWithoutFreeingWhatItUses) {
    ScopedManualClock clock;
    clock->SetAutoAdvance(true);  // the pauses of the wait pass at once
    auto reg = std::make_unique<CThreadRegistry>();
    WorkerControl control{reg.get()};
    g_control = &control;
    auto* stubborn = new ThreadRecord;
    ASSERT_TRUE(reg->StartWorker(stubborn, StubbornWorker, [&](DWORD id) {
        reg->SetParam(PARAMS_OWNED, id, L"word", new std::wstring(L"kept"), TYPED_WIDE);
    }));
    DWORD stubbornId = stubborn->threadId;
    auto* flagged = new ThreadRecord;
    flagged->terminateFlag = 1;
    ASSERT_TRUE(reg->StartWorker(flagged, StubbornWorker));
    DWORD flaggedId = flagged->threadId;
    std::uint64_t before = ClockNowMs();
    reg->StopAll();
    // Told to stop at once, then waited for up to 5 s; the flagged one is not waited for.
    EXPECT_EQ(ClockNowMs() - before, 5000u);
    EXPECT_TRUE(reg->IsRegistered(stubbornId));
    EXPECT_FALSE(reg->IsRegistered(flaggedId));
    // Both were asked to stop, still run, and still read their records safely.
    EXPECT_TRUE(WaitUntil([&] { return control.sawStop.load(); }));
    // The flagged worker left the registry but still runs: it still counts as live.
    EXPECT_EQ(2u, reg->LiveWorkerCount());
    control.release = true;
    EXPECT_TRUE(WaitUntil([&] { return reg->LiveWorkerCount() == 0; }));
    EXPECT_FALSE(reg->IsRegistered(stubbornId));
    EXPECT_EQ(0u, reg->LiveWorkerCount());
    reg.reset();  // waits for what it still keeps, then frees it
    g_control = nullptr;
}

TEST(ThreadRegistryTest, StopAllAsksAtOnceAndReturnsOnceTheWorkersHaveEnded) {
    CThreadRegistry reg;
    WorkerControl control{&reg};
    g_control = &control;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(reg.StartWorker(new ThreadRecord, WaitingWorker));
    reg.StopAll();
    // Each was asked before any pause of the stop, the ask is what ended its wait,
    // and the stop returned only once they had all gone.
    EXPECT_TRUE(control.sawStop.load());
    EXPECT_EQ(reg.ThreadCount(), 0u);
    EXPECT_EQ(reg.LiveWorkerCount(), 0u);
    g_control = nullptr;
}

TEST(ThreadRegistryTest, WorkerThatEndsAtOnceStillFindsItsTask) {
    CThreadRegistry reg;
    WorkerControl control{&reg};
    g_control = &control;
    for (int i = 0; i < 20; ++i) {
        auto* r = new ThreadRecord;
        ASSERT_TRUE(reg.StartWorker(r, QuickWorker));
    }
    EXPECT_TRUE(WaitUntil([&] { return reg.ThreadCount() == 0; }));
    EXPECT_EQ(reg.ThreadCount(), 0u);
    g_control = nullptr;
}

namespace {

HANDLE g_go = nullptr;
HANDLE g_secondGone = nullptr;

// Outlives the wait on it until the second worker has removed itself.
DWORD WaitsForSecond(LPVOID) {
    WaitForSingleObject(g_secondGone, INFINITE);
    return 0;
}

DWORD RemovesItselfOnGo(LPVOID p) {
    auto* record = static_cast<ThreadRecord*>(p);
    WaitForSingleObject(g_go, INFINITE);
    g_control->registry->RemoveTask(record->threadId);
    SetEvent(g_secondGone);
    return 0;
}

}  // namespace

TEST(ThreadRegistryTest, DestroyingWhileAWorkerRemovesItselfReadsNoFreedRecord) {
    g_go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_secondGone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto reg = std::make_unique<CThreadRegistry>();
    WorkerControl control{reg.get()};
    g_control = &control;
    ASSERT_TRUE(reg->StartWorker(new ThreadRecord, WaitsForSecond));
    ASSERT_TRUE(reg->StartWorker(new ThreadRecord, RemovesItselfOnGo));
    // The second worker frees its record while the destructor waits for the
    // first; the sanitizer build sees a read of the freed record.
    std::thread go([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(g_go);
    });
    reg.reset();
    go.join();
    g_control = nullptr;
    CloseHandle(g_go);
    CloseHandle(g_secondGone);
}

TEST(IdTableTest, IdsRunOneToTenAndAReusedIdNeverGivesTheWrongType) {
    CIdTable table;
    EXPECT_EQ(table.Store(static_cast<std::wstring*>(nullptr)), 0);
    auto first = std::make_unique<std::wstring>(L"first");
    std::wstring* firstRaw = first.get();
    EXPECT_EQ(table.Store(std::move(first)), 1);
    std::shared_ptr<std::wstring> held = table.Find<std::wstring>(1);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get(), firstRaw);
    for (int i = 2; i <= 10; ++i) EXPECT_EQ(table.Store(new std::string(std::to_string(i))), i);
    // The eleventh store gets id 1 again and drops what was there; a reader that
    // still holds it keeps it alive, and asking for a wide text under 1 now fails.
    EXPECT_EQ(table.Store(new std::string("eleven")), 1);
    EXPECT_EQ(*held, L"first");
    EXPECT_EQ(table.Find<std::wstring>(1), nullptr);
    ASSERT_TRUE(table.Find<std::string>(1));
    EXPECT_EQ(*table.Find<std::string>(1), "eleven");
    for (int bad : {0, -1, 11, 65535}) EXPECT_EQ(table.Find<std::string>(bad), nullptr);
    EXPECT_EQ(table.NextId(), 2);
}
