/*
 * Gives each thread a message queue and moves sent, posted, input, paint and timer messages
 * through it. Senders and posters find the target's queue by thread id, change it under its mutex
 * and notify; the owning thread takes messages out in Retrieve, which GetMessageW and PeekMessageW
 * share. A send to another thread blocks in WaitForAnswer, which keeps serving sends made to the
 * waiting thread, so two threads sending to each other do not deadlock. Where both are held,
 * WindowsLock is taken before a queue's mutex, and window procedures run with no queue mutex held.
 */
#include "platform/win32/messages.h"

#include <algorithm>
#include <thread>

#include "platform/win32/clock.h"
#include "platform/win32/error.h"
#include "platform/win32/input.h"
#include "platform/win32/ipc.h"
#include "platform/win32/text.h"
#include "platform/win32/thread_state.h"
#include "platform/win32/threads.h"
#include "platform/win32/window_model.h"

namespace win {
namespace detail {

void ThreadQueue::Notify() { cv.notify_all(); }

namespace {

struct QueueRegistry {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

// Made on the heap and never freed, so a thread that ends during process exit can still take its
// queue out.
QueueRegistry& Registry() {
    static QueueRegistry* r = new QueueRegistry;
    return *r;
}

// Its destructor runs as the thread ends and closes the queue. After an explicit EndThreadState
// the pointer is already empty and nothing is done twice.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) EndThreadState();
    }
};
thread_local QueueHolder t_queue;
// Time of the last message Retrieve handed out from the posted, input or timer lists. WM_QUIT,
// WM_PAINT and input that is only peeked leave it as it was.
thread_local DWORD t_messageTime = 0;

// Result and done are written under the sender's mutex, the one WaitForAnswer holds while it tests
// done, so the wake-up cannot slip in between its test and its wait.
void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
    {
        std::lock_guard<std::mutex> lock(sm->sender->mutex);
        sm->result = result;
        sm->done = true;
    }
    sm->sender->Notify();
}

// Runs on the thread that owns q. The depth is a count, not a flag, because the procedure may
// itself wait for an answer and handle further sends meanwhile; InSendMessage reads it.
void HandleSent(ThreadQueue& q, const std::shared_ptr<SentMessage>& sm) {
    ++q.sendDepth;
    LRESULT r = CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    --q.sendDepth;
    Complete(sm, r);
}

// Handles every send waiting for this thread. Lock held on entry and exit.
void DrainSent(ThreadQueue& q, std::unique_lock<std::mutex>& lock) {
    while (!q.sent.empty()) {
        auto sm = q.sent.front();
        q.sent.pop_front();
        // The procedure may send, post or invalidate, which needs this mutex. The message is
        // already off the list, so a nested drain does not handle it again.
        lock.unlock();
        HandleSent(q, sm);
        lock.lock();
    }
}

// The sender's side of a send: waits for its answer, handling meanwhile every
// send made to this thread.
LRESULT WaitForAnswer(ThreadQueue& me, const std::shared_ptr<SentMessage>& sm) {
    std::unique_lock<std::mutex> lock(me.mutex);
    while (!sm->done) {
        if (!me.sent.empty()) {
            // The mutex was released while sends were handled, so done is tested again before any
            // wait.
            DrainSent(me, lock);
            continue;
        }
        me.cv.wait(lock);
    }
    return sm->result;
}

// A window filter takes that window alone, not its children. A range of 0 to 0 means no range: min
// 0x100 with max 0x108 takes 0x102, while 0 and 0 take everything.
bool Matches(HWND msgHwnd, UINT message, HWND filter, UINT min, UINT max) {
    if (filter && filter != msgHwnd) return false;
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

bool SomethingQueued(ThreadQueue& q) {
    return !q.sent.empty() || !q.posted.empty() || !q.input.empty() || q.quitPending || q.invalidWindows > 0;
}

HWND FindInvalidWindow(DWORD threadId, HWND filter) {
    std::lock_guard<std::mutex> lock(WindowsLock());
    // Parents before children, as the system paints them.
    std::vector<HWND> order = TopLevelOrderLocked();
    // The list grows while it is walked: children go to the end, so each level of windows comes
    // before the next. An index is used because push_back may move the elements and break an
    // iterator.
    for (size_t i = 0; i < order.size(); ++i) {
        Window* w = FindWindowLocked(order[i]);
        if (!w) continue;
        for (HWND c : w->children) order.push_back(c);
        if (w->threadId == threadId && w->invalid && (!filter || HandleOf(*w) == filter)) return HandleOf(*w);
    }
    return nullptr;
}

// The common body of GetMessageW and PeekMessageW.
bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    // The order of the steps is the priority: sends, posted messages, quit, input, paint, then
    // timers. Any step that released the mutex for input starts the round over.
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(q->mutex);
    for (;;) {
        DrainSent(*q, lock);
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (!Matches(it->hwnd, it->message, filter, min, max)) continue;
            *out = *it;
            if (remove) q->posted.erase(it);
            t_messageTime = out->time;
            return true;
        }
        // Comes after the posted messages, so those that match are delivered before the quit. The
        // filter is not asked: WM_QUIT is returned whatever window or range the caller wants.
        if (q->quitPending) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(q->quitCode);
            out->time = GetTickCount();
            if (remove) q->quitPending = false;
            return true;
        }
        bool inputTaken = false;
        for (auto it = q->input.begin(); it != q->input.end(); ++it) {
            if (!Matches(it->target, it->message, filter, min, max)) continue;
            InputEvent ev = *it;
            // A peek that leaves the event in place reports it raw; CookInput runs only when the
            // event is really taken.
            if (!remove) {
                *out = MSG{ev.target, ev.message, ev.wParam, ev.lParam, ev.time, ev.pt};
                return true;
            }
            // Erased before the mutex is released, and the loop is left afterwards, because other
            // threads may change the list meanwhile and the iterator would no longer hold.
            q->input.erase(it);
            lock.unlock();
            bool kept = CookInput(ev, out);
            lock.lock();
            // CookInput may swallow an event. The outer loop then begins again, so sends and posts
            // that came in meanwhile go first.
            if (kept) {
                t_messageTime = out->time;
                return true;
            }
            inputTaken = true;
            break;
        }
        if (inputTaken) continue;
        if (q->invalidWindows > 0 && (min == 0 && max == 0 ? true : (WM_PAINT >= min && WM_PAINT <= max))) {
            // InvalidateLocked takes a queue's mutex while WindowsLock is held. Asking for
            // WindowsLock here with the mutex still held would reverse that order and could
            // deadlock.
            lock.unlock();
            HWND h = FindInvalidWindow(q->threadId, filter);
            lock.lock();
            if (h) {
                *out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
                // Nothing is removed, even with remove set: the window stays invalid, and WM_PAINT
                // comes back, until ValidateLocked clears it.
                return true;
            }
            if (!filter) q->invalidWindows = 0;
        }
        std::uint64_t now = ClockNowMs();
        std::uint64_t nextDue = UINT64_MAX;
        for (Timer& t : q->timers) {
            if (t.due <= now && Matches(t.hwnd, WM_TIMER, filter, min, max)) {
                *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {0, 0}};
                // Counted from now, not from the old due time, so missed ticks are not made up: a
                // 100 ms timer due at 1000 and fetched at 1350 is next due at 1450.
                if (remove) t.due = now + t.elapse;
                t_messageTime = out->time;
                return true;
            }
            nextDue = std::min(nextDue, t.due);
        }
        if (!wait) return false;
        size_t postedBefore = q->posted.size(), inputBefore = q->input.size();
        int invalidBefore = q->invalidWindows;
        int timersBefore = q->timerVersion;
        // With a filter, messages that do not match stay queued. Testing for a non-empty list
        // would then return at once and spin, so sizes and versions are compared with those seen
        // before the wait.
        auto changed = [&] {
            return !q->sent.empty() || q->posted.size() != postedBefore || q->input.size() != inputBefore ||
                   q->quitPending || q->invalidWindows != invalidBefore || q->timerVersion != timersBefore;
        };
        // With no timer running there is no deadline. Otherwise the wait ends at the earliest due
        // time and the next round delivers that timer.
        if (nextDue == UINT64_MAX)
            WaitNoLimit(lock, q->cv, changed);
        else
            ClockWaitUntil(lock, q->cv, nextDue, changed);
    }
}

}  // namespace

// Without create, a thread that has never used its queue gives null, which callers treat as
// nowhere to deliver.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId, bool create) {
    auto& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.queues.find(threadId);
    if (it != r.queues.end()) return it->second;
    if (!create) return nullptr;
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = threadId;
    r.queues[threadId] = q;
    return q;
}

// The thread keeps its own reference, so the registry is asked only the first time.
std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!t_queue.queue) t_queue.queue = QueueOfThread(GetCurrentThreadId(), true);
    return t_queue.queue;
}

void EndThreadState() {
    // Done first, while the queue is still registered and reachable for whatever the destruction
    // of the windows does.
    DestroyThreadWindows(GetCurrentThreadId());
    // Emptying the thread's pointer here keeps QueueHolder's destructor from running all this a
    // second time.
    std::shared_ptr<ThreadQueue> q = std::move(t_queue.queue);
    if (!q) return;
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        // Set under the same mutex that SendMessageW and PostTo hold when they test it: a message
        // is either in the list swapped out here or refused there.
        q->alive = false;
        waiting.swap(q->sent);
        q->timers.clear();
    }
    // Each unanswered sender gets 0, or it would wait forever. The queue's own mutex is free by
    // now, since Complete takes the sender's.
    for (auto& sm : waiting) Complete(sm, 0);
    auto& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // After this a lookup finds no queue, and a later thread with the same id starts with a new
    // one.
    r.queues.erase(q->threadId);
}

// Quit is a flag and not a queued message, so a second call before it is fetched only replaces the
// exit code.
void QuitQueue(const std::shared_ptr<ThreadQueue>& q, int exitCode) {
    if (!q) return;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->quitPending = true;
        q->quitCode = exitCode;
    }
    q->Notify();
}

void PostQuitToThread(DWORD threadId, int exitCode) { QuitQueue(QueueOfThread(threadId, false), exitCode); }

// Input goes to the thread that owns the target window. It is dropped when the window is unknown,
// belongs to another process or its thread has no queue.
void QueueInput(const InputEvent& ev) {
    DWORD thread;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(ev.target);
        if (!w || w->remote) return;
        thread = w->threadId;
    }
    auto q = QueueOfThread(thread, false);
    if (!q) return;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->input.push_back(ev);
    }
    q->Notify();
}

// Takes mouse events straight from the input list, past keyboard events, which stay queued, and
// without CookInput. With none queued it waits only while the left button is down, and answers
// sends meanwhile.
bool NextMouseInput(InputEvent* ev) {
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(q->mutex);
    for (;;) {
        DrainSent(*q, lock);
        for (auto it = q->input.begin(); it != q->input.end(); ++it) {
            if (it->kind != InputEvent::Mouse) continue;
            *ev = *it;
            q->input.erase(it);
            return true;
        }
        if (!IsButtonDown(VK_LBUTTON)) return false;
        size_t before = q->input.size();
        WaitNoLimit(lock, q->cv, [&] { return !q->sent.empty() || q->input.size() != before; });
    }
}

// The caller holds WindowsLock, which guards the window's invalid state. A null rect means the
// whole client-relative area, from 0,0 to width and height.
void InvalidateLocked(Window& w, const RECT* rect, bool erase) {
    RECT full{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    RECT r = rect ? *rect : full;
    // A window already invalid only grows its area to the box around both: 0,0,50,50 with
    // 40,40,100,80 gives 0,0,100,80. It is not counted again, since invalidWindows counts windows
    // and not calls.
    if (w.invalid) {
        w.invalidRect.left = std::min(w.invalidRect.left, r.left);
        w.invalidRect.top = std::min(w.invalidRect.top, r.top);
        w.invalidRect.right = std::max(w.invalidRect.right, r.right);
        w.invalidRect.bottom = std::max(w.invalidRect.bottom, r.bottom);
        w.erase = w.erase || erase;
        return;
    }
    w.invalid = true;
    w.invalidRect = r;
    w.erase = erase;
    auto q = QueueOfThread(w.threadId, false);
    if (!q) return;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        ++q->invalidWindows;
    }
    q->Notify();
}

void ValidateLocked(Window& w) {
    if (!w.invalid) return;
    w.invalid = false;
    auto q = QueueOfThread(w.threadId, false);
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->mutex);
    // Retrieve may have reset the count to 0 in the meantime, so it must not fall below that.
    if (q->invalidWindows > 0) --q->invalidWindows;
}

// Posted messages for the window are dropped along with its timers, so none of those reaches the
// thread afterwards.
void KillWindowTimers(HWND hwnd, DWORD threadId) {
    auto q = QueueOfThread(threadId, false);
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->mutex);
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                    q->timers.end());
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                    q->posted.end());
}

}  // namespace detail

using namespace detail;

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return 0;
    std::shared_ptr<Window> w = FindWindowShared(hwnd);
    if (!w) return 0;
    if (w->remote) {
        // Of all messages only WM_COPYDATA crosses to another process; the rest answer 0 at once.
        if (msg != WM_COPYDATA || !lParam) return 0;
        const COPYDATASTRUCT data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        auto me = CurrentQueue();
        // Never put on a queue: it only carries the result and the done flag back from the helper
        // thread, so window and message stay unset.
        auto sm = std::make_shared<SentMessage>();
        sm->sender = me;
        // The exchange runs beside this thread, which meanwhile handles what is
        // sent to it, as any waiting sender does: a receiver that sends back to
        // this process while it handles the message gets its answer. The data
        // stays valid: its owner waits here until the answer came.
        int pid = w->remotePid;
        std::uintptr_t id = w->remoteId;
        try {
            // The helper holds its own reference to sm. A failed exchange still completes with 0,
            // as the sender would otherwise never wake.
            std::thread([sm, pid, id, wParam, data] {
                LRESULT result = 0;
                if (!ipc::SendRemoteCopyData(pid, id, wParam, data, &result)) result = 0;
                Complete(sm, result);
            }).detach();
        } catch (const std::exception&) {
            return 0;
        }
        return WaitForAnswer(*me, sm);
    }
    // Within one thread the procedure is called directly, ahead of everything queued. This does
    // not raise sendDepth, so InSendMessage does not count it.
    if (w->threadId == GetCurrentThreadId()) return CallProc(hwnd, msg, wParam, lParam);
    auto target = QueueOfThread(w->threadId, false);
    if (!target) return 0;
    auto me = CurrentQueue();
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->message = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->sender = me;
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        // Once the queue is closed nobody would answer, so the send gives 0 instead of joining the
        // list.
        if (!target->alive) return 0;
        target->sent.push_back(sm);
    }
    target->Notify();
    return WaitForAnswer(*me, sm);
}

namespace {

BOOL PostTo(std::shared_ptr<ThreadQueue> q, const MSG& m) {
    if (!q) return FALSE;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (!q->alive) return FALSE;
        q->posted.push_back(m);
    }
    q->Notify();
    return TRUE;
}

}  // namespace

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{hwnd, msg, wParam, lParam, GetTickCount(), {0, 0}};
    m.pt = detail::LastCursorPos();
    // Without a window the message goes to the calling thread's own queue.
    if (!hwnd) return PostTo(CurrentQueue(), m);
    if (hwnd == HWND_BROADCAST) {
        // Handles and thread ids are collected under WindowsLock and posted to after it is
        // released. A target whose queue is gone is passed over, and the call still returns TRUE.
        std::vector<std::pair<HWND, DWORD>> targets;
        {
            std::lock_guard<std::mutex> lock(WindowsLock());
            for (HWND h : TopLevelOrderLocked())
                if (Window* w = FindWindowLocked(h)) targets.emplace_back(h, w->threadId);
        }
        for (auto& [h, t] : targets) {
            m.hwnd = h;
            PostTo(QueueOfThread(t, false), m);
        }
        return TRUE;
    }
    DWORD thread;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote || w->destroying) {
            SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
            return FALSE;
        }
        thread = w->threadId;
    }
    return PostTo(QueueOfThread(thread, false), m);
}

// Fails for a thread that has no queue yet. A thread gets one on its first call that needs it,
// such as PeekMessageW.
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{nullptr, msg, wParam, lParam, GetTickCount(), {0, 0}};
    return PostTo(QueueOfThread(threadId, false), m);
}

void PostQuitMessage(int exitCode) { QuitQueue(CurrentQueue(), exitCode); }

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(1400);
        return -1;
    }
    // The result can be ignored: with wait set, Retrieve returns only once it has filled in a
    // message.
    Retrieve(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    // A caller may pass null just to learn whether something is there; the message then lands
    // here. With PM_REMOVE it is taken off the queue all the same.
    MSG scratch;
    return Retrieve(msg ? msg : &scratch, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false) ? TRUE
                                                                                                          : FALSE;
}

// Returns at once for anything still queued after the sends are handled, even if it was seen
// before by a peek. A timer coming due also ends the wait.
BOOL WaitMessage() {
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(q->mutex);
    DrainSent(*q, lock);
    if (SomethingQueued(*q)) return TRUE;
    std::uint64_t nextDue = UINT64_MAX;
    for (const Timer& t : q->timers) nextDue = std::min(nextDue, t.due);
    if (nextDue == UINT64_MAX)
        WaitNoLimit(lock, q->cv, [&] { return SomethingQueued(*q); });
    else
        ClockWaitUntil(lock, q->cv, nextDue, [&] { return SomethingQueued(*q); });
    return TRUE;
}

// Only key-down messages whose key has a character produce one; the character keeps the key's
// lParam, time and position.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    wchar_t ch = CharForKey(static_cast<UINT>(msg->wParam));
    if (!ch) return FALSE;
    MSG m{msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam,
          msg->time, msg->pt};
    DWORD thread;
    {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(msg->hwnd);
        if (!w) return FALSE;
        thread = w->threadId;
    }
    auto q = QueueOfThread(thread, false);
    if (!q) return FALSE;
    {
        // The character comes next, before anything posted earlier.
        std::lock_guard<std::mutex> lock(q->mutex);
        q->posted.push_front(m);
    }
    q->Notify();
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // Retrieve puts a timer's procedure into lParam. It is called here before the window is looked
    // at, so a timer without a window works too.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage() {
    auto q = CurrentQueue();
    return q->sendDepth > 0 ? TRUE : FALSE;
}

// The argument is not used and nothing is cleared by asking. A pending quit and due timers are not
// reported.
DWORD GetQueueStatus(UINT) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    DWORD status = 0;
    if (!q->posted.empty()) status |= 0x0008;  // QS_POSTMESSAGE
    if (!q->input.empty()) status |= 0x0007;   // QS_KEY | QS_MOUSE
    if (!q->sent.empty()) status |= 0x0040;    // QS_SENDMESSAGE
    if (q->invalidWindows) status |= 0x0020;   // QS_PAINT
    return status;
}

DWORD GetMessageTime() { return t_messageTime; }
LPARAM GetMessageExtraInfo() { return 0; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd) {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || w->remote || w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // Shorter periods are raised to 10 ms: SetTimer with 1 ticks every 10 ms.
    if (elapse < 10) elapse = 10;
    if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!hwnd) {
        static UINT_PTR nextThreadTimer = 0x7000;
        // The first number handed out is 0x7001. An id the caller chose is kept, so it can restart
        // its own timer.
        if (id == 0) id = ++nextThreadTimer;
    }
    for (Timer& t : q->timers) {
        // The same window and id restart the existing timer with the new period and procedure
        // instead of adding a second one.
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.due = ClockNowMs() + elapse;
            t.proc = proc;
            ++q->timerVersion;
            q->Notify();
            return hwnd ? (id ? id : 1) : id;
        }
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.elapse = elapse;
    t.due = ClockNowMs() + elapse;
    t.proc = proc;
    q->timers.push_back(t);
    // Retrieve's wait compares this version, so a change makes it work out the earliest due time
    // again.
    ++q->timerVersion;
    q->Notify();
    return hwnd ? (id ? id : 1) : id;
}

// A window's timer is looked up in the queue of the thread that owns the window, otherwise in the
// caller's. WM_TIMER is made from this list at fetch time and never stored, so no tick of a
// removed timer is left waiting in a queue.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
        std::lock_guard<std::mutex> lock(WindowsLock());
        Window* w = FindWindowLocked(hwnd);
        if (w) thread = w->threadId;
    }
    auto q = QueueOfThread(thread, false);
    if (!q) return FALSE;
    std::lock_guard<std::mutex> lock(q->mutex);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) return FALSE;
    q->timers.erase(it);
    ++q->timerVersion;
    return TRUE;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    static std::mutex m;
    static std::map<std::wstring, UINT>* names = new std::map<std::wstring, UINT>;
    if (!name) return 0;
    const std::wstring key = FoldCase(name);
    std::lock_guard<std::mutex> lock(m);
    auto it = names->find(key);
    if (it != names->end()) return it->second;
    // Names are never removed, so the size gives each new one an unused number: the first gets
    // 0xC000, the second 0xC001. Asking again for a known name returns its old number.
    UINT id = static_cast<UINT>(0xC000 + names->size());
    (*names)[key] = id;
    return id;
}

}  // namespace win
